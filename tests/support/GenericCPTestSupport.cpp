#include "support/GenericCPTestSupport.h"

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSemaphore.h"

#include <arpa/inet.h>
#include <fstream>
#include <sstream>

std::string ReadDeviceFixture(const std::string& aRelativePath)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/devices/" + aRelativePath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

BareControlPoint::BareControlPoint()
    : mCP(static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP))))
{
    mCP->mLock = zoSemaphore_New(1);
    mCP->mTracker = GenericCP_DeviceTracker_Init();
    mCP->mDeviceTable = ILibInitHashTree();
    mCP->mProbingTable = ILibInitHashTree();
}

BareControlPoint::~BareControlPoint()
{
    GenericCP_DeviceTracker_Check(mCP->mTracker);
    ILibDestroyHashTree(static_cast<ILibHashTree*>(mCP->mDeviceTable));
    ILibDestroyHashTree(static_cast<ILibHashTree*>(mCP->mProbingTable));
    zoSemaphore_Delete(static_cast<zoSemaphore*>(mCP->mLock));
    zoFree(mCP);
}

int BareControlPoint::TrackedDevices() const
{
    return GenericCP_DeviceTracker_Count(mCP->mTracker);
}

UPnPDevice* BareControlPoint::Parse(const std::string& aDescription, const std::string& aUDN,
                                    const std::string& aLocation)
{
    return GenericCP_ParseDescription(mCP, aDescription.data(), (int)aDescription.size(), aLocation.c_str(),
                                      inet_addr("10.0.0.2"), 1800, aUDN.c_str(), "Linux UPnP/1.0 Test/1");
}

void DestroyTestDevice(UPnPDevice* aDevice)
{
    if (aDevice == nullptr)
        return;
    if (aDevice->mReferenceCount <= 0)
        GenericCP_AddRef(aDevice);
    while (GenericCP_Release(aDevice) == 0) {
    }
}
