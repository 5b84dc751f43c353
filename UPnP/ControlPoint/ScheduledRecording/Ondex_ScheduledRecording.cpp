/*
 * Probes a server's optional recording service, turns its LastChange events into host commands and
 * sends the recording actions. The probe is a chain of two requests, sort capabilities and then
 * the state update ID, and ends discovery with OK whatever they return. An event is parsed into a
 * node list, and each StateEvent taken from it is reduced to at most one command per kind. The
 * macros at the end generate a sender and an answer callback for each action, tied together by a
 * callback data object that the callback deletes.
 */
#include "UPnP/ControlPoint/ScheduledRecording/Ondex_ScheduledRecording.h"

#include <cstring>

#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingControlPointModule.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {
enum { kLogModule = 5, kProbeLogModule = 73 };

const char kInfoName[] = "ScheduledRecording";

const char* Text(const char* aText)
{
    // Passing a null pointer to a %s format is undefined, so the log calls get an empty string
    // instead.
    return aText != nullptr ? aText : "";
}

UPnPScheduledRecordingInfo* InfoOf(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mServiceInfo == nullptr)
        return nullptr;
    // The lookup goes by the name set in UPnPScheduledRecordingInfo_New. The cast needs mHeader to
    // be the first member of the record.
    return reinterpret_cast<UPnPScheduledRecordingInfo*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kInfoName));
}

// Adapter for the header's mFree slot: it gets the generic header pointer and casts it back, so
// the sort capability string is freed with the record.
void Free(UPnPServiceInfo* anInfo)
{
    UPnPScheduledRecordingInfo_Delete(reinterpret_cast<UPnPScheduledRecordingInfo*>(anInfo));
}

void LogProbeFailure(UPnPDevice* aDevice, const char* anAction, int anError)
{
    zoLog(kzoLog_Warning, kProbeLogModule,
          "ScheduledRecording %s failed on server '%s' (error = %d): value left unset\n", anAction,
          Text(aDevice->mFriendlyName), anError);
}

// The kinds of a StateEvent element; their order is the order of posting.
const char* const kStateEventKinds[] = {
    "RecordScheduleCreated", "RecordScheduleModified", "RecordScheduleDeleted",
    "RecordTaskCreated",     "RecordTaskModified",     "RecordTaskDeleted",
};
// Derived from the table, so the slot array and the loops over kinds follow when a kind is added.
enum { kKindCount = sizeof(kStateEventKinds) / sizeof(kStateEventKinds[0]) };

// The last accepted element of one kind within a StateEvent. The slot owns mObjectID until the end
// of Ondex_SRS_ProcessStateEvent; mfCounted is false for an unused slot and for an empty ID.
struct KindSlot {
    char* mObjectID;
    uint32_t mUpdateID;
    bool mfCounted;
};

bool IsAcceptableObjectID(const char* anID)
{
    size_t length = 0;
    // Bytes are counted, not characters. They are read as unsigned because with a signed char the
    // bytes of 0x80 and above, as in UTF-8 text, would be negative and fail the test for control
    // characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(anID); *p != 0; ++p, ++length) {
        // An ID of exactly kOndexSRS_MaxObjectIDLength bytes passes, and one byte more fails. An
        // empty ID never enters the loop and is accepted.
        if (*p < 0x20 || *p == 0x7F || length >= kOndexSRS_MaxObjectIDLength)
            return false;
    }
    return true;
}
} // namespace

UPnPScheduledRecordingInfo* UPnPScheduledRecordingInfo_New()
{
    UPnPScheduledRecordingInfo* info =
        static_cast<UPnPScheduledRecordingInfo*>(zoMallocZeroed(sizeof(UPnPScheduledRecordingInfo)));
    if (info == nullptr)
        return nullptr;
    info->mHeader.mName = kInfoName;
    info->mHeader.mFree = &Free;
    info->mHeader.mStart = &UPnPScheduledRecordingInfo_Start;
    return info;
}

void UPnPScheduledRecordingInfo_Delete(UPnPScheduledRecordingInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    zoFree(anInfo->mSortCaps);
    zoFree(anInfo);
}

