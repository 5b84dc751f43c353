// Feeds arbitrary bytes as the LastChange value of a ScheduledRecording
// service: every StateEvent element (at most the bounded number) is read as
// the recording layer reads it.
#include "FuzzDevice.h"
#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzDevice* device = FuzzDevice_Get();
    if (aSize > (1u << 20))
        return 0;
    std::string value(reinterpret_cast<const char*>(aData), aSize);
    value.resize(strlen(value.c_str()));   // the engine hands over a C text
    Ondex_SRS_CB_Event_LastChange(&device->mService, value.c_str());
    return 0;
}
