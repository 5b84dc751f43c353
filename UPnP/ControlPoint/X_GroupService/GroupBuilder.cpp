/*
 * Edits group descriptions, and sorts discovered renderers into views that judge whether the
 * members of a group agree. A manager files each renderer under the group UDN of its information;
 * a view compares what its members say and hands out a common record only when they agree; a
 * builder copies that record, or starts a new one, and edits the copy. Builders own their record
 * and a manager owns its views, while the renderers are only pointed to and must be removed before
 * they are destroyed.
 */
#include "UPnP/ControlPoint/X_GroupService/GroupBuilder.h"

#include <cstring>

#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zoLog/zoMemory.h"

namespace {

const char* OrEmpty(const char* aText)
{
    // The fallback is a literal, so the result must not be freed or written to.
    return aText != nullptr ? aText : "";
}

// Equal and not empty: an empty UDN never matches a renderer.
bool SameUDN(const char* aFirst, const char* aSecond)
{
    // The test of the first text is enough: if the second is empty, strcmp already finds a
    // difference.
    const char* first = OrEmpty(aFirst);
    return first[0] != '\0' && strcmp(first, OrEmpty(aSecond)) == 0;
}

void ReplaceText(char** aField, const char* aText)
{
    // The old text goes before the new one is copied, so aText must not point into the field being
    // replaced.
    zoFree(*aField);
    *aField = zoStrdup(aText);
}

// The device's grouped UDN within the capability of a group document; null
// when the device does not offer it.
const char* GroupedUDNOf(UPnPDeviceBase* aDevice, const UPnPGroupInfo* anInfo)
{
    if (aDevice == nullptr || anInfo == nullptr)
        return nullptr;
    // The capability comes from the group document, not from the device's active one, so one
    // renderer can have a different UDN for each capability.
    const UPnPGroupCapability* entry =
        UPnPGroupCapabilities_GetGroup(aDevice->GetGroupCapabilities(), OrEmpty(anInfo->mCapability));
    return entry != nullptr ? entry->mUDN : nullptr;
}

void sGroupViewFree(void* aView)
{
    // Adapts UPnPGroup_Delete, which takes a const pointer, to the signature the array expects of
    // its free function.
    UPnPGroup_Delete(aView);
}

} // namespace

// ---- UPnPGroupBuilder ----

UPnPGroupBuilder::UPnPGroupBuilder() : mGroupInfo(nullptr) {}

UPnPGroupBuilder::UPnPGroupBuilder(const zoCString& aCapability, const zoCString& aFriendlyName)
    : mGroupInfo(UPnPGroupInfo_NewEx(aCapability.c_str()))
{
    ReplaceText(&mGroupInfo->mFriendlyName, aFriendlyName.c_str());
}

// The record is duplicated because the view's belongs to a member renderer; edits here leave that
// renderer's information alone.
UPnPGroupBuilder::UPnPGroupBuilder(UPnPGroupView* aView)
    : mGroupInfo(aView != nullptr ? UPnPGroupInfo_Duplicate(aView->GetGroupInfo()) : nullptr)
{
}

UPnPGroupBuilder::~UPnPGroupBuilder()
{
    UPnPGroupInfo_Delete(mGroupInfo);
}

const char* UPnPGroupBuilder::GroupedUDN(UPnPDeviceBase* aDevice) const
{
    // Null also stands for a builder without a record, so callers that get a UDN may use
    // mGroupInfo without testing it again.
    if (mGroupInfo == nullptr || aDevice == nullptr)
        return nullptr;
    const UPnPGroupCapability* entry =
        UPnPGroupCapabilities_GetGroup(aDevice->GetGroupCapabilities(), OrEmpty(mGroupInfo->mCapability));
    return entry != nullptr ? entry->mUDN : nullptr;
}

bool UPnPGroupBuilder::SetMaster(UPnPDeviceBase* aDevice, const zoCString& aName)
{
    const char* udn = GroupedUDN(aDevice);
    if (udn == nullptr)
        return false;
    // The UDN belongs to the device's capability entry, not to this record, so it stays valid
    // while the record's fields are replaced.
    ReplaceText(&mGroupInfo->mMasterUDN, udn);
    ReplaceText(&mGroupInfo->mMasterName, aName.c_str());
    // Keeps a renderer from being master and slave at once; AddSlave does the same in the other
    // direction.
    UPnPGroupInfo_RemoveSlave(mGroupInfo, mGroupInfo->mMasterUDN);
    return true;
}

