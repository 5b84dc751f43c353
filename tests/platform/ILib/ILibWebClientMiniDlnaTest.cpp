/*
 * Runs the web client against a MiniDLNA server: it fetches the device description, takes the
 * control URL out of it and posts the Browse action there twice. Requests are queued from the test
 * thread, and a callback fills a locked record and wakes the test when the answer is complete.
 * Each step needs the one before it: the client joins the chain before the chain starts, and
 * browsing needs the URL from the description and waits for the server's scan. Where the server
 * cannot start, the test is skipped.
 */
#include "platform/ILib/ILibWebClient.h"
#include "platform/zoLog/zoMemory.h"

#include "support/ChainRunner.h"
#include "support/MiniDlna.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Written by the callback and awaited by the test thread, both under the mutex. The client is
// given its bare address, so it must live until the request has been reported.
struct Answer {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int code = 0;
    int status = 0;
    std::string body;
    std::string connection;
    uint32_t local = 0;
};

void sOnAnswer(ILibWebClient_StateObject, int code, packetheader* header, char* body, int* begin, int end, int done,
               void* user1, void*, int*)
{
    // Calls before the last one are ignored without moving *begin, so the bytes stay with the
    // client and the last call offers the whole body.
    if (!done)
        return;
    Answer* a = static_cast<Answer*>(user1);
    std::lock_guard<std::mutex> lock(a->mutex);
    a->done = true;
    a->code = code;
    // A failed request comes without a header; status and body then keep their starting values.
    if (header != nullptr) {
        a->status = header->StatusCode;
        a->local = header->ReceivingAddress;
        a->body.assign(body + *begin, (size_t)(end - *begin));
        // The line returned here is released below, after its text has been copied.
        char* c = ILibGetHeaderLine(header, "Connection", -1);
        if (c != nullptr)
            a->connection = c;
        zoFree(c);
    }
    // Notifying under the lock keeps the waiter from returning, and its Answer from going out of
    // scope, while cv is still in use.
    a->cv.notify_all();
}

bool sWait(Answer& a)
{
    std::unique_lock<std::mutex> lock(a.mutex);
    // The condition is tested before sleeping, so an answer that came before the wait is not
    // missed. After ten seconds of real time the result is false.
    return a.cv.wait_for(lock, std::chrono::seconds(10), [&] { return a.done; });
}

// Finds from, then the next open behind it, and returns the text up to close. Starting at the
// service type is what selects the right controlURL when a description lists several services. A
// missing from or open gives an empty string; a missing close gives the rest of the text.
std::string sBetween(const std::string& text, const std::string& from, const std::string& open,
                     const std::string& close)
{
    size_t at = text.find(from);
    if (at == std::string::npos)
        return std::string();
    at = text.find(open, at);
    if (at == std::string::npos)
        return std::string();
    at += open.size();
    return text.substr(at, text.find(close, at) - at);
}

} // namespace

TEST(ILibWebClientMiniDlnaTest, FetchesTheDescriptionAndBrowsesTheContentDirectory)
{
    MiniDlna server;
    if (!server.Start())
        GTEST_SKIP() << server.Error();
    ChainRunner runner(false);
    ILibWebClient_Module* client = ILibCreateWebClient(runner.Chain(), nullptr);
    runner.Start();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    Answer description;
    packetheader* get = ILibCreateEmptyPacket();
    ILibSetDirective(get, "GET", -1, "/rootDesc.xml", -1);
    ILibAddHeader(get, "Host", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
    ILibAddHeader(get, "User-Agent", "Zolt/1.1, UPnP/1.0");
    ILibWebClient_PipelineRequestSafeWithTO(client, &address, get, sOnAnswer, &description, nullptr, 10);
    ASSERT_TRUE(sWait(description));
    ASSERT_EQ(0, description.code);
    EXPECT_EQ(200, description.status);
    // Both sides are in network byte order, so the address is compared without conversion.
    EXPECT_EQ(htonl(INADDR_LOOPBACK), description.local);
    EXPECT_NE(std::string::npos, description.body.find("urn:schemas-upnp-org:device:MediaServer:1"));
    std::string control =
        sBetween(description.body, "urn:schemas-upnp-org:service:ContentDirectory:1", "<controlURL>", "</controlURL>");
    // The path goes straight into the request line below, which would be malformed without it.
    ASSERT_FALSE(control.empty()) << description.body;

    server.WaitForScan();
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID>"
        "<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>0</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
    // Two actions in a row: the server closes after each answer, so the second needs a new connection.
    for (int round = 0; round < 2; ++round) {
        // This head is handed over ready-made, so Content-Length has to be worked out here from
        // the body. The quoted SOAPACTION names the same service type and action as the envelope.
        std::string head = "POST " + control + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                           "\r\nUser-Agent: Zolt/1.1, UPnP/1.0\r\nSOAPACTION: "
                           "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
                           "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
        // Head and body are allocated afresh for each round and not released here after the call.
        char* h = static_cast<char*>(zoMalloc(head.size()));
        memcpy(h, head.data(), head.size());
        char* b = static_cast<char*>(zoMalloc(body.size()));
        memcpy(b, body.data(), body.size());
        Answer browse;
        ILibWebClient_PipelineRequestExSafeQOS(nullptr, client, &address, h, (int)head.size(), 0, b,
                                               (int)body.size(), 0, sOnAnswer, &browse, nullptr, 0, 0);
        ASSERT_TRUE(sWait(browse));
        // A failure to open the new connection in the second round would show as a code other than
        // 0.
        ASSERT_EQ(0, browse.code) << round;
        EXPECT_EQ(200, browse.status);
        EXPECT_NE(std::string::npos, browse.body.find("BrowseResponse")) << browse.body;
        EXPECT_NE(std::string::npos, browse.body.find("<NumberReturned>"));
    }
}