void UPnPScheduledRecordingInfo_Start(UPnPDevice* aDevice)
{
    UPnPService* service = CP_GetService_ScheduledRecording(aDevice);
    UPnPScheduledRecordingInfo* info = InfoOf(aDevice);
    if (info != nullptr)
        info->mfServicePresent = service != nullptr ? 1 : 0;
    // A server without the service, or without a record to fill, ends the step at once and with
    // OK.
    if (service == nullptr || info == nullptr) {
        UPnPDeviceInfo_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    // The device is the user pointer, and the callbacks look the record up again from it.
    CPInvoke_ScheduledRecording_GetSortCapabilities(service, &Ondex_SRS_CB_DiscoverySortCapabilities, aDevice);
}

void Ondex_SRS_CB_DiscoverySortCapabilities(UPnPService* aService, int anError, void* aDevice, const char* aSortCaps,
                                            uint32_t aSortLevelCap)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aDevice);
    UPnPScheduledRecordingInfo* info = InfoOf(device);
    if (anError == kOndexStatus_OK && info != nullptr) {
        // The old string is freed first, so a repeated answer does not leak it. The record keeps
        // its own copy, which UPnPScheduledRecordingInfo_Delete frees.
        zoFree(info->mSortCaps);
        info->mSortCaps = aSortCaps != nullptr ? zoStrdup(aSortCaps) : nullptr;
        info->mSortLevelCap = aSortLevelCap;
    } else if (anError != kOndexStatus_OK) {
        LogProbeFailure(device, "GetSortCapabilities", anError);
    }
    // Sent after a failure as well, since the update ID does not depend on the sort capabilities.
    CPInvoke_ScheduledRecording_GetStateUpdateID(aService, &Ondex_SRS_CB_DiscoveryStateUpdateID, device);
}

void Ondex_SRS_CB_DiscoveryStateUpdateID(UPnPService*, int anError, void* aDevice, uint32_t anID)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aDevice);
    UPnPScheduledRecordingInfo* info = InfoOf(device);
    // On failure the field keeps what it held, which is 0 in a new record.
    if (anError == kOndexStatus_OK && info != nullptr)
        info->mStateUpdateID = anID;
    else if (anError != kOndexStatus_OK)
        LogProbeFailure(device, "GetStateUpdateID", anError);
    // The recording service is optional: its failures never cost the server.
    UPnPDeviceInfo_EndOfDiscovery(device, kOndexStatus_OK);
}

const GenericCP_EventVariable Ondex_ScheduledRecording_Event[] = {
    {"LastChange", 10, &Ondex_SRS_CB_Event_LastChange},
    {nullptr, 0, nullptr},
};

void Ondex_SRS_CB_Event_LastChange(UPnPService* aService, const char* aValue)
{
    if (aService == nullptr || aValue == nullptr)
        return;
    // Parsing works on a private copy, which is freed after the node list because the nodes point
    // into it.
    char* text = zoStrdup(aValue);
    if (text == nullptr)
        return;
    ILibXMLNode* nodes = ILibParseXML(text, 0, (int)strlen(text));
    // ILibProcessXMLNodeList checks the nesting and sets the Peer links that
    // Ondex_SRS_ProcessStateEvent follows, so it has to run before the nodes are used.
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        zoLog(kzoLog_Warning, kLogModule, "Cannot process ScheduledRecording event: invalid XML\n");
        ILibDestructXMLNodeList(nodes);
        zoFree(text);
        return;
    }
    UPnPDevice* device = aService->mDevice;
    if (device != nullptr && device->mServiceInfo != nullptr) {
        unsigned count = 0;
        // Next runs through the list in document order, so a StateEvent is found at whatever depth
        // it stands. End tags are in the list too and are skipped.
        for (ILibXMLNode* node = nodes; node != nullptr; node = node->Next) {
            if (!node->StartTag || ILibXMLNode_Is(node, "StateEvent") != 0)
                continue;
            // Tested before counting, so exactly kOndexSRS_MaxStateEvents elements are handled and
            // the warning appears only when a further one follows.
            if (count == kOndexSRS_MaxStateEvents) {
                zoLog(kzoLog_Warning, kLogModule,
                      "ScheduledRecording event from '%s': more than %u StateEvent elements, the rest dropped\n",
                      Text(device->mFriendlyName), (unsigned)kOndexSRS_MaxStateEvents);
                break;
            }
            ++count;
            // A self-closing StateEvent has no children.
            Ondex_SRS_ProcessStateEvent(aService, node->EmptyTag ? nullptr : node->Next);
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(text);
}

void Ondex_SRS_ProcessStateEvent(UPnPService* aService, ILibXMLNode* aFirstChild)
{
    // Children are collected first and posted afterwards, so the commands go out in table order
    // and not in document order. A later element replaces an earlier one of its kind: two
    // RecordTaskCreated elements with IDs "a" and "b" post just "b".
    KindSlot slots[kKindCount];
    memset(slots, 0, sizeof(slots));
    // The first child in document order may be the StateEvent's own end tag.
    for (ILibXMLNode* node = aFirstChild; node != nullptr && node->StartTag; node = node->Peer) {
        int kind = 0;
        // Ends at the matching name, or at kKindCount for an unknown element, which is ignored.
        while (kind < kKindCount && ILibXMLNode_Is(node, kStateEventKinds[kind]) != 0)
            ++kind;
        if (kind == kKindCount)
            continue;
        char* objectID = nullptr;
        uint32_t updateID = 0;
        if (!ILibXMLNode_GetStringAttribute(node, "objectID", &objectID))
            continue;
        // The ID string is already held at this point, so a rejected element has to free it. An
        // earlier accepted element of the same kind stays in its slot.
        if (!ILibXMLNode_GetUInt32Attribute(node, "updateID", &updateID) || !IsAcceptableObjectID(objectID)) {
            zoFree(objectID);
            continue;
        }
        KindSlot& slot = slots[kind];
        zoFree(slot.mObjectID);
        slot.mObjectID = objectID;
        slot.mUpdateID = updateID;
        // An empty ID still takes the slot and so cancels an earlier one: "a" followed by an empty
        // ID of the same kind posts nothing.
        slot.mfCounted = objectID[0] != 0;
    }
    UPnPDevice* device = aService->mDevice;
    for (int kind = 0; kind < kKindCount; ++kind) {
        if (slots[kind].mfCounted) {
            UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdSRSStateChange_ID);
            // When no command can be made, this kind is dropped and the others are still tried.
            if (command != nullptr) {
                CmdSRSStateChange* change = static_cast<CmdSRSStateChange*>(command);
                change->mEventName = kStateEventKinds[kind];
                change->mObjectID = slots[kind].mObjectID;
                change->mUpdateID = slots[kind].mUpdateID;
                OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
            }
        }
        // Frees the slot's string whether or not a command was posted.
        zoFree(slots[kind].mObjectID);
    }
}

