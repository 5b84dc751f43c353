#ifndef UPNP_CONTROLPOINT_X_GROUPSERVICE_GROUPBUILDER_H
#define UPNP_CONTROLPOINT_X_GROUPSERVICE_GROUPBUILDER_H

// The object side of renderer groups, host's thread only (nothing here is
// locked):
// - UPnPGroupBuilder: an editable group description (capability, friendly
//   name, master, slaves) that the group-service module commits;
// - UPnPGroupView: one group as its member renderers describe it in the group
//   information read at their discovery, with consistency flags;
// - UPnPGroupServiceManager: for one capability, the renderers that offer it
//   and the views of their groups.
//
// The grouped UDN of a renderer within a capability is the UDN of its
// capability entry (UPnPGroupCapabilities_GetGroup); builders write grouped
// UDNs, and views compare the UDNs of group information with the renderers'
// grouped UDNs within the information's capability. Every comparison is
// exact; an absent UDN reads as "", and an empty UDN never matches a renderer.

#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPDeviceBase;
class UPnPGroupView;

class ONDEX_API UPnPGroupBuilder {
public:
    // No record: every operation answers false, 0 or "" until Clone gives one.
    UPnPGroupBuilder();
    // A new group of the capability (fresh group UDN) with that friendly name.
    UPnPGroupBuilder(const zoCString& aCapability, const zoCString& aFriendlyName);
    // A copy of the view's group information; no record when the view gives
    // none (an inconsistent or empty view, or a null view).
    explicit UPnPGroupBuilder(UPnPGroupView* aView);
    ~UPnPGroupBuilder();

    UPnPGroupBuilder(const UPnPGroupBuilder&) = delete;
    UPnPGroupBuilder& operator=(const UPnPGroupBuilder&) = delete;

    // The renderer's grouped UDN becomes the master's (with that name), and
    // its slave entry goes. False, and nothing changes, for a renderer without
    // an entry for the builder's capability.
    bool SetMaster(UPnPDeviceBase* aDevice, const zoCString& aName);
    // Clears the master's name and UDN.
    void RemoveMaster();
    // Appends a slave entry with the renderer's grouped UDN; clears the master
    // when it is that renderer. False as for SetMaster (or when the record is
    // full).
    bool AddSlave(UPnPDeviceBase* aDevice, const zoCString& aName);
    // The removal result of the record: 1 when an entry went, else 0 (also
    // for a renderer without an entry for the capability).
    int RemoveSlave(UPnPDeviceBase* aDevice);
    int RemoveSlave(const zoCString& aUDN);

    void SetGroupFriendlyName(const zoCString& aName);
    // The record's text; "" when absent.
    const char* GetGroupFriendlyName() const;
    zoCString GetCapability() const;
    unsigned int GetSlaveCount() const;
    // The slave at an index below GetSlaveCount(); false (texts emptied)
    // otherwise.
    bool FetchSlaveInfo(unsigned int anIndex, zoCString& aName, zoCString& aUDN) const;
    // The master's name and UDN ("" when absent); true when the UDN is not
    // empty.
    bool FetchMasterInfo(zoCString& aName, zoCString& aUDN) const;
    // The group document; empty without a record.
    zoCString GetXML() const;
    // A new builder with a copy of the record (none when this has none).
    UPnPGroupBuilder* Clone() const;

    const UPnPGroupInfo* GetGroupInfo() const { return mGroupInfo; }

private:
    // The renderer's grouped UDN within the builder's capability, or null.
    const char* GroupedUDN(UPnPDeviceBase* aDevice) const;

    UPnPGroupInfo* mGroupInfo;
};

class ONDEX_API UPnPGroupView {
public:
    explicit UPnPGroupView(const zoCString& aGroupUDN);
    ~UPnPGroupView();

    UPnPGroupView(const UPnPGroupView&) = delete;
    UPnPGroupView& operator=(const UPnPGroupView&) = delete;

    // State flags.
    enum {
        kState_Inconsistent = 1,      // any other flag
        kState_MasterMissing = 2,     // no member is the named master
        kState_SlaveMissing = 4,      // a named slave is not a member
        kState_MastersDiffer = 8,     // members name different masters
        kState_InfoDiffers = 16       // members describe different groups
    };

    zoCString GetGroupUDN() const { return mGroupUDN; }
    unsigned int GetDeviceCount() const;
    // The member at an index below GetDeviceCount(), else null.
    UPnPDeviceBase* GetDeviceAt(unsigned int anIndex) const;
    // Appends (no test for a device already present).
    void AddDevice(UPnPDeviceBase* aDevice);
    // Whether it was a member; removed.
    bool RemoveDevice(UPnPDeviceBase* aDevice);
    UPnPDeviceBase* GetDeviceByUDN(const zoCString& aUDN) const;

    int GetMasterState() const;
    int GetSlaveState() const;
    int GetState() const;
    // The first member's group information when the members agree (neither
    // flag 8 nor 16) and there is a member; else null.
    const UPnPGroupInfo* GetGroupInfo() const;

private:
    zoCString mGroupUDN;
    zoArray_t* mDevices;
};

// Destroys one view; null is ignored. The free function of a manager's views.
ONDEX_API void UPnPGroup_Delete(const void* aView);

class ONDEX_API UPnPGroupServiceManager {
public:
    explicit UPnPGroupServiceManager(const zoCString& aCapabilityName);
    ~UPnPGroupServiceManager();

    UPnPGroupServiceManager(const UPnPGroupServiceManager&) = delete;
    UPnPGroupServiceManager& operator=(const UPnPGroupServiceManager&) = delete;

    zoCString GetCapabilityName() const { return mCapabilityName; }
    // Takes a renderer that offers the capability and is not present yet;
    // one with group information joins the view of its group UDN (made when
    // needed).
    void AddDevice(UPnPDeviceBase* aDevice);
    // Drops the renderer and takes it out of its view; a view left empty is
    // deleted.
    void RemoveDevice(UPnPDeviceBase* aDevice);
    bool HasDevice(UPnPDeviceBase* aDevice) const;
    unsigned int GetDeviceCount() const;

    unsigned int GetGroupViewCount() const;
    // The view at an index below the count, else null.
    UPnPGroupView* GetGroupViewAt(unsigned int anIndex) const;
    UPnPGroupView* GetGroupViewByGroupUDN(const zoCString& aUDN) const;
    // The view of the record's group UDN; null for a null record.
    UPnPGroupView* GetGroupView(const UPnPGroupInfo* anInfo) const;

private:
    zoCString mCapabilityName;
    zoArray_t* mDevices;
    zoArray_t* mGroupViews;
};

#endif
