/*
 * Turns the inner XML of a feature into lists that can be read by index. NewCDSFeature picks the
 * class by name, SetXMLContent stores the text and calls the virtual ParseXML, and each override
 * walks the top-level elements and keeps those with its own tag. The two kinds that hold pairs use
 * parallel arrays, filled together so that one index fits both.
 */
#include "UPnP/ControlPoint/MediaServer/CDSFeature.h"

#include <cstdlib>
#include <cstring>

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"

namespace {

// Walks the top-level start tags of aXML (not their children) and hands each
// to aVisit; nothing is visited when the content is not well formed.
template <typename Visit>
void ForEachTopLevelElement(const zoCString& aXML, Visit aVisit)
{
    if (aXML.IsEmpty())
        return;
    // The parser needs a writable buffer that outlives its nodes.
    size_t length = aXML.length();
    char* buffer = static_cast<char*>(malloc(length + 1));
    if (buffer == nullptr)
        return;
    memcpy(buffer, aXML.c_str(), length + 1);
    ILibXMLNode* list = ILibParseXML(buffer, 0, (int)length);
    // A nonzero result means that the tags do not nest properly, and then no node is visited.
    if (list != nullptr && ILibProcessXMLNodeList(list) == 0) {
        // Peer leads to the next element on the same level, which is how children are passed over.
        for (ILibXMLNode* node = list; node != nullptr; node = node->Peer) {
            if (node->StartTag)
                aVisit(node);
        }
    }
    // The nodes point into the buffer, so the list goes first and the buffer after it.
    ILibDestructXMLNodeList(list);
    free(buffer);
}

bool IsPresent(const char* aText)
{
    return aText != nullptr && aText[0] != '\0';
}

bool TextAt(zoArray_t* anArray, unsigned int anIndex, zoCString& anOut)
{
    if (anIndex >= zoArray_GetCount(anArray))
        return false;
    anOut = static_cast<const char*>(zoArray_At(anArray, anIndex));
    return true;
}

zoArray_t* NewTextArray()
{
    zoArray_t* array = zoArray_New();
    // With this function set the array owns its strings: appending hands a string over, and
    // deleting the array frees it.
    zoArray_SetFreeFunc(array, zoStringArray_FreeFunc);
    return array;
}

} // namespace

// ---- CDSFeature ----

CDSFeature* CDSFeature::NewCDSFeature(const zoCString& aName, unsigned long aVersion)
{
    if (aName == "EPG")
        return new CDSEPGFeature(aName, aVersion);
    if (aName == "TUNER")
        return new CDSTunerFeature(aName, aVersion);
    if (aName == "BOOKMARK")
        return new CDSBookmarkFeature(aName, aVersion);
    if (aName == "FFQ")
        return new CDSFFQFeature(aName, aVersion);
    if (aName == "FOREIGN_METADATA")
        return new CDSForeignMetaDataFeature(aName, aVersion);
    if (aName == "DLNA.ORG_SRS_CONTENT")
        return new CDSSRSContentFeature(aName, aVersion);
    // The comparison is exact, so an unknown name or another spelling ends here; such a feature
    // keeps its XML but reads nothing from it.
    return new CDSFeature(aName, aVersion);
}

CDSFeature::CDSFeature(const zoCString& aName, unsigned long aVersion) : mName(aName), mVersion((uint32_t)aVersion) {}

CDSFeature::~CDSFeature() = default;

void CDSFeature::SetXMLContent(const zoCString& aXML)
{
    // ParseXML takes its input from mXMLContent, so the text has to be stored first.
    mXMLContent = aXML;
    ParseXML();
}

void CDSFeature::ParseXML() {}

// ---- CDSObjectIDsFeature ----

CDSObjectIDsFeature::CDSObjectIDsFeature(const zoCString& aName, unsigned long aVersion)
    : CDSFeature(aName, aVersion), mObjectIDList('\\')
{
}

CDSObjectIDsFeature::~CDSObjectIDsFeature() = default;

