#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

int GenericCP_GetErrorCode(int aDefaultCode, const char* aBody, int aLength)
{
    if (aBody == nullptr || aLength <= 0 || aLength > kGenericCP_MaxDocumentSize)
        return aDefaultCode;
    char* buffer = GenericCP_CopyString(aBody, aLength);
    ILibXMLNode* nodes = ILibParseXML(buffer, 0, aLength);
    int result = aDefaultCode;
    if (nodes != nullptr && ILibProcessXMLNodeList(nodes) == 0) {
        static const char* const kPath[] = {"Envelope", "Body", "Fault", "detail", "UPnPError", "errorCode"};
        ILibXMLNode* level = nodes;   // first top-level element
        ILibXMLNode* found = nullptr;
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
            result = zoConvert_strtouint32(text, &code) == 0 ? (int)code : 500;
            zoFree(text);
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(buffer);
    return result;
}

int GenericCP_HasAction(UPnPService* aService, const char* aAction)
{
    if (aService == nullptr || aAction == nullptr)
        return 0;
    for (UPnPAction* action = aService->mActions; action != nullptr; action = action->mNext)
        if (action->mName != nullptr && strcmp(action->mName, aAction) == 0)
            return -1;
    return 0;
}

int GenericCP_ValidateServiceAction(UPnPService* aService, const char* aAction)
{
    if (aService == nullptr)
        return kOndexStatus_NoSuchService;
    if (GenericCP_HasAction(aService, aAction) != 0)
        return kOndexStatus_OK;
    if (aAction != nullptr && strcmp(aAction, "GetSortCapabilitiesSpec") == 0)
        return kOndexStatus_OK;
    zoLog(kzoLog_Warning, kGenericCP_LogModule, "Function '%s' is not available in service '%s' of device '%s'\n",
          GenericCP_Text(aAction), GenericCP_Text(aService->mServiceType),
          aService->mDevice != nullptr ? GenericCP_Text(aService->mDevice->mFriendlyName) : "");
    return kOndexStatus_ActionNotInSCPD;
}
