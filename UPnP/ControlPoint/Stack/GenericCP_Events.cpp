#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibXML.h"
#include "platform/ILib/ILibXmlEscape.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <strings.h>

namespace {

bool NameIs(const packetheader_field_node* aField, const char* aName)
{
    return ILibPacket_NameIs(aField, aName, (int)strlen(aName)) != 0;
}

bool ValueIs(const packetheader_field_node* aField, const char* aValue)
{
    return aField->FieldData != nullptr && strcasecmp(aField->FieldData, aValue) == 0;
}

void ProcessPropertySet(char* aBody, unsigned aLength, UPnPService* aService, const GenericCP_EventVariable* aVariables)
{
    ILibXMLNode* nodes = ILibParseXML(aBody, 0, (int)aLength);
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        ILibDestructXMLNodeList(nodes);
        return;
    }
    for (ILibXMLNode* set = nodes; set != nullptr; set = set->Peer) {
        if (ILibXMLNode_Is(set, "propertyset") != 0)
            continue;
        for (ILibXMLNode* property = ILibXMLNode_FirstChild(set); property != nullptr; property = property->Peer) {
            if (ILibXMLNode_Is(property, "property") != 0)
                continue;
            for (ILibXMLNode* element = ILibXMLNode_FirstChild(property); element != nullptr;
                 element = element->Peer) {
                for (const GenericCP_EventVariable* v = aVariables; v->mName != nullptr; ++v) {
                    if ((uint32_t)element->NameLength != v->mNameLength ||
                        memcmp(element->Name, v->mName, v->mNameLength) != 0)
                        continue;
                    char* value = nullptr;
                    int length = ILibReadInnerXML(element, &value);
                    if (value != nullptr && length > 0) {
                        value[length] = '\0';
                        ILibInPlaceXmlUnEscape(value);
                    } else {
                        value = const_cast<char*>("");
                    }
                    zoLog(kzoLog_Debug, kGenericCP_LogModule, "   Event: '%s' = '%s'\n", v->mName, value);
                    if (v->mHandler != nullptr)
                        v->mHandler(aService, value);
                    break;
                }
            }
        }
    }
    ILibDestructXMLNodeList(nodes);
}

void SendAnswer(GenericCP_CP* aCP, ILibWebServer_Session* aSession, int aStatus, const char* aReason)
{
    packetheader* answer = ILibCreateEmptyPacket();
    ILibSetVersion(answer, "1.1", 3);
    ILibSetStatusCode(answer, aStatus, aReason);
    ILibAddHeader(answer, "Server", GenericCP_Text(aCP->mUserAgent));
    ILibAddHeader(answer, "Content-Length", "0");
    int length = 0;
    char* raw = ILibPacket_GetRaw(answer, &length);
    ILibDestructPacket(answer);
    ILibWebServerSession_Lock(aSession);
    int result = ILibWebServer_Send_Raw(aSession, raw, length, 0, 1);
    ILibWebServerSession_Unlock(aSession);
    if (result != 0 && result != -2)
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule, "Problem sending response to event: %d\n", result);
}

void OnEventRequest(ILibWebServer_Session* aSession, int /*aInterrupted*/, packetheader* aRequest, char* aBody,
                    int* /*aBegin*/, int aEnd, int aDone)
{
    if (aDone == 0)
        return;
    GenericCP_CP* cp = static_cast<GenericCP_CP*>(ILibWebServerSession_GetUser(aSession));
    if (aRequest == nullptr)
        return;
    // The event server takes notifications only.
    if (ILibRequestGetMethod(aRequest) != ILibMethod_NOTIFY) {
        SendAnswer(cp, aSession, 405, "Method Not Allowed");
        return;
    }
    if (aEnd < 0 || aEnd > kGenericCP_MaxEventBody) {
        SendAnswer(cp, aSession, 400, "Failed");
        return;
    }
    bool sidSeen = false, ntSeen = false, ntValid = false, ntsSeen = false, ntsValid = false;
    char* sid = nullptr;
    for (packetheader_field_node* f = aRequest->FirstField; f != nullptr; f = f->NextField) {
        if (f->FieldLength == 3) {
            if (!sidSeen && NameIs(f, "SID")) {
                sidSeen = true;
                if (f->FieldDataLength > 5 && strncasecmp(f->FieldData, "uuid:", 5) == 0)
                    sid = zoStrdup(f->FieldData);
                continue;
            }
            if (!ntsSeen && NameIs(f, "NTS")) {
                ntsSeen = true;
                ntsValid = ValueIs(f, "upnp:propchange");
            }
        } else if (f->FieldLength == 2) {
            if (!ntSeen && NameIs(f, "NT")) {
                ntSeen = true;
                ntValid = ValueIs(f, "upnp:event");
            }
        }
    }
    int status = 200;
    if (!sidSeen || sid == nullptr || (ntSeen && !ntValid) || (ntsSeen && !ntsValid))
        status = 412;
    else if (!ntSeen || !ntsSeen)
        status = 400;
    SendAnswer(cp, aSession, status, status == 200 ? "OK" : "Failed");
    if (status == 200) {
        ILibHashTree* sids = cp->mSIDTable;
        if (ILibGetEntry(sids, sid, (int)strlen(sid)) == nullptr) {
            zoLog(kzoLog_Warning, kGenericCP_EventLogModule,
                  "Received event for unsubscribed SID %s (queuing it to try to handle it later)\n", sid);
            GenericCP_QueueEarlyEvent(cp, CPEventData_New(cp, sid, aBody, (unsigned)aEnd));
        } else {
            GenericCP_ProcessEvent(cp, sid, aBody, (unsigned)aEnd);
        }
    }
    zoFree(sid);
}

} // namespace

