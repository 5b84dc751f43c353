// Feeds NOTIFY requests (a byte stream, possibly several pipelined) into the
// engine's event dispatch: a known SID's property set reaches the event table,
// an unknown one joins the bounded early-event queue.
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibChain.h"
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSemaphore.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char kKnownSID[] = "uuid:fuzz-known";
uint64_t gNowMs = 1000000;

uint64_t Clock(void*)
{
    return gNowMs;
}

void OnValue(UPnPService*, const char* aValue)
{
    if (aValue == nullptr)
        abort();
    volatile size_t length = strlen(aValue);
    (void)length;
}

const GenericCP_EventVariable kVariables[] = {{"SystemUpdateID", 14, &OnValue},
                                              {"ContainerUpdateIDs", 18, &OnValue},
                                              {"LastChange", 10, &OnValue},
                                              {nullptr, 0, nullptr}};
const GenericCP_EventTableEntry kEventTable[] = {{"urn:schemas-upnp-org:service:ContentDirectory:", 46, kVariables},
                                                 {nullptr, 0, nullptr}};

const char kDescription[] =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
    "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>Fuzz</friendlyName>"
    "<UDN>uuid:fuzz-device</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/ctl/cds</controlURL><eventSubURL>/evt/cds</eventSubURL></service></serviceList></device></root>";

GenericCP_CP* ControlPoint()
{
    static GenericCP_CP* cp = [] {
        zoLog_SetLevel(0);
        GenericCP_CP* c = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
        c->mChainLink.Chain = ILibCreateChain();
        ILibChain_SetClock(c->mChainLink.Chain, &Clock, nullptr);
        c->mLock = zoSemaphore_New(1);
        c->mTracker = GenericCP_DeviceTracker_Init();
        c->mDeviceTable = ILibInitHashTree();
        c->mProbingTable = ILibInitHashTree();
        c->mSIDTable = ILibInitHashTree();
        c->mEarlyEvents = ILibLinkedList_Create();
        c->mEventTable = kEventTable;
        UPnPDevice* device = GenericCP_ParseDescription(c, kDescription, (int)sizeof kDescription - 1,
                                                        "http://10.0.0.5:49152/desc.xml", inet_addr("10.0.0.2"), 1800,
                                                        "fuzz-device", "Linux UPnP/1.0 Fuzz/1");
        if (device == nullptr)
            abort();
        GenericCP_AddRef(device); // kept for the whole run
        device->mFirstService->mSID = zoStrdup(kKnownSID);
        ILibAddEntry(c->mSIDTable, kKnownSID, (int)strlen(kKnownSID), device->mFirstService);
        return c;
    }();
    return cp;
}

void Dispatch(GenericCP_CP* aCP, packetheader* aHead, char* aBody, size_t aLength)
{
    if (ILibRequestGetMethod(aHead) != ILibMethod_NOTIFY || aLength > kGenericCP_MaxEventBody)
        return;
    packetheader_field_node* sid = ILibRequestGetHeader(aHead, "SID");
    if (sid == nullptr || sid->FieldDataLength <= 5 || strncasecmp(sid->FieldData, "uuid:", 5) != 0)
        return;
    if (ILibGetEntry(aCP->mSIDTable, sid->FieldData, sid->FieldDataLength) != nullptr)
        GenericCP_ProcessEvent(aCP, sid->FieldData, aBody, (unsigned)aLength);
    else
        GenericCP_QueueEarlyEvent(aCP, CPEventData_New(aCP, sid->FieldData, aBody, (unsigned)aLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GenericCP_CP* cp = ControlPoint();
    ILibHTTPParser_Limits limits{16384, 100, kGenericCP_MaxEventBody};
    ILibHTTPParser* parser = ILibHTTPParser_Create(ILibHTTPParser_Request, &limits);
    size_t pos = 0;
    for (int messages = 0; pos < size && messages < 16; ++messages) {
        size_t used = 0;
        int r = ILibHTTPParser_Feed(parser, reinterpret_cast<const char*>(data) + pos, size - pos, &used);
        pos += used;
        if (r != ILibHTTPParser_Ok || !ILibHTTPParser_Complete(parser))
            break;
        size_t length = 0;
        char* body = ILibHTTPParser_Body(parser, &length);
        Dispatch(cp, ILibHTTPParser_Head(parser), body, length);
        ILibHTTPParser_Next(parser);
        gNowMs += 7000; // early events age out of the queue
    }
    ILibHTTPParser_Destroy(parser);
    ILibLinkedList* early = cp->mEarlyEvents;
    long count = 0;
    uint64_t bytes = 0;
    for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(early); n != nullptr; n = ILibLinkedList_GetNextNode(n)) {
        ++count;
        bytes += static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n))->mLength;
    }
    if (count > kGenericCP_MaxEarlyEvents || bytes > kGenericCP_MaxEarlyEventBytes)
        abort(); // the queue stays bounded
    return 0;
}
