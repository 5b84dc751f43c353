/*
 * Downloads the service descriptions (SCPDs) of a device and turns them into the action and state
 * variable lists that the queries read. GenericCP_CountServices must run before
 * GenericCP_FetchSCPDs, because each answer, good or bad, counts mSCPDsLeft down by one. When it
 * reaches 0 the device is announced if mSCPDError is still 0, and removed otherwise.
 * FetchMoreSCPDs and OnSCPDResponse call each other in turn: a finished read frees a slot, which
 * starts the next one. Every request holds its own device reference until its answer is handled.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibUri.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {

// ILibXMLNode_Is returns 0 for a match, like strcmp; this turns it into a plain truth value.
bool NameIs(ILibXMLNode* aNode, const char* aName)
{
    return ILibXMLNode_Is(aNode, aName) == 0;
}

// Adds one action to the head of the service's list, which therefore ends up in reverse document
// order. Only the name is kept; arguments are not read.
void ReadAction(UPnPService* aService, ILibXMLNode* aActionNode)
{
    char* name = nullptr;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aActionNode); child != nullptr; child = child->Peer)
        if (NameIs(child, "name"))
            name = ILibXMLNode_GetString(child, 0, name);
    if (name == nullptr || *name == '\0') {
        // An action without a name cannot be asked for.
        zoFree(name);
        return;
    }
    UPnPAction* action = static_cast<UPnPAction*>(zoMallocZeroed(sizeof(UPnPAction)));
    // The action takes over the name string, so it is not freed here.
    action->mName = name;
    action->mNext = aService->mActions;
    aService->mActions = action;
}

// Fills the variable's value array in two passes, one to count and one to store. A further list in
// the same variable replaces the earlier one, whose strings are freed first.
void ReadAllowedValues(UPnPStateVariable* aVariable, ILibXMLNode* aListNode)
{
    uint32_t count = 0;
    for (ILibXMLNode* v = ILibXMLNode_FirstChild(aListNode); v != nullptr; v = v->Peer)
        if (NameIs(v, "allowedValue"))
            ++count;
    for (uint32_t i = 0; i < aVariable->mAllowedValueCount; ++i)
        zoFree(aVariable->mAllowedValues[i]);
    zoFree(aVariable->mAllowedValues);
    aVariable->mAllowedValues = nullptr;
    aVariable->mAllowedValueCount = 0;
    if (count == 0)
        return;
    aVariable->mAllowedValues = static_cast<char**>(zoMallocZeroed(sizeof(char*) * count));
    aVariable->mAllowedValueCount = count;
    // Stored from the last value of the description back to the first.
    uint32_t index = count;
    // Uses the same test as the counting pass, so index ends at exactly 0. With A, B and C the
    // count is 3: A goes to slot 2, B to slot 1 and C to slot 0.
    for (ILibXMLNode* v = ILibXMLNode_FirstChild(aListNode); v != nullptr; v = v->Peer)
        if (NameIs(v, "allowedValue"))
            aVariable->mAllowedValues[--index] = ILibXMLNode_GetString(v, 0, nullptr);
}

// Collects one variable's name, default, allowed values and range. Numbers stay as text and are
// not checked here; a malformed limit shows up only when a query converts it. The variable owns
// all these strings, and mService points back without owning anything.
void ReadStateVariable(UPnPService* aService, ILibXMLNode* aVariableNode)
{
    UPnPStateVariable* variable = static_cast<UPnPStateVariable*>(zoMallocZeroed(sizeof(UPnPStateVariable)));
    variable->mService = aService;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aVariableNode); child != nullptr; child = child->Peer) {
        if (NameIs(child, "name")) {
            variable->mName = ILibXMLNode_GetString(child, 0, variable->mName);
        } else if (NameIs(child, "defaultValue")) {
            variable->mDefaultValue = ILibXMLNode_GetString(child, 0, variable->mDefaultValue);
        } else if (NameIs(child, "allowedValueList") && ILibXMLNode_FirstChild(child) != nullptr) {
            // Reached only for a list with children, so an empty allowedValueList does not wipe
            // out values read before.
            ReadAllowedValues(variable, child);
        } else if (NameIs(child, "allowedValueRange") && ILibXMLNode_FirstChild(child) != nullptr) {
            for (ILibXMLNode* r = ILibXMLNode_FirstChild(child); r != nullptr; r = r->Peer) {
                if (NameIs(r, "minimum"))
                    variable->mMinimum = ILibXMLNode_GetString(r, 0, variable->mMinimum);
                else if (NameIs(r, "maximum"))
                    variable->mMaximum = ILibXMLNode_GetString(r, 0, variable->mMaximum);
                else if (NameIs(r, "step"))
                    variable->mStep = ILibXMLNode_GetString(r, 0, variable->mStep);
            }
        }
    }
    if (variable->mName == nullptr || *variable->mName == '\0') {
        // A variable without a name cannot be asked for.
        for (uint32_t i = 0; i < variable->mAllowedValueCount; ++i)
            zoFree(variable->mAllowedValues[i]);
        // The variable is not in any list yet, so everything it gathered has to be freed here, one
        // piece at a time.
        zoFree(variable->mAllowedValues);
        zoFree(variable->mName);
        zoFree(variable->mDefaultValue);
        zoFree(variable->mMinimum);
        zoFree(variable->mMaximum);
        zoFree(variable->mStep);
        zoFree(variable);
        return;
    }
    // Linked in only once complete, at the head: the last variable described is the first one
    // found.
    variable->mNext = aService->mStateVariables;
    aService->mStateVariables = variable;
}

} // namespace

// Sets how many answers must come in before the device's fate is decided. Every service counts,
// also one whose URL turns out to be unusable, since FetchMoreSCPDs reports that as a failed
// answer.
void GenericCP_CountServices(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    int count = 0;
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext)
        ++count;
    aDevice->mSCPDsLeft = count;
}

// Parses one description into aService. A missing, oversized or malformed document sets mSCPDError
// to 2 but does not remove the device; that decision waits until all answers are in. A document of
// exactly kGenericCP_MaxDocumentSize bytes is still accepted.
void GenericCP_ProcessSCPD(const char* aBody, int aLength, UPnPService* aService)
{
    UPnPDevice* device = aService->mDevice;
    GENERICCP_CHECK_DEVICE(device);
    if (aBody == nullptr || aLength <= 0 || aLength > kGenericCP_MaxDocumentSize) {
        if (aLength > kGenericCP_MaxDocumentSize)
            zoLog(kzoLog_Warning, kGenericCP_LogModule, "SCPD too large (%d bytes) for service '%s' of '%s'\n", aLength,
                  GenericCP_Text(aService->mServiceType), GenericCP_Text(device->mFriendlyName));
        device->mSCPDError = 2;
        return;
    }
    // The parser gets a private copy, which is freed only after the node list made from it.
    char* buffer = GenericCP_CopyString(aBody, aLength);
    ILibXMLNode* nodes = ILibParseXML(buffer, 0, aLength);
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        device->mSCPDError = 2;
        ILibDestructXMLNodeList(nodes);
        zoFree(buffer);
        return;
    }
    ILibXMLNode* root = nodes;
    // Passes over top-level nodes such as a DOCTYPE, whose names begin with '!', to get to the
    // root element.
    while (root != nullptr && root->NameLength > 0 && root->Name[0] == '!')
        root = root->Peer;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(root); child != nullptr; child = child->Peer) {
        if (NameIs(child, "actionList")) {
            for (ILibXMLNode* a = ILibXMLNode_FirstChild(child); a != nullptr; a = a->Peer)
                if (NameIs(a, "action"))
                    ReadAction(aService, a);
        } else if (NameIs(child, "serviceStateTable")) {
            for (ILibXMLNode* v = ILibXMLNode_FirstChild(child); v != nullptr; v = v->Peer)
                if (NameIs(v, "stateVariable"))
                    ReadStateVariable(aService, v);
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(buffer);
}

namespace {

// Accounts for one service's answer and, on the last one, announces or removes the device. With
// three services of which the second fails, left goes 2, 1, 0 and the error stays 1, so the device
// is removed only after the third answer.
void HandleSCPDAnswer(UPnPDevice* aDevice, UPnPService* aService, int aInterrupt, packetheader* aHeader,
                      const char* aBody, int aEnd)
{
    GENERICCP_CHECK_THE_DEVICE(aDevice);
    GenericCP_CP* cp = aDevice->mCP;
    int status = aHeader != nullptr ? aHeader->StatusCode : 0;
    // A 404 counts as an answer: the service stays, without actions or variables, and the device
    // can still be announced.
    bool good = aHeader != nullptr && aInterrupt == 0 && ((status >= 200 && status <= 299) || status == 404);
    if (!good) {
        --aDevice->mSCPDsLeft;
        aDevice->mSCPDError = 1;
        zoLog(kzoLog_Error, kGenericCP_LogModule,
              "Error getting SCPD for UDN '%s' (IsInterrrupt=%d) (left=%d) (Ptr=%p) (error=%d)\n",
              GenericCP_Text(aDevice->mUDN), aInterrupt, aDevice->mSCPDsLeft, (void*)aDevice, aInterrupt);
        // The device is kept while other descriptions are outstanding, so that removal happens
        // once, with the last answer.
        if (aDevice->mSCPDsLeft == 0)
            GenericCP_RemoveDevice(cp, aDevice, 0, kGenericCP_Removal_SCPDFailed);
        return;
    }
    if (status != 404 && aEnd > 0)
        GenericCP_ProcessSCPD(aBody, aEnd, aService);
    --aDevice->mSCPDsLeft;
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Processed SCPD for UDN '%s' (IsInterrrupt=%d) (left=%d) (Ptr=%p)\n",
          GenericCP_Text(aDevice->mUDN), 0, aDevice->mSCPDsLeft, (void*)aDevice);
    if (aDevice->mSCPDsLeft != 0)
        return;
    if (aDevice->mSCPDError == 0) {
        GenericCP_AnnounceDevice(cp, aDevice);
    } else {
        zoLog(kzoLog_Error, kGenericCP_LogModule, "Error '%d' processing SCPD, destructing device '%s' (Ptr=%p)\n",
              aDevice->mSCPDError, GenericCP_Text(aDevice->mUDN), (void*)aDevice);
        GenericCP_RemoveDevice(cp, aDevice, 0, kGenericCP_Removal_SCPDFailed);
    }
}

// Declared ahead because the response handler and the fetch loop call each other.
void FetchMoreSCPDs(UPnPDevice* aDevice);

void OnSCPDResponse(ILibWebClient_StateObject /*aSender*/, int aInterrupt, packetheader* aHeader, char* aBody,
                    int* /*aBegin*/, int aEnd, int aDone, void* aDeviceArg, void* aServiceArg, int* /*aPause*/)
{
    // Calls before the last one are ignored, so each request is accounted for exactly once.
    if (aDone == 0)
        return;
    UPnPDevice* device = static_cast<UPnPDevice*>(aDeviceArg);
    // The slot is freed before FetchMoreSCPDs runs, otherwise the next read would not fit under
    // the limit.
    --device->mSCPDsInFlight;
    HandleSCPDAnswer(device, static_cast<UPnPService*>(aServiceArg), aInterrupt, aHeader, aBody, aEnd);
    FetchMoreSCPDs(device);
    // Gives back the reference taken when the request was queued. It comes last, as the calls
    // above still use the device.
    GenericCP_Release(device);
}