void UPnPGroupBuilder::RemoveMaster()
{
    if (mGroupInfo == nullptr)
        return;
    zoFree(mGroupInfo->mMasterName);
    zoFree(mGroupInfo->mMasterUDN);
    // The fields must be null after the free, since ReplaceText frees whatever they hold the next
    // time a master is set.
    mGroupInfo->mMasterName = nullptr;
    mGroupInfo->mMasterUDN = nullptr;
}

bool UPnPGroupBuilder::AddSlave(UPnPDeviceBase* aDevice, const zoCString& aName)
{
    const char* udn = GroupedUDN(aDevice);
    // The slave is added before the master is looked at, so a refused addition leaves the master
    // in place.
    if (udn == nullptr || UPnPGroupInfo_AddSlave(mGroupInfo, udn, aName.c_str()) == 0)
        return false;
    if (mGroupInfo->mMasterUDN != nullptr && strcmp(mGroupInfo->mMasterUDN, udn) == 0)
        RemoveMaster();
    return true;
}

int UPnPGroupBuilder::RemoveSlave(UPnPDeviceBase* aDevice)
{
    const char* udn = GroupedUDN(aDevice);
    // Zero covers a missing record, a null device and a renderer without the capability, all of
    // which give a null UDN.
    return udn != nullptr ? UPnPGroupInfo_RemoveSlave(mGroupInfo, udn) : 0;
}

int UPnPGroupBuilder::RemoveSlave(const zoCString& aUDN)
{
    return UPnPGroupInfo_RemoveSlave(mGroupInfo, aUDN.c_str());
}

void UPnPGroupBuilder::SetGroupFriendlyName(const zoCString& aName)
{
    if (mGroupInfo != nullptr)
        ReplaceText(&mGroupInfo->mFriendlyName, aName.c_str());
}

const char* UPnPGroupBuilder::GetGroupFriendlyName() const
{
    // The pointer leads into the record: it is valid until the friendly name is replaced or the
    // builder is destroyed.
    return mGroupInfo != nullptr ? OrEmpty(mGroupInfo->mFriendlyName) : "";
}

zoCString UPnPGroupBuilder::GetCapability() const
{
    return zoCString(mGroupInfo != nullptr ? OrEmpty(mGroupInfo->mCapability) : "");
}

unsigned int UPnPGroupBuilder::GetSlaveCount() const
{
    return (unsigned int)UPnPGroupInfo_GetSlaveCount(mGroupInfo);
}

bool UPnPGroupBuilder::FetchSlaveInfo(unsigned int anIndex, zoCString& aName, zoCString& aUDN) const
{
    const UPnPGroupMember* slave = UPnPGroupInfo_GetSlaveAt(mGroupInfo, (uint32_t)anIndex);
    // Both outputs are written in either case, so a caller's old texts never survive a failed
    // fetch.
    aName = slave != nullptr ? OrEmpty(slave->mName) : "";
    aUDN = slave != nullptr ? OrEmpty(slave->mUDN) : "";
    return slave != nullptr;
}

bool UPnPGroupBuilder::FetchMasterInfo(zoCString& aName, zoCString& aUDN) const
{
    aName = mGroupInfo != nullptr ? OrEmpty(mGroupInfo->mMasterName) : "";
    aUDN = mGroupInfo != nullptr ? OrEmpty(mGroupInfo->mMasterUDN) : "";
    // Only the UDN decides: a record with a master name but no UDN gives false, with aName still
    // filled.
    return !aUDN.IsEmpty();
}

zoCString UPnPGroupBuilder::GetXML() const
{
    if (mGroupInfo == nullptr)
        return zoCString();
    return zoCString::FromAllocatedString(UPnPGroupInfo_GetXML(mGroupInfo));
}

UPnPGroupBuilder* UPnPGroupBuilder::Clone() const
{
    // The caller owns the clone and must delete it; later edits to either builder don't show in
    // the other.
    UPnPGroupBuilder* clone = new UPnPGroupBuilder();
    clone->mGroupInfo = UPnPGroupInfo_Duplicate(mGroupInfo);
    return clone;
}

// ---- UPnPGroupView ----

UPnPGroupView::UPnPGroupView(const zoCString& aGroupUDN) : mGroupUDN(aGroupUDN), mDevices(zoArray_New()) {}

