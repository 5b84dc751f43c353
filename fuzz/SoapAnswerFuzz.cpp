// Reads arbitrary bytes as the 2xx answer of an action with one out-argument
// of every kind, as the invokers' sink does, and checks what it hands over.
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const CPInvokeService kService = {"urn:test:service:Fuzz:1", "urn:test:service:Fuzz", 0};
// Bytes fills two slots, the pointer and then its length, so the six arguments take slots 0 to 6:
// Flag is 3, Bytes 4 and 5, Other 6.
const CPInvokeArgument kOut[] = {{"Text", kCPInvoke_Text},
                                 {"Count", kCPInvoke_U32},
                                 {"Offset", kCPInvoke_I32},
                                 {"Flag", kCPInvoke_Bool},
                                 {"Bytes", kCPInvoke_Base64},
                                 {"Other", kCPInvoke_Text}};
const CPInvokeAction kAction = {&kService, "Act", nullptr, 0, kOut, 6, &CPInvoke_ResponseSink};
const int kTexts[] = {0, 6};   // slots of the two texts

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > (1u << 20))
        return 0;
    char* body = static_cast<char*>(zoMalloc(aSize + 1));
    memcpy(body, aData, aSize);
    body[aSize] = '\0';
    CPInvokeValue values[kCPInvoke_MaxValues];
    int error = CPInvoke_ReadAnswer(&kAction, body, (int)aSize, values);
    if (error != 0 && error != -2)
        abort();
    for (int text : kTexts) {
        const char* t = values[text].mText;
        // Texts are not copies but point into the body. The bound admits body + aSize, the added
        // terminator, where an empty text may lie.
        if (t != nullptr && (t < body || t >= body + aSize + 1 || strlen(t) > aSize))
            abort();
    }
    if (values[3].mI32 != 0 && values[3].mI32 != 1)
        abort();
    if (values[4].mBytes != nullptr && values[5].mI32 < 0)
        abort();
    if (values[4].mBytes != nullptr && values[5].mI32 > 0)
        (void)values[4].mBytes[values[5].mI32 - 1];
    // A failed read must leave no byte buffer behind in the whole array, not just in the slots of
    // this action.
    if (error != 0) {
        for (const CPInvokeValue& v : values)
            if (v.mBytes != nullptr)
                abort();
    }
    // The body goes last because the texts in values point into it.
    CPInvoke_FreeValues(&kAction, values);
    zoFree(body);
    return 0;
}
