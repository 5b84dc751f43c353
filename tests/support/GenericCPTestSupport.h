#ifndef TESTS_SUPPORT_GENERICCPTESTSUPPORT_H
#define TESTS_SUPPORT_GENERICCPTESTSUPPORT_H

#include "UPnP/ControlPoint/Stack/GenericCP.h"

#include <string>

// Contents of a file under tests/fixtures/devices/.
std::string ReadDeviceFixture(const std::string& aRelativePath);

// A control-point record with a lock, a tracker and empty tables, enough for
// the device record, parsing and query code (no event loop).
class BareControlPoint {
public:
    BareControlPoint();
    ~BareControlPoint();
    BareControlPoint(const BareControlPoint&) = delete;
    BareControlPoint& operator=(const BareControlPoint&) = delete;

    GenericCP_CP* Get() const { return mCP; }
    int TrackedDevices() const;

    // Builds the record of aUDN from a description text (no publishing).
    UPnPDevice* Parse(const std::string& aDescription, const std::string& aUDN,
                      const std::string& aLocation = "http://10.0.0.5:49152/desc.xml");

private:
    GenericCP_CP* mCP;
};

// Releases the device's references until it is destroyed.
void DestroyTestDevice(UPnPDevice* aDevice);

#endif
