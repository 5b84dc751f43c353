#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoSemaphore.h"

#include <cstring>

void GenericCP_LockControlPoint(GenericCP_CP* aCP)
{
    zoSemaphore_Wait(static_cast<zoSemaphore*>(aCP->mLock));
}

void GenericCP_UnlockControlPoint(GenericCP_CP* aCP)
{
    zoSemaphore_Post(static_cast<zoSemaphore*>(aCP->mLock));
}

void GenericCP_DumpDeviceList(GenericCP_CP* aCP)
{
    if (aCP == nullptr || zoLog_GetLevel() < 5 || !zoLog_WillLog(4, kGenericCP_LogModule))
        return;
    ILibHashTree* table = static_cast<ILibHashTree*>(aCP->mDeviceTable);
    if (table != nullptr) {
        ILibHashTree_Lock(table);
        int count = ILibHashTree_GetCount(table);
        zoLog(4, kGenericCP_LogModule, "Total entries for control point: %d:\n", count);
        ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(table);
        bool first = true;
        while (ILibHashTree_MoveNext(e) == 0) {
            char* key = nullptr;
            int keyLength = 0;
            void* value = nullptr;
            ILibHashTree_GetValue(e, &key, &keyLength, &value);
            if (first)
                zoLog(4, kGenericCP_LogModule, "Current entries for control point: %p:\n", (void*)aCP);
            first = false;
            char shown[100];
            int length = keyLength < 99 ? keyLength : 99;
            memcpy(shown, key, (size_t)length);
            shown[length] = '\0';
            const int32_t* tag = static_cast<const int32_t*>(value);
            if (tag != nullptr && *tag == kGenericCP_Tag_Device) {
                UPnPDevice* theDevice = static_cast<UPnPDevice*>(value);
                GENERICCP_CHECK_THE_DEVICE(theDevice);
                zoLog(4, kGenericCP_LogModule, "  |-- Device '%s' (rc=%d) '%s' '%s' (Ptr=%p)\n",
                      GenericCP_Text(theDevice->mFriendlyName), theDevice->mReferenceCount,
                      GenericCP_Text(theDevice->mUDN), GenericCP_Text(theDevice->mLocationURL), value);
            } else if (tag != nullptr) {
                zoLog(4, kGenericCP_LogModule, "  |-- Starting with UDN=%s (Ptr=%p)\n", shown, value);
            } else if (strncmp(shown, "http://", 7) == 0) {
                zoLog(4, kGenericCP_LogModule, "  |-- Device at URL=%s\n", shown);
            } else {
                zoLog(4, kGenericCP_LogModule, "  |-- In progress with UDN=%s\n", shown);
            }
        }
        ILibHashTree_DestroyEnumerator(e);
        if (count > 0)
            zoLog(4, kGenericCP_LogModule, "  |---- %d entries remaining\n", count);
        else
            zoLog(4, kGenericCP_LogModule, "No devices for control point: %p:\n", (void*)aCP);
        ILibHashTree_UnLock(table);
    }
    ILibHashTree* probing = static_cast<ILibHashTree*>(aCP->mProbingTable);
    if (probing != nullptr) {
        ILibHashTree_Lock(probing);
        ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(probing);
        while (ILibHashTree_MoveNext(e) == 0) {
            void* value = nullptr;
            ILibHashTree_GetValue(e, nullptr, nullptr, &value);
            GenericCP_ProbingState* state = static_cast<GenericCP_ProbingState*>(value);
            if (state == nullptr)
                continue;
            zoLog(4, kGenericCP_LogModule, "  |-- Duplicate location: UDN=%s\n", GenericCP_Text(state->mUDN));
            for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(state->mLocations); n != nullptr;
                 n = ILibLinkedList_GetNextNode(n)) {
                GenericCP_Location* location = static_cast<GenericCP_Location*>(ILibLinkedList_GetDataFromNode(n));
                zoLog(4, kGenericCP_LogModule, "      |-- Location=%s Retries=%u Timeout=%u\n",
                      GenericCP_Text(location->mURL), location->mRetries, location->mTimeout);
            }
        }
        ILibHashTree_DestroyEnumerator(e);
        ILibHashTree_UnLock(probing);
    }
}
