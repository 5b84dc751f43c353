// Parses arbitrary bytes and reads every node the way the library's callers
// do, including in-place termination and unescaping of inner texts.
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void ReadNode(ILibXMLNode* aNode)
{
    char* text = ILibXMLNode_GetString(aNode, 1, nullptr);
    zoFree(text);
    ILibXMLNode_GetUInt32(aNode, 0);
    int flag;
    ILibXMLNode_GetBool(aNode, &flag);
    ILibXMLNode_FirstChild(aNode);
    ILibXML_LookupNamespace(aNode, aNode->NSTag, aNode->NSLength, nullptr);

    ILibXMLAttribute* attributes = ILibGetXMLAttributes(aNode);
    for (ILibXMLAttribute* a = attributes; a != nullptr; a = a->Next) {
        if (a->ValueLength < 0 || a->NameLength <= 0)
            abort();
    }
    ILibDestructXMLAttributeList(attributes);
    char* value = nullptr;
    if (ILibXMLNode_GetStringAttribute(aNode, "val", &value))
        zoFree(value);
    uint32_t number;
    ILibXMLNode_GetUInt32Attribute(aNode, "id", &number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 1 << 20)
        return 0;
    // Exactly sized copy: any read past the length is caught.
    char* bytes = static_cast<char*>(malloc(aSize == 0 ? 1 : aSize));
    memcpy(bytes, aData, aSize);
    ILibXMLNode* list = ILibParseXML(bytes, 0, static_cast<int>(aSize));
    if (list != nullptr) {
        ILibProcessXMLNodeList(list);
        ILibXML_BuildNamespaceLookupTable(list);
        for (ILibXMLNode* node = list; node != nullptr; node = node->Next)
            ReadNode(node);
        // What SOAP and event callers do after reading: cut and unescape texts in place.
        for (ILibXMLNode* node = list; node != nullptr; node = node->Next) {
            char* inner = nullptr;
            const int length = ILibReadInnerXML(node, &inner);
            if (length > 0 && node->Next == node->ClosingTag) {
                inner[length] = '\0';
                ILibInPlaceXmlUnEscape(inner);
            }
        }
        for (ILibXMLNode* node = list; node != nullptr; node = node->Next)
            ReadNode(node);
        ILibDestructXMLNodeList(list);
    }

    // Escaping round trip over the input as a text.
    char* text = static_cast<char*>(malloc(aSize + 1));
    memcpy(text, aData, aSize);
    text[aSize] = '\0';
    const int escapedLength = ILibXmlEscapeLength(text);
    char* escaped = static_cast<char*>(malloc(static_cast<size_t>(escapedLength) + 1));
    if (ILibXmlEscape(escaped, text) != escapedLength)
        abort();
    ILibInPlaceXmlUnEscape(escaped);
    if (strcmp(escaped, text) != 0)
        abort();
    free(escaped);
    free(text);
    free(bytes);
    return 0;
}
