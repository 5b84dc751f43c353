// Feeds renderer-group documents to both readers. A group record read from
// any text must write a document that reads back as the same group.
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool quiet = [] {
        zoLog_SetLevel(0);
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(aData), aSize);

    UPnPGroupCapabilities* capabilities = UPnPGroupCapabilities_New(text.c_str());
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(capabilities);
    if (active != nullptr && UPnPGroupCapabilities_Has(capabilities, active->mName) == 0)
        __builtin_trap();
    UPnPGroupCapabilities_Delete(capabilities);

    UPnPGroupInfo* info = UPnPGroupInfo_New(nullptr, text.c_str());
    char* xml = UPnPGroupInfo_GetXML(info);
    UPnPGroupInfo* again = UPnPGroupInfo_New(nullptr, xml);
    if (UPnPGroupInfo_SameAs(info, again) == 0 || again->mSlaveCount != info->mSlaveCount)
        __builtin_trap();
    UPnPGroupInfo* copy = UPnPGroupInfo_Duplicate(again);
    if (copy->mSlaveCount > 0)
        UPnPGroupInfo_RemoveSlave(copy, copy->mSlaves[0].mUDN);
    UPnPGroupInfo_AddSlave(copy, "u", "n");
    zoFree(xml);
    UPnPGroupInfo_Delete(copy);
    UPnPGroupInfo_Delete(again);
    UPnPGroupInfo_Delete(info);
    return 0;
}
