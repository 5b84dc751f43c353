#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"

#include <string>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "support/MiniDlna.h"
#include "support/TcpClient.h"
#include "support/TransferTestSupport.h"

namespace {

std::string Between(const std::string& aText, size_t aFrom, const std::string& anOpen, const std::string& aClose)
{
    size_t at = aText.find(anOpen, aFrom);
    if (at == std::string::npos)
        return std::string();
    at += anOpen.size();
    size_t end = aText.find(aClose, at);
    return end == std::string::npos ? std::string() : aText.substr(at, end - at);
}

// The URL of the server's first audio item, by a ContentDirectory search.
std::string FindAudioItem(const MiniDlna& aServer, const std::string& aControlURL)
{
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Search "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ContainerID>0</ContainerID>"
        "<SearchCriteria>upnp:class derivedfrom &quot;object.item.audioItem&quot;</SearchCriteria>"
        "<Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>1</RequestedCount>"
        "<SortCriteria></SortCriteria></u:Search></s:Body></s:Envelope>";
    TcpClient tcp;
    if (!tcp.Connect(aServer.Port()))
        return std::string();
    tcp.Send("POST " + aControlURL + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(aServer.Port()) +
             "\r\nSOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Search\"\r\n"
             "Content-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string answer = tcp.ReadAll(5000);
    // The DIDL-Lite result is escaped inside the SOAP answer.
    size_t res = answer.find("&lt;res ");
    return res == std::string::npos ? std::string() : Between(answer, res, "&gt;", "&lt;/res&gt;");
}

TEST(RetrieveURLMiniDlnaTest, RangedGetOfAMediaFileKeepsTotalSizeAndContentFeatures)
{
    MiniDlna server;
    if (!server.Start())
        GTEST_SKIP() << server.Error();
    ASSERT_TRUE(server.WaitForScan());
    TransferStack host;
    ASSERT_TRUE(host.Stack().start());

    CmdRetrieveURLInBuffer* description = new CmdRetrieveURLInBuffer(
        &host.Stack(), server.DescriptionUrl().c_str(), CmdRetrieveURLInBuffer::kNoMaximum, nullptr);
    TransferCompletion done;
    ASSERT_TRUE(host.WaitFor(description->mUniqueID, &done));
    ASSERT_EQ(0, done.error);
    size_t service = done.buffer.find("urn:schemas-upnp-org:service:ContentDirectory:1");
    ASSERT_NE(std::string::npos, service) << done.buffer;
    std::string control = Between(done.buffer, service, "<controlURL>", "</controlURL>");
    ASSERT_FALSE(control.empty());
    std::string item = FindAudioItem(server, control);
    ASSERT_FALSE(item.empty()) << "no audio item found";

    RetrieveSink sink;
    CmdRetrieveURLExtraInfo settings{};
    settings.mRangeStart = 100;
    CmdRetrieveURL* ranged = new CmdRetrieveURL(&host.Stack(), item.c_str(), RetrieveSink::Callback, &sink, &settings);
    ASSERT_TRUE(host.WaitFor(ranged->mUniqueID, &done, 10000));
    EXPECT_EQ(0, done.error);
    EXPECT_EQ(1, sink.finals);
    EXPECT_EQ(0, sink.finalLength);
    ASSERT_GT(sink.body.size(), 0u);
    // The total size comes from Content-Range and counts the skipped bytes.
    EXPECT_EQ(sink.body.size() + 100, done.totalSize);
    // minidlna announces its DLNA features, which replace the URL's guess.
    EXPECT_EQ(0u, done.protocolInfo.find("http-get:*:audio/")) << done.protocolInfo;
    EXPECT_NE(std::string::npos, done.protocolInfo.find("DLNA.ORG_OP=01")) << done.protocolInfo;
}

} // namespace
