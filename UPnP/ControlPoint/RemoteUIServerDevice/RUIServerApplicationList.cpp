/*
 * Parses a UI listing in one pass from the top down: the list constructor walks the ui elements,
 * and each record's constructor reads its own child elements and builds the records below it. A
 * constructor reports failure through mValid, and the parent then deletes the record instead of
 * appending it. One RUIServerListingBounds is passed down the whole tree, so an overrun at any
 * depth leads to a single warning at the end. Each array gets its free function before the first
 * append, so deleting the list releases the tree below it.
 */
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {

enum { kRUIServer_LogModule = 95 };

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

// Servers that print a missing value as C's "(null)": such a whole text is
// empty.
zoCString WithoutNullMarker(const zoCString& aText)
{
    // Blanks are skipped only for the comparison; other texts come back with their blanks. So "
    // (null) " gives an empty string, while " TV " stays as it is and "(null) x" is kept because 8
    // characters are left, not 6.
    const char* begin = aText.c_str();
    const char* end = begin + aText.length();
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return (size_t)(end - begin) == 6 && memcmp(begin, "(null)", 6) == 0 ? zoCString() : aText;
}

// The element's text with control characters turned into blanks; empty when
// absent or "(null)".
zoCString ReadText(ILibXMLNode* aNode)
{
    return WithoutNullMarker(zoCString::FromAllocatedString(ILibXMLNode_GetString(aNode, 1, nullptr)));
}

// The attribute's unescaped value; empty when absent.
zoCString ReadAttribute(ILibXMLNode* aNode, const char* aName, bool* aPresent = nullptr)
{
    // A missing attribute and an empty one both read as an empty string; aPresent is the way to
    // tell them apart.
    char* value = nullptr;
    const bool present = ILibXMLNode_GetStringAttribute(aNode, aName, &value) != 0;
    if (aPresent != nullptr)
        *aPresent = present;
    return zoCString::FromAllocatedString(present ? value : nullptr);
}

// The raw bytes between the element's tags, blanks trimmed at both ends.
zoCString ReadInnerXMLTrimmed(ILibXMLNode* aNode)
{
    char* inner = nullptr;
    // inner points into the parsed text and is not freed here. Trimming only moves the pointer and
    // the length: two blanks, "<a/>" and a newline start with length 7, drop to 5 at the front and
    // to 4 at the end.
    int length = ILibReadInnerXML(aNode, &inner);
    while (length > 0 && IsBlank(inner[0])) {
        ++inner;
        --length;
    }
    while (length > 0 && IsBlank(inner[length - 1]))
        --length;
    return length > 0 ? WithoutNullMarker(zoCString(inner, (unsigned)length)) : zoCString();
}

bool HasControlCharacter(const char* aText)
{
    // Read as unsigned char because bytes from 0x80 up, as in UTF-8 text, are negative where char
    // is signed and would then count as below 0x20.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(aText); *c != 0; ++c)
        if (*c < 0x20 || *c == 0x7F)
            return true;
    return false;
}

// A URI record for a uri text that parses with a scheme and holds no control
// character; null otherwise.
zoURI* NewURI(const char* aText)
{
    if (aText == nullptr || aText[0] == 0 || HasControlCharacter(aText))
        return nullptr;
    zoURI* uri = zoURI_NewFromStr(aText);
    // A text that parses but has no scheme, such as a relative path, is rejected too, and its
    // record must be released here.
    const char* scheme = uri != nullptr ? zoURI_GetScheme(uri) : nullptr;
    if (scheme == nullptr || scheme[0] == 0) {
        zoURI_Delete(uri);
        return nullptr;
    }
    return uri;
}

// Counts one more element of a bounded kind: false once the bound is passed.
bool Admit(unsigned* aCount, unsigned aBound, RUIServerListingBounds* aBounds)
{
    // Tested before counting: with a bound of 64 the 64th element is admitted and the 65th is not.
    // Elements that later prove invalid have used up a place as well. Without aBounds the limit
    // still holds, but the overrun is not recorded.
    if (*aCount >= aBound) {
        if (aBounds != nullptr)
            aBounds->mfExceeded = true;
        return false;
    }
    ++*aCount;
    return true;
}

} // namespace

void RUIServerApplication_Free(void* anApplication)
{
    // The array hands back a void pointer; the cast restores the type so that the destructor runs
    // and frees what the record owns.
    delete static_cast<RUIServerApplication*>(anApplication);
}

void RUIServerApplicationProtocolInfo_Free(void* aProtocol)
{
    delete static_cast<RUIServerApplicationProtocolInfo*>(aProtocol);
}

