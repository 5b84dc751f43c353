// Reads arbitrary bytes as a DIDL-Lite object, as an AVTransport metadata
// value or an upload answer is read, and writes back what was read.
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    std::string text(reinterpret_cast<const char*>(aData), aSize);
    char* entryFlat = nullptr;
    char* resourceFlat = nullptr;
    int kind = -1;
    int result = UPnPDIDL_ParseElements(text.c_str(), &entryFlat, &resourceFlat, &kind);
    if (kind < 0 || kind > 2)
        abort();
    if (result != 0) {
        if (entryFlat != nullptr || resourceFlat != nullptr || (result != -2 && result != -5))
            abort();
        return 0;
    }
    zoPackedData_t* entry = zoPackedData_NewData(entryFlat);
    zoPackedData_t* resources = zoPackedData_NewData(resourceFlat);
    if (entry == nullptr || resources == nullptr)
        abort();
    const char* uri = zoPackedData_GetData(resources, 0, kUPnPDIDL_Res_URI);
    char* written = UPnPDIDL_Get(entry, resources, 1, 1, uri);
    // What the writer makes is one well-formed object again.
    char* e2 = nullptr;
    char* r2 = nullptr;
    int kind2 = 0;
    if (UPnPDIDL_ParseElements(written, &e2, &r2, &kind2) != 0 || kind2 != kind)
        abort();
    zoFree(e2);
    zoFree(r2);
    zoFree(written);
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
    return 0;
}
