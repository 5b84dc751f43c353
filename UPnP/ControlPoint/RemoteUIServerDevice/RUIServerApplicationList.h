#ifndef UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVERAPPLICATIONLIST_H
#define UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVERAPPLICATIONLIST_H

// The UI listing of a remote-UI server (the answer to GetCompatibleUIs) read
// into plain records: applications, their protocols, and for protocols with
// CE-HTML server capabilities their UI profiles with video and audio
// profiles. Records that are not valid are dropped while parsing; no XML node
// survives the list's constructor.
//
// The listing is read within fixed bounds (kRUIServerListing_*): what lies
// beyond them is ignored, with one warning record per listing.

#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

struct ILibXMLNode;
struct zoPackedData;
struct zoURI;

enum : unsigned {
    kRUIServerListing_MaxApplications = 256,
    kRUIServerListing_MaxProtocols = 64,      // per ui
    kRUIServerListing_MaxURIs = 64,           // per protocol
    kRUIServerListing_MaxProfileLists = 64,   // per protocol
    kRUIServerListing_MaxAVProfiles = 64      // per profile list
};

// Namespace of the CE-HTML related data inside a protocolInfo.
#define kRUIServerListing_CEHTMLNamespace "urn:schemas-ce-org:ce-html-server-caps-1-0"

// Counts what a listing held beyond its bounds while it is read.
struct RUIServerListingBounds {
    bool mfExceeded = false;
};

// One video_profile (kind 2) or audio_profile (kind 1) of a profile list.
class ONDEX_API RUIServerApplicationAVProfileInfo {
public:
    enum { kKind_Audio = 1, kKind_Video = 2 };

    RUIServerApplicationAVProfileInfo(ILibXMLNode* anElement, int aKind);

    int mKind;
    zoCString mName;
    zoCString mType;
};

// One profilelist: its ui_profile name and its AV profiles in document order.
class ONDEX_API RUIServerApplicationProfileInfo {
public:
    // aFirstNode: the first child element of the profilelist (null when it
    // has none).
    explicit RUIServerApplicationProfileInfo(ILibXMLNode* aFirstNode, RUIServerListingBounds* aBounds = nullptr);
    ~RUIServerApplicationProfileInfo();
    RUIServerApplicationProfileInfo(const RUIServerApplicationProfileInfo&) = delete;
    RUIServerApplicationProfileInfo& operator=(const RUIServerApplicationProfileInfo&) = delete;

    zoCString mName;
    zoArray_t* mAVProfiles; // RUIServerApplicationAVProfileInfo*, owned
    bool mValid;
};

// One protocol of a ui: its shortName, URIs and either CE-HTML profiles or
// the protocolInfo content as written.
class ONDEX_API RUIServerApplicationProtocolInfo {
public:
    explicit RUIServerApplicationProtocolInfo(ILibXMLNode* aProtocolElement, RUIServerListingBounds* aBounds = nullptr);
    ~RUIServerApplicationProtocolInfo();
    RUIServerApplicationProtocolInfo(const RUIServerApplicationProtocolInfo&) = delete;
    RUIServerApplicationProtocolInfo& operator=(const RUIServerApplicationProtocolInfo&) = delete;

    // True for a "relatedData" element whose "xmlns" is exactly the CE-HTML
    // server-capabilities namespace.
    static bool ProtocolInfoIsCEHTML(ILibXMLNode* aNode);
    // The first profile of that name, or null.
    RUIServerApplicationProfileInfo* GetRUIServerApplicationProfileInfo(const char* aName) const;

    zoCString mShortName;
    zoCString mProtocolInfo;
    zoArray_t* mURIs;       // zoURI*, owned
    zoArray_t* mProfiles;   // RUIServerApplicationProfileInfo*, owned
    bool mValid;
};

// One ui element.
class ONDEX_API RUIServerApplication {
public:
    // aFirstNode: the first child element of the ui (null when it has none).
    RUIServerApplication(ILibXMLNode* aFirstNode, const char* aBaseURL, RUIServerListingBounds* aBounds = nullptr);
    ~RUIServerApplication();
    RUIServerApplication(const RUIServerApplication&) = delete;
    RUIServerApplication& operator=(const RUIServerApplication&) = delete;

    // The first protocol in document order with that shortName, or null.
    RUIServerApplicationProtocolInfo* GetRUIServerApplicationProtocolInfo(const char* aShortName) const;
    // The URL of the icon that best meets the preference flags (see
    // GenericCP_GetIconURL), combined with the base URL; its size goes to the
    // outs when given. Empty when the ui has no icon.
    zoCString GetIconURL(unsigned long aPreference, unsigned long* aWidth, unsigned long* aHeight) const;

    // Texts: a whole text of "(null)" reads as empty.
    zoCString mUIID;
    zoCString mName;
    zoCString mDescription;
    bool mFork;              // false unless a fork reads as a boolean
    unsigned long mLifetime; // 0xFFFFFFFF: no lifetime ("-1", none given or not a number)
    zoArray_t* mProtocols;   // RUIServerApplicationProtocolInfo*, owned
    zoCString mBaseURL;
    zoPackedData* mIcons;    // records of the last iconList, owned; null when none
    bool mValid;
};

// The valid applications of one listing, in document order.
class ONDEX_API RUIServerApplicationList {
public:
    // aBaseURL: the server's location URL, against which icon URLs resolve.
    RUIServerApplicationList(const char* aUIListing, const char* aBaseURL);
    ~RUIServerApplicationList();
    RUIServerApplicationList(const RUIServerApplicationList&) = delete;
    RUIServerApplicationList& operator=(const RUIServerApplicationList&) = delete;

    zoArray_t* mApplications; // RUIServerApplication*, owned
};

// Free functions of the owning arrays.
ONDEX_API void RUIServerApplication_Free(void* anApplication);
ONDEX_API void RUIServerApplicationProtocolInfo_Free(void* aProtocol);
ONDEX_API void RUIServerApplicationProtocolInfo_FreeURI(void* aURI);
ONDEX_API void RUIServerApplicationProfileInfo_Free(void* aProfile);
ONDEX_API void RUIServerApplicationAVProfileInfo_Free(void* anAVProfile);

#endif