void RUIServerApplicationProtocolInfo_FreeURI(void* aURI)
{
    // URI records come from zoURI_NewFromStr, so they go back through zoURI_Delete and not through
    // delete.
    zoURI_Delete(static_cast<zoURI*>(aURI));
}

void RUIServerApplicationProfileInfo_Free(void* aProfile)
{
    delete static_cast<RUIServerApplicationProfileInfo*>(aProfile);
}

void RUIServerApplicationAVProfileInfo_Free(void* anAVProfile)
{
    delete static_cast<RUIServerApplicationAVProfileInfo*>(anAVProfile);
}

// ---- AV profile ----

RUIServerApplicationAVProfileInfo::RUIServerApplicationAVProfileInfo(ILibXMLNode* anElement, int aKind)
    : mKind(aKind), mName(ReadAttribute(anElement, "name")), mType(ReadAttribute(anElement, "type"))
{
}

// ---- Profile list ----

RUIServerApplicationProfileInfo::RUIServerApplicationProfileInfo(ILibXMLNode* aFirstNode,
                                                                 RUIServerListingBounds* aBounds)
    : mAVProfiles(zoArray_New()), mValid(false)
{
    zoArray_SetFreeFunc(mAVProfiles, RUIServerApplicationAVProfileInfo_Free);
    unsigned avProfiles = 0;
    zoCString name;
    // The ui_profile may stand before or after the AV profiles, so the name is judged only after
    // the loop. The last ui_profile decides: a second one without a name attribute empties the
    // name and makes the list invalid.
    for (ILibXMLNode* node = aFirstNode; node != nullptr; node = node->Peer) {
        // ILibXMLNode_Is gives 0 for a match, as strcmp does.
        if (ILibXMLNode_Is(node, "ui_profile") == 0) {
            name = ReadAttribute(node, "name");
        } else if (ILibXMLNode_Is(node, "video_profile") == 0 || ILibXMLNode_Is(node, "audio_profile") == 0) {
            // Skips the element instead of ending the loop, because a ui_profile may still follow.
            if (!Admit(&avProfiles, kRUIServerListing_MaxAVProfiles, aBounds))
                continue;
            const int kind = ILibXMLNode_Is(node, "video_profile") == 0 ? RUIServerApplicationAVProfileInfo::kKind_Video
                                                                          : RUIServerApplicationAVProfileInfo::kKind_Audio;
            zoArray_Append(mAVProfiles, new RUIServerApplicationAVProfileInfo(node, kind));
        }
    }
    mName = name;
    mValid = !mName.IsEmpty();
}

RUIServerApplicationProfileInfo::~RUIServerApplicationProfileInfo()
{
    zoArray_Delete(mAVProfiles);
}

// ---- Protocol ----

bool RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(ILibXMLNode* aNode)
{
    if (aNode == nullptr || !aNode->StartTag || ILibXMLNode_Is(aNode, "relatedData") != 0)
        return false;
    bool present = false;
    const zoCString xmlns = ReadAttribute(aNode, "xmlns", &present);
    return present && xmlns == kRUIServerListing_CEHTMLNamespace;
}

RUIServerApplicationProtocolInfo::RUIServerApplicationProtocolInfo(ILibXMLNode* aProtocolElement,
                                                                   RUIServerListingBounds* aBounds)
    : mURIs(zoArray_New()), mProfiles(zoArray_New()), mValid(false)
{
    zoArray_SetFreeFunc(mURIs, RUIServerApplicationProtocolInfo_FreeURI);
    zoArray_SetFreeFunc(mProfiles, RUIServerApplicationProfileInfo_Free);
    bool present = false;
    mShortName = ReadAttribute(aProtocolElement, "shortName", &present);
    // Without a shortName the children are not read. Both arrays exist by now, so the destructor
    // can delete them after an early return.
    if (!present)
        return;
    mValid = !mShortName.IsEmpty();
    if (!mValid)
        return;
    // Both counters live outside the loop, so the bound on profile lists covers all protocolInfo
    // elements of the protocol together.
    unsigned uris = 0;
    unsigned profileLists = 0;
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(aProtocolElement); node != nullptr; node = node->Peer) {
        if (ILibXMLNode_Is(node, "uri") == 0) {
            if (!Admit(&uris, kRUIServerListing_MaxURIs, aBounds))
                continue;
            // Read without blanking control characters: a URI holding any is dropped.
            char* text = ILibXMLNode_GetString(node, 0, nullptr);
            // A uri that does not make a usable record is left out; the protocol stays valid even
            // with no URI at all.
            zoURI* uri = NewURI(text);
            zoFree(text);
            if (uri != nullptr)
                zoArray_Append(mURIs, uri);
        } else if (ILibXMLNode_Is(node, "protocolInfo") == 0) {
            // Only the first child decides. If it is not the CE-HTML element, the whole content is
            // kept as text, and a later protocolInfo of that sort replaces the text of an earlier
            // one.
            ILibXMLNode* related = ILibXMLNode_FirstChild(node);
            if (!ProtocolInfoIsCEHTML(related)) {
                mProtocolInfo = ReadInnerXMLTrimmed(node);
                continue;
            }
            for (ILibXMLNode* list = ILibXMLNode_FirstChild(related); list != nullptr; list = list->Peer) {
                if (ILibXMLNode_Is(list, "profilelist") != 0)
                    continue;
                // Leaves only the inner loop; the uri elements after this protocolInfo are still
                // read.
                if (!Admit(&profileLists, kRUIServerListing_MaxProfileLists, aBounds))
                    break;
                auto* profile = new RUIServerApplicationProfileInfo(ILibXMLNode_FirstChild(list), aBounds);
                if (profile->mValid)
                    zoArray_Append(mProfiles, profile);
                else
                    delete profile;
            }
        }
    }
}