UPnPGroupView::~UPnPGroupView()
{
    // Frees the list only. No free function is set on it, so the member renderers live on.
    zoArray_Delete(mDevices);
}

unsigned int UPnPGroupView::GetDeviceCount() const
{
    return (unsigned int)zoArray_GetCount(mDevices);
}

UPnPDeviceBase* UPnPGroupView::GetDeviceAt(unsigned int anIndex) const
{
    return static_cast<UPnPDeviceBase*>(zoArray_At(mDevices, (uint32_t)anIndex));
}

void UPnPGroupView::AddDevice(UPnPDeviceBase* aDevice)
{
    zoArray_Append(mDevices, aDevice);
}

bool UPnPGroupView::RemoveDevice(UPnPDeviceBase* aDevice)
{
    return zoArray_Remove(mDevices, aDevice);
}

UPnPDeviceBase* UPnPGroupView::GetDeviceByUDN(const zoCString& aUDN) const
{
    for (unsigned int i = 0; i < GetDeviceCount(); ++i) {
        UPnPDeviceBase* device = GetDeviceAt(i);
        // Compares the device's own UDN, not its grouped UDN within the capability.
        if (device != nullptr && device->mUDN == aUDN)
            return device;
    }
    return nullptr;
}

int UPnPGroupView::GetMasterState() const
{
    const unsigned int count = GetDeviceCount();
    for (unsigned int i = 0; i < count; ++i) {
        // Members are used without a null test, here and in GetSlaveState; the manager's AddDevice
        // turns null away before it reaches a view.
        const UPnPGroupInfo* first = GetDeviceAt(i)->GetGroupInfo();
        for (unsigned int j = i + 1; j < count; ++j) {
            const UPnPGroupInfo* second = GetDeviceAt(j)->GetGroupInfo();
            // A member without group information counts as naming an empty master, so it agrees
            // with one whose record has no master and differs from one that names one.
            const char* a = first != nullptr ? first->mMasterUDN : nullptr;
            const char* b = second != nullptr ? second->mMasterUDN : nullptr;
            if (strcmp(OrEmpty(a), OrEmpty(b)) != 0)
                return kState_MastersDiffer;
        }
    }
    // Must come before the first member is read below; with no members the loops above have done
    // nothing.
    if (count == 0)
        return kState_MasterMissing;
    // All members name the same master here, so the first one's record speaks for the group. An
    // empty master matches nobody and ends as missing.
    const UPnPGroupInfo* info = GetDeviceAt(0)->GetGroupInfo();
    const char* master = info != nullptr ? info->mMasterUDN : nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        if (SameUDN(master, GroupedUDNOf(GetDeviceAt(i), info)))
            return 0;
    }
    return kState_MasterMissing;
}

int UPnPGroupView::GetSlaveState() const
{
    const unsigned int count = GetDeviceCount();
    // An empty view raises no slave flag; GetMasterState already reports it as missing its master.
    if (count == 0)
        return 0;
    const UPnPGroupInfo* first = GetDeviceAt(0)->GetGroupInfo();
    // Returns before any slave is counted, because the count relies on the first record alone and
    // means something only when the others equal it.
    for (unsigned int i = 1; i < count; ++i) {
        if (!UPnPGroupInfo_SameAs(first, GetDeviceAt(i)->GetGroupInfo()))
            return kState_InfoDiffers;
    }
    const uint32_t slaves = UPnPGroupInfo_GetSlaveCount(first);
    // Counts pairs of named slave and member. With two slaves named and only one of them a member,
    // matches is 1 against 2, which gives kState_SlaveMissing.
    uint32_t matches = 0;
    for (uint32_t s = 0; s < slaves; ++s) {
        const char* udn = UPnPGroupInfo_GetSlaveAt(first, s)->mUDN;
        for (unsigned int i = 0; i < count; ++i)
            matches += SameUDN(udn, GroupedUDNOf(GetDeviceAt(i), first)) ? 1 : 0;
    }
    return matches != slaves ? kState_SlaveMissing : 0;
}

int UPnPGroupView::GetState() const
{
    // A missing master and a missing slave give 2 | 4 = 6, and 7 with the inconsistent bit.
    int state = GetMasterState() | GetSlaveState();
    return state != 0 ? (state | kState_Inconsistent) : 0;
}

