#ifndef UPNPUTIL_UPNPGROUP_H
#define UPNPUTIL_UPNPGROUP_H

// Renderer-group records, parsed from and written as the documents of the
// vendor group service.
//
// Group capabilities (the GetGroupCapabilities answer):
//   <GroupCapabilities>
//     <Capability name="N" active="1"><UDN>grouped UDN</UDN></Capability>
//     ...
//   </GroupCapabilities>
// Group information (the GetGroupInfo answer for one capability, and what
// SetGroupInfo sends):
//   <GroupInfo capability="N">
//     <GroupUDN>..</GroupUDN><FriendlyName>..</FriendlyName>
//     <Master udn=".." name=".."/><Slave udn=".." name=".."/>...
//   </GroupInfo>
// Unknown elements and attributes are ignored; of repeated UDN, GroupUDN,
// FriendlyName and Master elements the first counts. A document longer than
// kUPnPGroup_MaxDocumentBytes, or with more capabilities or slaves than the
// maxima below, is not read: it gives an empty record and a warning. "active"
// is true for "1", "true" or "yes".

#include <cstdint>

#include "platform/zoLog/zoExport.h"

enum {
    kUPnPGroup_MaxDocumentBytes = 65536,
    kUPnPGroup_MaxCapabilities = 32,
    kUPnPGroup_MaxSlaves = 64
};

// One capability (a kind of renderer group). Texts owned, never null (""
// when absent); mUDN is the renderer's UDN within groups of this kind.
struct UPnPGroupCapability {
    char* mName;
    int32_t mfActive;
    char* mUDN;
};

struct UPnPGroupCapabilities {
    uint32_t mCount;
    UPnPGroupCapability* mCapabilities;
};

// Texts owned, null when absent.
struct UPnPGroupMember {
    char* mUDN;
    char* mName;
};

// One group as a renderer describes it. Every text is a zoMalloc'd copy
// owned by the record, null when absent; callers that edit a field free the
// text they replace.
struct UPnPGroupInfo {
    char* mCapability;
    char* mFriendlyName;
    char* mGroupUDN;
    char* mMasterName;
    char* mMasterUDN;
    uint32_t mSlaveCount;
    UPnPGroupMember* mSlaves;
};

// Never null: a null, empty, oversized or unparsable text gives an empty
// record.
ONDEX_API UPnPGroupCapabilities* UPnPGroupCapabilities_New(const char* aText);
// The first capability marked active, or null (also for a null record).
ONDEX_API const UPnPGroupCapability* UPnPGroupCapabilities_GetActive(const UPnPGroupCapabilities* aCapabilities);
// The first capability of that exact name, or null (also for null arguments).
ONDEX_API const UPnPGroupCapability* UPnPGroupCapabilities_GetGroup(const UPnPGroupCapabilities* aCapabilities,
                                                                    const char* aName);
// 1 when GetGroup finds the capability, else 0.
ONDEX_API int UPnPGroupCapabilities_Has(const UPnPGroupCapabilities* aCapabilities, const char* aName);
// Null is ignored.
ONDEX_API void UPnPGroupCapabilities_Delete(UPnPGroupCapabilities* aCapabilities);

// Never null, as above. The record's capability is aCapability when it is
// neither null nor empty, else the document's "capability" attribute; a
// document naming another capability still parses.
ONDEX_API UPnPGroupInfo* UPnPGroupInfo_New(const char* aCapability, const char* aText);
// A new group of that capability: a fresh group UDN (a random UUID), no
// friendly name, no master, no slave.
ONDEX_API UPnPGroupInfo* UPnPGroupInfo_NewEx(const char* aCapability);
// An independent copy; null for null.
ONDEX_API UPnPGroupInfo* UPnPGroupInfo_Duplicate(const UPnPGroupInfo* anInfo);
// Null is ignored.
ONDEX_API void UPnPGroupInfo_Delete(UPnPGroupInfo* anInfo);
// The group document as a new zoMalloc'd text (null for a null record).
// Every text is XML-escaped; absent fields are left out.
ONDEX_API char* UPnPGroupInfo_GetXML(const UPnPGroupInfo* anInfo);

// Appends a slave entry (copies of the texts, either may be null); 1, or 0
// when the record is null or holds kUPnPGroup_MaxSlaves entries already.
ONDEX_API int UPnPGroupInfo_AddSlave(UPnPGroupInfo* anInfo, const char* aUDN, const char* aName);
// Removes the first slave entry of that UDN (null and "" both stand for an
// absent UDN); 1 when an entry went, else 0.
ONDEX_API int UPnPGroupInfo_RemoveSlave(UPnPGroupInfo* anInfo, const char* aUDN);
// 0 for a null record.
ONDEX_API uint32_t UPnPGroupInfo_GetSlaveCount(const UPnPGroupInfo* anInfo);
// The entry at the index, null past the end; valid until the record changes.
ONDEX_API const UPnPGroupMember* UPnPGroupInfo_GetSlaveAt(const UPnPGroupInfo* anInfo, uint32_t anIndex);
// 1 when both describe the same group: the same capability, group UDN, master
// UDN and set of slave UDNs (an absent text compares as ""); names are not
// compared. 0 when either record is null.
ONDEX_API int UPnPGroupInfo_SameAs(const UPnPGroupInfo* aFirst, const UPnPGroupInfo* aSecond);

#endif