#define ONDEX_SRS_WRAPPER_ARG_S(f) , aCommand->f.c_str()
#define ONDEX_SRS_WRAPPER_ARG_U(f) , (uint32_t)aCommand->f
// Pastes the type letter to pick the conversion: S passes a string as c_str(), U casts to
// uint32_t. For type S and a field mX it gives ", aCommand->mX.c_str()". The leading comma lets
// the list follow a fixed argument, and an action with no inputs adds nothing.
#define ONDEX_SRS_WRAPPER_ARG_I(t, f, a) ONDEX_SRS_WRAPPER_ARG_##t(f)
// Declares an output parameter named "a" plus the field name, so a field mX becomes amX, the name
// that ONDEX_SRS_STORE_O reads.
#define ONDEX_SRS_CB_NAMED_O(t, f) , ONDEX_SRS_WIRE_##t a##f
#define ONDEX_SRS_STORE_O(t, f) command->f = a##f;

// Generates both halves of an action. The field list is expanded with the output side blank to
// build the request arguments, then with the input side blank to declare the callback's parameters
// and store them. Outputs are stored before SetCompleted, because the command must be filled when
// it is reported. They are stored on an error too, so the status has to be checked before they are
// used. The callback data is deleted even when it holds no command.
#define ONDEX_SRS_DEFINE_WRAPPER(A, name, factory)                                                              \
    void Ondex_SRS_##A(UPnPDevice* aDevice, CmdSRS##A* aCommand)                                                \
    {                                                                                                           \
        UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);                        \
        CPInvoke_ScheduledRecording_##A(CP_GetService_ScheduledRecording(aDevice), &Ondex_SRS_CB_##A,          \
                                        data ONDEX_SRS_FIELDS_##A(ONDEX_SRS_WRAPPER_ARG_I, ONDEX_SRS_NONE));   \
    }                                                                                                           \
    void Ondex_SRS_CB_##A(UPnPService*, int anError,                                                            \
                          void* aData ONDEX_SRS_FIELDS_##A(ONDEX_SRS_NONE, ONDEX_SRS_CB_NAMED_O))              \
    {                                                                                                           \
        UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);                          \
        CmdSRS##A* command = static_cast<CmdSRS##A*>(data->GetCommand());                                      \
        if (command != nullptr) {                                                                               \
            ONDEX_SRS_FIELDS_##A(ONDEX_SRS_NONE, ONDEX_SRS_STORE_O)                                             \
            data->SetCompleted(anError);                                                                        \
        }                                                                                                       \
        delete data;                                                                                            \
    }
// An action added to this list also needs its ONDEX_SRS_FIELDS_ macro and a CmdSRS class with
// matching field names, or the expansion does not compile.
ONDEX_SRS_ACTIONS(ONDEX_SRS_DEFINE_WRAPPER)