// Reads the SCPDs not yet asked for, at most kGenericCP_MaxSCPDReadsPerDevice
// at a time, in the client's discovery class: a description whose links lead
// nowhere holds few connections.
void FetchMoreSCPDs(UPnPDevice* aDevice)
{
    // Held while the list is walked: a failure below may end the device.
    GenericCP_AddRef(aDevice);
    while (aDevice->mSCPDNext != nullptr && aDevice->mSCPDsInFlight < kGenericCP_MaxSCPDReadsPerDevice) {
        UPnPService* service = aDevice->mSCPDNext;
        // Moved on before the request is made, so no service is asked for twice, whatever happens
        // to this one.
        aDevice->mSCPDNext = service->mNext;
        char* host = nullptr;
        char* path = nullptr;
        unsigned short port = 0;
        // One reference for this request, apart from the one for the walk; OnSCPDResponse releases
        // it, or the failure branch below.
        GenericCP_AddRef(aDevice);
        bool queued = false;
        ++aDevice->mSCPDsInFlight;
        if (ILibParseUri(service->mSCPDURL, &host, &port, &path) == 0) {
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "    SCPD: %s Port: %u Path: %s\r\n", host, (unsigned)port, path);
            packetheader* packet = GenericCP_BuildGetPacket(aDevice->mCP, host, port, path, "GET");
            queued = GenericCP_QueueDeviceRequest(aDevice, host, port, packet, &OnSCPDResponse, aDevice, service,
                                                  ILibWebClient_QOSDiscovery);
        }
        // Nothing was queued, so no handler will run: the slot, the count and the reference are
        // settled here. The status -1 makes HandleSCPDAnswer treat it as a failure, which for the
        // last service removes the device.
        if (!queued) {
            --aDevice->mSCPDsInFlight;
            zoLog(kzoLog_Warning, kGenericCP_LogModule, "Unusable SCPD URL '%s' for '%s'\n",
                  GenericCP_Text(service->mSCPDURL), GenericCP_Text(aDevice->mFriendlyName));
            HandleSCPDAnswer(aDevice, service, -1, nullptr, nullptr, 0);
            GenericCP_Release(aDevice);
        }
        zoFree(host);
        zoFree(path);
    }
    GenericCP_Release(aDevice);
}

} // namespace

// Starts the reads from the first service. mSCPDsLeft is not touched and has to be set already.
void GenericCP_FetchSCPDs(UPnPDevice* aDevice)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    aDevice->mSCPDNext = aDevice->mFirstService;
    aDevice->mSCPDsInFlight = 0;
    FetchMoreSCPDs(aDevice);
}
