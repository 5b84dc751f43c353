// Reads arbitrary bytes as protocolInfo texts: one record, a sink or source
// list, and the profile information of a contentFeatures.dlna.org header.
// What a record writes must read back as a record that writes the same.
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void CheckRecord(zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return;
    char* text = zoDLNAProtocolInfo_GetStr(anInfo);
    zoDLNAProtocolInfo_t* again = zoDLNAProtocolInfo_New(text);
    if (again == nullptr)
        __builtin_trap();
    char* textAgain = zoDLNAProtocolInfo_GetStr(again);
    if (strcmp(text, textAgain) != 0)
        __builtin_trap();
    zoFree(zoDLNAProtocolInfo_GetDLNAInfoStr(anInfo, 0));
    zoFree(zoDLNAProtocolInfo_GetDLNAInfoStr(anInfo, 1));
    (void)zoDLNAProtocolInfo_GetProfile(anInfo);
    (void)zoDLNAProtocolInfo_GetFlags(anInfo);
    (void)zoDLNAProtocolInfo_GetPlaySpeedCount(anInfo);
    zoDLNAProtocolInfo_t* copy = zoDLNAProtocolInfo_Duplicate(anInfo);
    zoDLNAProtocolInfo_MakeConsistent(copy);
    zoFree(zoDLNAProtocolInfo_GetStr(copy));
    zoDLNAProtocolInfo_Delete(copy);
    zoFree(textAgain);
    zoFree(text);
    zoDLNAProtocolInfo_Delete(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool quiet = [] {
        zoLog_SetLevel(0);
        return true;
    }();
    (void)quiet;
    if (aSize > (1u << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(aData), aSize);

    zoDLNAProtocolInfo_t* record = zoDLNAProtocolInfo_New(text.data(), (uint32_t)text.size());
    CheckRecord(record);
    zoDLNAProtocolInfo_t* header = zoDLNAProtocolInfo_NewFromProfileInfo(text.data(), (uint32_t)text.size());
    CheckRecord(header);

    zoDLNAProtocolInfoList_t* list = zoDLNAProtocolInfoList_New(text.c_str());
    for (uint32_t i = 0; i < zoDLNAProtocolInfoList_GetCount(list); ++i)
        CheckRecord(zoDLNAProtocolInfoList_GetAt(list, i));
    if (record != nullptr)
        (void)zoDLNAProtocolInfoList_Match(list, record);
    zoFree(zoDLNAProtocolInfoList_GetStr(list));
    zoFree(zoDLNAProtocolInfoList_GetSupportedProtocolList(list));
    zoDLNAProtocolInfoList_Delete(list);
    zoDLNAProtocolInfo_Delete(record);
    zoDLNAProtocolInfo_Delete(header);
    return 0;
}