void CDSObjectIDsFeature::ParseXML()
{
    ForEachTopLevelElement(mXMLContent, [this](ILibXMLNode* aNode) {
        // ILibXMLNode_Is returns 0 for a match, so this skips elements with another tag.
        if (ILibXMLNode_Is(aNode, "objectIDs") != 0)
            return;
        mObjectIDs = zoCString::FromAllocatedString(ILibXMLNode_GetString(aNode, 1, nullptr));
        // mObjectIDs keeps the text with its escapes, while the list gets it split at the commas.
        // With several such elements, mObjectIDs ends up with the text of the last.
        mObjectIDList.Set(mObjectIDs.c_str(), ',', '\\');
    });
}

// ---- CDSFFQFeature ----

CDSFFQFeature::CDSFFQFeature(const zoCString& aName, unsigned long aVersion)
    : CDSFeature(aName, aVersion), mLevels(NewTextArray()), mObjectIDs(NewTextArray())
{
}

CDSFFQFeature::~CDSFFQFeature()
{
    zoArray_Delete(mLevels);
    zoArray_Delete(mObjectIDs);
}

bool CDSFFQFeature::Fetch(unsigned int anIndex, zoCString& aLevel, zoCString& anObjectID)
{
    // One check covers both arrays, because ParseXML appends to them in pairs; it also keeps the
    // outputs unchanged on failure.
    if (anIndex >= zoArray_GetCount(mLevels))
        return false;
    TextAt(mLevels, anIndex, aLevel);
    TextAt(mObjectIDs, anIndex, anObjectID);
    return true;
}

void CDSFFQFeature::ParseXML()
{
    ForEachTopLevelElement(mXMLContent, [this](ILibXMLNode* aNode) {
        if (ILibXMLNode_Is(aNode, "objectID") != 0)
            return;
        char* level = nullptr;
        ILibXMLNode_GetStringAttribute(aNode, "level", &level);
        char* objectID = ILibXMLNode_GetString(aNode, 1, nullptr);
        // A pair is stored whole or not at all. Appending just one half would shift the later
        // entries of one array against the other. The arrays take over the strings of a stored
        // pair; those of a dropped pair are freed here.
        if (IsPresent(level) && IsPresent(objectID)) {
            zoArray_Append(mLevels, level);
            zoArray_Append(mObjectIDs, objectID);
        } else {
            zoFree(level);
            zoFree(objectID);
        }
    });
}

// ---- CDSForeignMetaDataFeature ----

CDSForeignMetaDataFeature::CDSForeignMetaDataFeature(const zoCString& aName, unsigned long aVersion)
    : CDSFeature(aName, aVersion), mIds(NewTextArray()), mProviders(NewTextArray())
{
}

CDSForeignMetaDataFeature::~CDSForeignMetaDataFeature()
{
    zoArray_Delete(mIds);
    zoArray_Delete(mProviders);
}

bool CDSForeignMetaDataFeature::GetAt(unsigned int anIndex, zoCString& anId, zoCString& aProvider)
{
    // mIds stands for both arrays here, as ids and providers are added together.
    if (anIndex >= zoArray_GetCount(mIds))
        return false;
    TextAt(mIds, anIndex, anId);
    TextAt(mProviders, anIndex, aProvider);
    return true;
}

void CDSForeignMetaDataFeature::ParseXML()
{
    ForEachTopLevelElement(mXMLContent, [this](ILibXMLNode* aNode) {
        if (ILibXMLNode_Is(aNode, "type") != 0)
            return;
        char* id = nullptr;
        char* provider = nullptr;
        ILibXMLNode_GetStringAttribute(aNode, "id", &id);
        ILibXMLNode_GetStringAttribute(aNode, "provider", &provider);
        // An element with a missing or empty attribute is dropped, so both arrays keep the same
        // length.
        if (IsPresent(id) && IsPresent(provider)) {
            zoArray_Append(mIds, id);
            zoArray_Append(mProviders, provider);
        } else {
            zoFree(id);
            zoFree(provider);
        }
    });
}
