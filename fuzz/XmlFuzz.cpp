// Parses arbitrary bytes and reads every node the way the library's callers
// do, including in-place termination and unescaping of inner texts.
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Calls the readers on one node and drops what they return. It runs on each node before and after
// the texts are cut in place, so the readers must also cope with a buffer that has been edited.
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
        // A name needs at least one character, whereas an empty value is allowed.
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

// Links and spans that every list must satisfy, whatever the input.
void CheckStructure(ILibXMLNode* aList, const char* aBegin, const char* aEnd)
{
    const char* last = aBegin;
    for (ILibXMLNode* node = aList; node != nullptr; node = node->Next) {
        // Nodes come in document order, and each name lies whole inside the buffer.
        if (node->Name < last || node->Name + node->NameLength > aEnd || node->NameLength <= 0)
            abort();
        // A prefix sits right before the name with one colon between: in ab:cd, NSTag points at
        // the a, NSLength is 2, and 2 + 1 further on is the c.
        if (node->NSLength > 0 && node->NSTag + node->NSLength + 1 != node->Name)
            abort();
        // TagLength leads from the name to the closing bracket: a tag written as a b="1" has
        // TagLength 7.
        if (node->Name + node->TagLength >= aEnd || node->Name[node->TagLength] != '>')
            abort();
        last = node->Name;
        int depth = 0;
        // The depth limit also ends this walk should the parent links form a circle.
        for (ILibXMLNode* parent = node->Parent; parent != nullptr; parent = parent->Parent) {
            if (!parent->StartTag || parent->EmptyTag || ++depth > ILibXML_MaxDepth)
                abort();
        }
        // A peer lies further on in the text under the same parent, so following peers cannot
        // loop.
        if (node->Peer != nullptr && (!node->StartTag || node->Peer->Parent != node->Parent || node->Peer->Name <= node->Name))
            abort();
        if (node->ClosingTag != nullptr && node->ClosingTag != node && node->ClosingTag->ClosingTag != node)
            abort();
        if (node->EmptyTag && node->ClosingTag != node)
            abort();
        char* inner = nullptr;
        const int length = ILibReadInnerXML(node, &inner);
        // The pointer is checked only for a positive length, as it may still be null without inner
        // text.
        if (length < 0 || (length > 0 && (inner < aBegin || inner + length > aEnd)))
            abort();
    }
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
        CheckStructure(list, bytes, bytes + aSize);
        ILibXML_BuildNamespaceLookupTable(list);
        for (ILibXMLNode* node = list; node != nullptr; node = node->Next)
            ReadNode(node);
        // What SOAP and event callers do after reading: cut and unescape texts in place.
        for (ILibXMLNode* node = list; node != nullptr; node = node->Next) {
            char* inner = nullptr;
            const int length = ILibReadInnerXML(node, &inner);
            // A closing tag right after the node means there are no children, just text. The zero
            // byte replaces the first character of the closing tag, and x&amp;y then becomes x&y.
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
    // Copied from the input again, because the edits above have changed bytes.
    memcpy(text, aData, aSize);
    text[aSize] = '\0';
    const int escapedLength = ILibXmlEscapeLength(text);
    char* escaped = static_cast<char*>(malloc(static_cast<size_t>(escapedLength) + 1));
    // The buffer is sized from the predicted length plus a terminator, so the two functions must
    // agree exactly.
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
