/*
 * Runs the scripted HTTP peer as a child process through PeerProcess and turns its port and
 * records into addresses, URLs and requests. Start must succeed before the port means anything.
 */
#include "HttpPeer.h"

#include <arpa/inet.h>
#include <cstring>

bool HttpPeer::Start(const std::string& aScriptJson)
{
    return mProcess.Start("http_peer.py", "--script", aScriptJson);
}

void HttpPeer::Stop()
{
    mProcess.Stop();
}

sockaddr_in HttpPeer::Address() const
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    // Port and address both go in network byte order, as sockaddr_in requires.
    a.sin_port = htons(Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::string HttpPeer::Url(const std::string& aPath) const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + aPath;
}

std::vector<HttpPeer::Request> HttpPeer::Requests() const
{
    std::vector<Request> out;
    for (const PeerProcess::Record& r : mProcess.Records())
        out.push_back(Request{r.connection, r.raw});
    return out;
}

bool HttpPeer::WaitForRequests(size_t aCount, int aTimeoutMs) const
{
    return mProcess.WaitForRecords(aCount, aTimeoutMs);
}