RUIServerApplicationProtocolInfo::~RUIServerApplicationProtocolInfo()
{
    zoArray_Delete(mProfiles);
    zoArray_Delete(mURIs);
}

RUIServerApplicationProfileInfo* RUIServerApplicationProtocolInfo::GetRUIServerApplicationProfileInfo(
    const char* aName) const
{
    const uint32_t count = zoArray_GetCount(mProfiles);
    for (uint32_t i = 0; i < count; ++i) {
        auto* profile = static_cast<RUIServerApplicationProfileInfo*>(zoArray_At(mProfiles, i));
        if (profile->mName.Compare(aName) == 0)
            return profile;
    }
    return nullptr;
}

// ---- Application ----

RUIServerApplication::RUIServerApplication(ILibXMLNode* aFirstNode, const char* aBaseURL,
                                           RUIServerListingBounds* aBounds)
    : mFork(false),
      mLifetime(0xFFFFFFFFul),
      mProtocols(zoArray_New()),
      mBaseURL(aBaseURL),
      mIcons(nullptr),
      mValid(true)
{
    zoArray_SetFreeFunc(mProtocols, RUIServerApplicationProtocolInfo_Free);
    unsigned protocols = 0;
    // Children may come in any order. When uiID, name or description is repeated the last one
    // wins, even if it reads as empty.
    for (ILibXMLNode* node = aFirstNode; node != nullptr && mValid; node = node->Peer) {
        if (ILibXMLNode_Is(node, "uiID") == 0) {
            mUIID = ReadText(node);
        } else if (ILibXMLNode_Is(node, "name") == 0) {
            mName = ReadText(node);
        } else if (ILibXMLNode_Is(node, "description") == 0) {
            mDescription = ReadText(node);
        } else if (ILibXMLNode_Is(node, "iconList") == 0) {
            // A repeated iconList replaces the earlier records, which must be freed first.
            zoPackedData_Free(mIcons);
            mIcons = GenericCP_ProcessIconXML(node);
        } else if (ILibXMLNode_Is(node, "fork") == 0) {
            // A value that does not read keeps the default.
            int value = 0;
            if (ILibXMLNode_GetBool(node, &value) == 0)
                mFork = value != 0;
        } else if (ILibXMLNode_Is(node, "lifetime") == 0) {
            char* text = ILibXMLNode_GetString(node, 1, nullptr);
            // "-1" is matched as text before the unsigned conversion and stands for no lifetime.
            // "3600" gives 3600, and a text that does not convert leaves the value reached so far.
            if (strcmp(text, "-1") == 0) {
                mLifetime = 0xFFFFFFFFul;
            } else {
                uint32_t lifetime = 0;
                if (zoConvert_strtouint32(text, &lifetime) == 0)
                    mLifetime = lifetime;
            }
            zoFree(text);
        } else if (ILibXMLNode_Is(node, "protocol") == 0) {
            // Elements past the bound are skipped, not the rest of the ui: a uiID or name after
            // the 65th protocol still counts.
            if (!Admit(&protocols, kRUIServerListing_MaxProtocols, aBounds))
                continue;
            auto* protocol = new RUIServerApplicationProtocolInfo(node, aBounds);
            if (protocol->mValid)
                zoArray_Append(mProtocols, protocol);
            else
                delete protocol;
        }
    }
    // A ui needs an ID, a name and at least one protocol that was itself valid; a ui whose
    // protocols all lack a shortName is dropped.
    if (mValid)
        mValid = !mUIID.IsEmpty() && !mName.IsEmpty() && zoArray_GetCount(mProtocols) > 0;
}

