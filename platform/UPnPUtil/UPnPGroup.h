#ifndef UPNPUTIL_UPNPGROUP_H
#define UPNPUTIL_UPNPGROUP_H

// Renderer-group records, parsed from the documents of the vendor group
// service.
//
// Group capabilities (the GetGroupCapabilities answer):
//   <GroupCapabilities>
//     <Capability name="N" active="1"><UDN>grouped UDN</UDN>...</Capability>
//     ...
//   </GroupCapabilities>
// Group information (the GetGroupInfo answer for one capability):
//   <GroupInfo capability="N">
//     <GroupUDN>..</GroupUDN><FriendlyName>..</FriendlyName>
//     <Master udn=".." name=".."/><Slave udn=".." name=".."/>...
//   </GroupInfo>
// Unknown elements and attributes are ignored. A document longer than
// kUPnPGroup_MaxDocumentBytes is not read; entries beyond the maxima below
// are dropped. "active" is true for "1", "true" or "yes".

#include <cstdint>

#include "platform/zoLog/zoExport.h"

enum {
    kUPnPGroup_MaxDocumentBytes = 65536,
    kUPnPGroup_MaxCapabilities = 32,
    kUPnPGroup_MaxUDNs = 64,      // per capability
    kUPnPGroup_MaxSlaves = 64
};

// Texts are owned, never null ("" when absent).
struct UPnPGroupCapability {
    char* mName;
    int32_t mfActive;
    uint32_t mUDNCount;
    char** mUDNs;
};

struct UPnPGroupCapabilities {
    uint32_t mCount;
    UPnPGroupCapability* mCapabilities;
};

struct UPnPGroupMember {
    char* mUDN;
    char* mName;
};

struct UPnPGroupInfo {
    char* mCapability;     // the capability asked for ("" when none given)
    char* mGroupUDN;
    char* mFriendlyName;
    int32_t mfHasMaster;
    UPnPGroupMember mMaster;
    uint32_t mSlaveCount;
    UPnPGroupMember* mSlaves;
};

// Never null: a null, empty, oversized or unparsable text gives an empty
// record.
ONDEX_API UPnPGroupCapabilities* UPnPGroupCapabilities_New(const char* aText);
// The first capability marked active, or null (also for a null record).
ONDEX_API const UPnPGroupCapability* UPnPGroupCapabilities_GetActive(const UPnPGroupCapabilities* aCapabilities);
// Null is ignored.
ONDEX_API void UPnPGroupCapabilities_Delete(UPnPGroupCapabilities* aCapabilities);

// Never null, as above. aCapability (may be null) is kept as the record's
// capability name; a document naming another capability still parses.
ONDEX_API UPnPGroupInfo* UPnPGroupInfo_New(const char* aCapability, const char* aText);
ONDEX_API void UPnPGroupInfo_Delete(UPnPGroupInfo* anInfo);

#endif
