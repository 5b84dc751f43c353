#ifndef TESTS_SUPPORT_FAKEDEVICE_H
#define TESTS_SUPPORT_FAKEDEVICE_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/PeerProcess.h"

// Runs tests/peers/fakedevice.py (a scripted UPnP device on top of the HTTP
// test peer, Python standard library only) on loopback. The spec is an HTTP
// peer script whose answers may name fixture files ({"file": "..."}); see the
// top of fakedevice.py. The device ends with this object.
class FakeDevice {
public:
    FakeDevice() = default;
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // False (with Error()) when the device cannot start.
    bool Start(const std::string& aSpecJson, const std::string& aBindAddress = "127.0.0.1");
    void Stop();

    uint16_t Port() const { return mProcess.Port(); }
    std::string Url(const std::string& aPath) const;
    const std::string& Address() const { return mAddress; }
    // Raw requests received so far, in order.
    std::vector<std::string> Requests() const;
    bool WaitForRequests(size_t aCount, int aTimeoutMs = 5000) const;

    // Sends a NOTIFY to 127.0.0.1:aPort; an empty text leaves that header
    // out. Returns the answer's status, 0 when none came.
    int Notify(uint16_t aPort, const std::string& aPath, const std::string& aSID, const std::string& aBody,
               const std::string& aNT = "upnp:event", const std::string& aNTS = "upnp:propchange",
               const std::string& aMethod = "NOTIFY");
    // Sends one UDP datagram (an SSDP message) to aHost:aPort.
    bool SendDatagram(const std::string& aHost, uint16_t aPort, const std::string& aText);
    const std::string& Error() const { return mProcess.Error(); }

    // JSON text of a string.
    static std::string Quote(const std::string& aText) { return PeerProcess::Quote(aText); }
    // A property-set body with one variable.
    static std::string PropertySet(const std::string& aName, const std::string& aValue);

private:
    PeerProcess mProcess;
    std::string mAddress = "127.0.0.1";
};

#endif
