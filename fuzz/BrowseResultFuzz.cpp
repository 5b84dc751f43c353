// Walks arbitrary bytes as the Result of a Browse or Search answer, as the
// ContentDirectory layer does, with and without a limit, and reads back every
// object and resource record it made.
#include "UPnP/ControlPoint/ContentDirectory/Ondex_ContentDirectory.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoLog.h"

#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <string>

namespace {

void FreePacked(void* anItem)
{
    zoPackedData_Free(static_cast<zoPackedData_t*>(anItem));
}

// Reads every item of every entry, as a host does.
void ReadAll(const zoPackedData_t* aData)
{
    for (uint32_t e = 0; aData != nullptr && e < zoPackedData_GetEntryCount(aData); ++e) {
        for (uint16_t t = 0; t < zoPackedData_GetTagCount(aData, e); ++t) {
            uint32_t length = 0;
            const char* bytes = zoPackedData_GetData(aData, e, (uint16_t)zoPackedData_GetTagAt(aData, e, t), &length);
            if (bytes != nullptr && bytes[length] != '\0')
                __builtin_trap();
        }
    }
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
    std::string result(reinterpret_cast<const char*>(aData), aSize);
    result.resize(strlen(result.c_str()));   // the answer's text ends at a zero
    for (uint32_t limit : {0u, 1u, 3u}) {
        zoPtrList* entries = zoPtrList_New(FreePacked);
        zoPtrList* resources = zoPtrList_New(FreePacked);
        uint32_t parsed = 7;
        std::string copy = result;   // the walk parses in place
        int error = Ondex_ContentDirectory_ParseResult("http://192.168.1.2:8200/rootDesc.xml", &copy[0], limit,
                                                       entries, resources, &parsed);
        if (error != 0 && (error != -5 || parsed != 0))
            __builtin_trap();
        if (zoPtrList_GetCount(entries) != parsed || zoPtrList_GetCount(resources) != parsed)
            __builtin_trap();
        if (limit != 0 && parsed > limit)
            __builtin_trap();
        for (uint32_t i = 0; i < parsed; ++i) {
            zoPackedData_t* entry = static_cast<zoPackedData_t*>(zoPtrList_GetAt(entries, i));
            if (entry == nullptr)
                __builtin_trap();
            ReadAll(entry);
            ReadAll(static_cast<zoPackedData_t*>(zoPtrList_GetAt(resources, i)));
        }
        zoPtrList_Delete(entries);
        zoPtrList_Delete(resources);
    }
    return 0;
}