const UPnPGroupInfo* UPnPGroupView::GetGroupInfo() const
{
    // Missing members don't withhold the record: state 7 has neither bit 8 nor 16, so the group
    // can still be copied and edited.
    if (GetDeviceCount() == 0 || (GetState() & (kState_MastersDiffer | kState_InfoDiffers)) != 0)
        return nullptr;
    return GetDeviceAt(0)->GetGroupInfo();
}

void UPnPGroup_Delete(const void* aView)
{
    delete static_cast<const UPnPGroupView*>(aView);
}

// ---- UPnPGroupServiceManager ----

UPnPGroupServiceManager::UPnPGroupServiceManager(const zoCString& aCapabilityName)
    : mCapabilityName(aCapabilityName), mDevices(zoArray_New()), mGroupViews(zoArray_New())
{
    // The views are owned by this array, unlike the renderers in mDevices, which gets no free
    // function.
    zoArray_SetFreeFunc(mGroupViews, &sGroupViewFree);
}

UPnPGroupServiceManager::~UPnPGroupServiceManager()
{
    zoArray_Delete(mDevices);
    zoArray_Delete(mGroupViews);
}

void UPnPGroupServiceManager::AddDevice(UPnPDeviceBase* aDevice)
{
    // The HasDevice test matters beyond mDevices: a view appends without looking for duplicates,
    // and RemoveDevice takes the renderer out of one view only.
    if (aDevice == nullptr || !UPnPGroupCapabilities_Has(aDevice->GetGroupCapabilities(), mCapabilityName.c_str()) ||
        HasDevice(aDevice))
        return;
    zoArray_Append(mDevices, aDevice);
    const UPnPGroupInfo* info = aDevice->GetGroupInfo();
    // A renderer without group information is still counted as offering the capability; it just
    // belongs to no view.
    if (info == nullptr)
        return;
    UPnPGroupView* view = GetGroupView(info);
    if (view == nullptr) {
        view = new UPnPGroupView(zoCString(OrEmpty(info->mGroupUDN)));
        zoArray_Append(mGroupViews, view);
    }
    view->AddDevice(aDevice);
}

void UPnPGroupServiceManager::RemoveDevice(UPnPDeviceBase* aDevice)
{
    zoArray_Remove(mDevices, aDevice);
    // Searches by membership rather than by group UDN, so the renderer is found even if its group
    // information has changed since it was added.
    for (unsigned int i = 0; i < GetGroupViewCount(); ++i) {
        UPnPGroupView* view = GetGroupViewAt(i);
        if (!view->RemoveDevice(aDevice))
            continue;
        if (view->GetDeviceCount() == 0)
            zoArray_RemoveAt(mGroupViews, (uint32_t)i);
        // The view may be gone and the indexes shifted by now, so the loop must not go on. A
        // renderer joins at most one view, so none is missed.
        return;
    }
}

bool UPnPGroupServiceManager::HasDevice(UPnPDeviceBase* aDevice) const
{
    return zoArray_IndexOf(mDevices, aDevice) >= 0;
}

unsigned int UPnPGroupServiceManager::GetDeviceCount() const
{
    return (unsigned int)zoArray_GetCount(mDevices);
}

unsigned int UPnPGroupServiceManager::GetGroupViewCount() const
{
    return (unsigned int)zoArray_GetCount(mGroupViews);
}

UPnPGroupView* UPnPGroupServiceManager::GetGroupViewAt(unsigned int anIndex) const
{
    return static_cast<UPnPGroupView*>(zoArray_At(mGroupViews, (uint32_t)anIndex));
}

UPnPGroupView* UPnPGroupServiceManager::GetGroupViewByGroupUDN(const zoCString& aUDN) const
{
    for (unsigned int i = 0; i < GetGroupViewCount(); ++i) {
        UPnPGroupView* view = GetGroupViewAt(i);
        if (view->GetGroupUDN() == aUDN)
            return view;
    }
    return nullptr;
}

UPnPGroupView* UPnPGroupServiceManager::GetGroupView(const UPnPGroupInfo* anInfo) const
{
    if (anInfo == nullptr)
        return nullptr;
    // An absent group UDN is looked up as "", the same key AddDevice gives a new view, so
    // renderers without one share a single view.
    return GetGroupViewByGroupUDN(zoCString(OrEmpty(anInfo->mGroupUDN)));
}