RUIServerApplication::~RUIServerApplication()
{
    zoArray_Delete(mProtocols);
    zoPackedData_Free(mIcons);
}

RUIServerApplicationProtocolInfo* RUIServerApplication::GetRUIServerApplicationProtocolInfo(
    const char* aShortName) const
{
    const uint32_t count = zoArray_GetCount(mProtocols);
    for (uint32_t i = 0; i < count; ++i) {
        auto* protocol = static_cast<RUIServerApplicationProtocolInfo*>(zoArray_At(mProtocols, i));
        if (protocol->mShortName.Compare(aShortName) == 0)
            return protocol;
    }
    return nullptr;
}

zoCString RUIServerApplication::GetIconURL(unsigned long aPreference, unsigned long* aWidth,
                                           unsigned long* aHeight) const
{
    // This return leaves aWidth and aHeight unwritten, so a caller should set them beforehand or
    // check the URL first.
    if (zoPackedData_GetEntryCount(mIcons) == 0)
        return zoCString();
    // Taking the data strips it from its record, so a duplicate is used and mIcons stays whole for
    // the next call. The flat buffer outlives the freed copy and has its own zoFree below.
    zoPackedData_t* copy = zoPackedData_Duplicate(mIcons);
    char* flat = zoPackedData_TakeData(copy);
    zoPackedData_Free(copy);
    uint32_t width = 0;
    uint32_t height = 0;
    zoCString url = zoCString::FromAllocatedString(
        GenericCP_GetIconURL(flat, mBaseURL.c_str(), (uint32_t)aPreference, &width, &height));
    zoFree(flat);
    if (aWidth != nullptr)
        *aWidth = width;
    if (aHeight != nullptr)
        *aHeight = height;
    return url;
}

// ---- List ----

RUIServerApplicationList::RUIServerApplicationList(const char* aUIListing, const char* aBaseURL)
    : mApplications(zoArray_New())
{
    zoArray_SetFreeFunc(mApplications, RUIServerApplication_Free);
    // A null listing counts as empty. The upper limit is the largest int, since the parser takes
    // the length as an int.
    const size_t length = aUIListing != nullptr ? strlen(aUIListing) : 0;
    if (length == 0 || length > 0x7FFFFFFFu)
        return;
    // The parser's nodes point into this copy, which outlives them.
    char* bytes = static_cast<char*>(zoMalloc(length));
    // Copied without a terminating zero; the parser is given the length instead.
    memcpy(bytes, aUIListing, length);
    ILibXMLNode* list = ILibParseXML(bytes, 0, (int)length);
    RUIServerListingBounds bounds;
    // The node list must pass ILibProcessXMLNodeList before any child is visited, and the root
    // must be a uilist. If a check fails, the application array stays empty.
    if (list != nullptr && ILibProcessXMLNodeList(list) == 0 && ILibXMLNode_Is(list, "uilist") == 0) {
        unsigned applications = 0;
        // The walk ends at the first child that is not a ui: for ui, ui, other, ui only the first
        // two are read.
        for (ILibXMLNode* ui = ILibXMLNode_FirstChild(list); ui != nullptr && ILibXMLNode_Is(ui, "ui") == 0;
             ui = ui->Peer) {
            if (!Admit(&applications, kRUIServerListing_MaxApplications, &bounds))
                break;
            auto* application = new RUIServerApplication(ILibXMLNode_FirstChild(ui), aBaseURL, &bounds);
            if (application->mValid)
                zoArray_Append(mApplications, application);
            else
                delete application;
        }
    }
    // Runs on the failure paths too, and before the bytes are freed, because the nodes point into
    // them.
    ILibDestructXMLNodeList(list);
    zoFree(bytes);
    if (bounds.mfExceeded)
        zoLog(kzoLog_Warning, kRUIServer_LogModule,
              "UI listing holds more than its bounds allow (%u uis, %u protocols, %u URIs, %u profile lists, "
              "%u AV profiles): the rest is ignored\n",
              (unsigned)kRUIServerListing_MaxApplications, (unsigned)kRUIServerListing_MaxProtocols,
              (unsigned)kRUIServerListing_MaxURIs, (unsigned)kRUIServerListing_MaxProfileLists,
              (unsigned)kRUIServerListing_MaxAVProfiles);
}

RUIServerApplicationList::~RUIServerApplicationList()
{
    // Sets off the whole chain: applications free their protocols and icons, protocols their URIs
    // and profiles, and profiles their AV records.
    zoArray_Delete(mApplications);
}