CPEventData* CPEventData_New(GenericCP_CP* aCP, const char* aSID, const char* aBody, unsigned aLength)
{
    CPEventData* data = static_cast<CPEventData*>(zoMallocZeroed(sizeof(CPEventData)));
    data->mSID = zoStrdup(aSID);
    data->mBody = static_cast<char*>(zoMalloc(aLength > 0 ? aLength : 1));
    if (aLength > 0)
        memcpy(data->mBody, aBody, aLength);
    data->mLength = aLength;
    data->mDeadline = GenericCP_NowSeconds(aCP) + 30;
    return data;
}

void CPEventData_Delete(CPEventData* aData)
{
    if (aData == nullptr)
        return;
    zoFree(aData->mSID);
    zoFree(aData->mBody);
    zoFree(aData);
}

void GenericCP_QueueEarlyEvent(GenericCP_CP* aCP, CPEventData* aData)
{
    ILibLinkedList* list = aCP->mEarlyEvents;
    uint32_t now = GenericCP_NowSeconds(aCP);
    uint64_t bytes = aData->mLength;
    long count = 1;
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(list); n != nullptr;) {
        CPEventData* e = static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n));
        if (now >= e->mDeadline) {
            CPEventData_Delete(e);
            n = ILibLinkedList_Remove(n);
            continue;
        }
        bytes += e->mLength;
        ++count;
        n = ILibLinkedList_GetNextNode(n);
    }
    while ((count > kGenericCP_MaxEarlyEvents || bytes > kGenericCP_MaxEarlyEventBytes) &&
           !ILibLinkedList_IsEmpty(list)) {
        ILibLinkedListNode* head = ILibLinkedList_GetNode_Head(list);
        CPEventData* e = static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(head));
        bytes -= e->mLength;
        --count;
        CPEventData_Delete(e);
        ILibLinkedList_Remove(head);
    }
    if (aData->mLength > kGenericCP_MaxEarlyEventBytes) {
        CPEventData_Delete(aData);
        return;
    }
    ILibLinkedList_AddTail(list, aData);
}

void GenericCP_ProcessEvent(GenericCP_CP* aCP, const char* aSID, char* aBody, unsigned aLength)
{
    ILibHashTree* sids = aCP->mSIDTable;
    UPnPService* service = static_cast<UPnPService*>(ILibGetEntry(sids, aSID, (int)strlen(aSID)));
    if (service == nullptr) {
        zoLog(kzoLog_Warning, kGenericCP_EventLogModule, "Service removed while handling event\n");
        return;
    }
    if (service->mServiceType == nullptr) {
        zoLog(kzoLog_Error, kGenericCP_EventLogModule, "ServiceType is NULL  (SID=%s) [GenericCP_ProcessEvent]", aSID);
        return;
    }
    if (aCP->mEventTable == nullptr)
        return;
    size_t typeLength = strlen(service->mServiceType);
    for (const GenericCP_EventTableEntry* entry = aCP->mEventTable; entry->mPrefix != nullptr; ++entry) {
        if (entry->mPrefixLength < typeLength && memcmp(service->mServiceType, entry->mPrefix, entry->mPrefixLength) == 0) {
            zoLog(kzoLog_Debug, kGenericCP_EventLogModule, "Received event %s for '%s' (SID=%s)\n", entry->mPrefix,
                  GenericCP_Text(service->mDevice->mFriendlyName), aSID);
            if (entry->mVariables != nullptr)
                ProcessPropertySet(aBody, aLength, service, entry->mVariables);
            return;
        }
    }
}

void GenericCP_OnWebSession(ILibWebServer_Session* aSession, void* aCP)
{
    ILibWebServerSession_Lock(aSession);
    ILibWebServerSession_SetOnSessionReceive(aSession, &OnEventRequest, aCP);
    ILibWebServerSession_Unlock(aSession);
}
