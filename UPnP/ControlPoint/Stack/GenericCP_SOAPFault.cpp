/*
 * Extracts the numeric error code from a SOAP fault body by following a fixed path of element
 * names, and falls back to the caller's default when the body is unusable or has no such element.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibSOAPProtocol.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>

int GenericCP_GetErrorCode(int aDefaultCode, const char* aBody, int aLength)
{
    if (aBody == nullptr || aLength <= 0 || aLength > kGenericCP_MaxDocumentSize)
        return aDefaultCode;
    char* buffer = GenericCP_CopyString(aBody, aLength);
    ILibXMLNode* nodes = ILibParseXML(buffer, 0, aLength);
    int result = aDefaultCode;
    if (nodes != nullptr && ILibProcessXMLNodeList(nodes) == 0) {
        static const char* const kPath[] = {ILibSOAP_FaultPath};
        ILibXMLNode* level = nodes;   // first top-level element
        ILibXMLNode* found = nullptr;
        // Each name is searched among the siblings of one level, and the first match is entered
        // without going back to later ones. found is non-null after the loop only if the whole
        // path matched.
        for (const char* name : kPath) {
            found = nullptr;
            for (ILibXMLNode* n = level; n != nullptr; n = n->Peer)
                if (ILibXMLNode_Is(n, name) == 0) {
                    found = n;
                    break;
                }
            if (found == nullptr)
                break;
            level = ILibXMLNode_FirstChild(found);
        }
        if (found != nullptr) {
            char* text = ILibXMLNode_GetString(found, 0, nullptr);
            uint32_t code = 0;
            // 0 would read as success and codes past INT32_MAX as the
            // stack's own negative statuses: both read as not a number.
            bool number = zoConvert_strtouint32(text, &code) == 0 && code != 0 && code <= (uint32_t)INT32_MAX;
            // An element that is present but holds no usable number gives 500, not the default:
            // "718" yields 718, "abc" or "0" yields 500.
            result = number ? (int)code : 500;
            zoFree(text);
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(buffer);
    return result;
}
