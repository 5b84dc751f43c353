#ifndef TESTS_SUPPORT_HTTPPEER_H
#define TESTS_SUPPORT_HTTPPEER_H

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/PeerProcess.h"

// Starts tests/peers/http_peer.py (a scripted HTTP peer written with Python's
// standard library only) on loopback with a script of answers (per connection
// and request, by path, in order, or a default), and reads back
// the raw requests it received. The script format is described at the top of
// http_peer.py; JSON text is given as is. The peer ends with this object.
//
//   HttpPeer peer;
//   ASSERT_TRUE(peer.Start(R"({"answers": [{"status": 200, "body": "hi"}]})"));
//   ... send requests to peer.Address() ...
//   ASSERT_TRUE(peer.WaitForRequests(1));
//   EXPECT_EQ("GET / HTTP/1.1\r\n...", peer.Requests()[0].raw);
class HttpPeer {
public:
    struct Request {
        int connection; // 1, 2, ... in accepting order
        std::string raw; // head and body bytes as received
    };

    HttpPeer() = default;
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // False (with a message in Error()) when python3 or the peer cannot start.
    bool Start(const std::string& aScriptJson);
    void Stop();

    uint16_t Port() const { return mProcess.Port(); }
    sockaddr_in Address() const; // 127.0.0.1:Port()
    std::string Url(const std::string& aPath) const;
    std::vector<Request> Requests() const;
    // Waits (at most aTimeoutMs) until at least aCount requests were recorded.
    bool WaitForRequests(size_t aCount, int aTimeoutMs = 5000) const;
    const std::string& Error() const { return mProcess.Error(); }

    // JSON text of a string (quotes and escapes), for building scripts.
    static std::string Quote(const std::string& aText) { return PeerProcess::Quote(aText); }

private:
    PeerProcess mProcess;
};

#endif
