// Feeds a device description and an SCPD (the input split at the first
// "\n--SCPD--\n") into the engine's records, as the discovery path does, then
// runs the record queries on what was built.
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSemaphore.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

GenericCP_CP* BareControlPoint()
{
    static GenericCP_CP* cp = [] {
        zoLog_SetLevel(0); // the records the inputs cause are not the point
        GenericCP_CP* c = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
        c->mLock = zoSemaphore_New(1);
        c->mTracker = GenericCP_DeviceTracker_Init();
        c->mDeviceTable = ILibInitHashTree();
        c->mProbingTable = ILibInitHashTree();
        return c;
    }();
    return cp;
}

// The UDN of the first <UDN> element, without "uuid:".
std::string FirstUDN(const std::string& aDescription)
{
    size_t at = aDescription.find("<UDN>");
    if (at == std::string::npos)
        return "fuzz";
    at += 5;
    if (aDescription.compare(at, 5, "uuid:") == 0)
        at += 5;
    size_t end = aDescription.find('<', at);
    return aDescription.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void Query(UPnPDevice* aDevice)
{
    const char* const names[] = {"Browse", "A_ARG_TYPE_InstanceID", "Volume", "TransportState", ""};
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        GenericCP_GetService(aDevice, s->mServiceType);
        GenericCP_GetServiceFull(aDevice, s->mServiceType, (int)strlen(s->mServiceTypeNoVersion));
        for (const char* name : names) {
            GenericCP_HasAction(s, name);
            GenericCP_ValidateServiceAction(s, name);
        }
        for (UPnPStateVariable* v = s->mStateVariables; v != nullptr; v = v->mNext) {
            if (v->mName == nullptr)
                continue; // a variable without a name is kept, never found
            if (GenericCP_GetStateVariable(s, v->mName) == nullptr)
                abort();
            GenericCP_GetStateVariableAsString(s, v->mName);
            GenericCP_GetStateVariableAsBool(s, v->mName);
            GenericCP_GetUInt16VariableMinValue(s, v->mName, 0);
            GenericCP_GetUInt16VariableMaxValue(s, v->mName, 100);
            GenericCP_GetUInt16VariableStepValue(s, v->mName, 1);
            const char* defaultValue = nullptr;
            zoFree(GenericCP_GetAllowedValueList(s, v->mName, &defaultValue));
            if (v->mAllowedValueCount > 0)
                GenericCP_IsAllowedValue(s, v->mName, v->mAllowedValues[0]);
            long next = 0;
            GenericCP_GetNextValidParameterValue(s, v->mName, 0, 1, &next);
            GenericCP_GetNextValidParameterValue(s, v->mName, 50, 0, &next);
        }
    }
    uint32_t width = 0, height = 0;
    zoFree(GenericCP_GetIconURL(aDevice->mIconData, "http://10.0.0.5:49152/", 1 | 4, &width, &height));
    zoFree(GenericCP_GetIconURL(aDevice->mIconData, "http://10.0.0.5:49152/", 2 | 8, nullptr, nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GenericCP_CP* cp = BareControlPoint();
    std::string input(reinterpret_cast<const char*>(data), size);
    static const std::string kSeparator = "\n--SCPD--\n";
    size_t split = input.find(kSeparator);
    std::string description = input.substr(0, split);
    std::string scpd = split == std::string::npos ? std::string() : input.substr(split + kSeparator.size());
    std::string udn = FirstUDN(description);
    UPnPDevice* device =
        GenericCP_ParseDescription(cp, description.data(), (int)description.size(), "http://10.0.0.5:49152/desc.xml",
                                   inet_addr("10.0.0.2"), 1800, udn.c_str(), "Linux UPnP/1.0 Fuzz/1");
    if (device != nullptr) {
        if (strcmp(device->mUDN, udn.c_str()) != 0)
            abort(); // a record is only made for the advertised UDN
        GenericCP_CountServices(device);
        for (UPnPService* s = device->mFirstService; s != nullptr; s = s->mNext)
            GenericCP_ProcessSCPD(scpd.data(), (int)scpd.size(), s);
        Query(device);
        GenericCP_AddRef(device);
        while (GenericCP_Release(device) == 0) {
        }
    }
    if (GenericCP_DeviceTracker_Count(cp->mTracker) != 0)
        abort(); // a record outlived its references
    return 0;
}
