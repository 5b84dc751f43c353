#include "platform/UPnPUtil/UPnPGroup.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/ILib/ILibXML.h"
#include "platform/ILib/ILibXmlEscape.h"
#include "platform/UPnPUtil/UPnPUtil.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

const int kLogModule = 5;

char* Copy(const char* aText)
{
    return zoStrdup(aText != nullptr ? aText : "");
}

// A copy, null for a null or empty text.
char* CopyPresent(const char* aText)
{
    return aText != nullptr && aText[0] != '\0' ? zoStrdup(aText) : nullptr;
}

// An allocated text kept only when not empty.
char* KeepPresent(char* aText)
{
    if (aText != nullptr && aText[0] == '\0') {
        zoFree(aText);
        return nullptr;
    }
    return aText;
}

const char* OrEmpty(const char* aText)
{
    return aText != nullptr ? aText : "";
}

bool SameText(const char* aFirst, const char* aSecond)
{
    return strcmp(OrEmpty(aFirst), OrEmpty(aSecond)) == 0;
}

// A parsed copy of a bounded document; no nodes for anything unusable.
struct Document {
    char* mBuffer = nullptr;
    ILibXMLNode* mNodes = nullptr;

    explicit Document(const char* aText)
    {
        if (aText == nullptr)
            return;
        size_t length = strlen(aText);
        if (length == 0)
            return;
        if (length > kUPnPGroup_MaxDocumentBytes) {
            zoLog(kzoLog_Warning, kLogModule, "Group document of %lu bytes ignored (at most %lu)\n",
                  (unsigned long)length, (unsigned long)kUPnPGroup_MaxDocumentBytes);
            return;
        }
        mBuffer = zoStrdup(aText);
        if (mBuffer == nullptr)
            return;
        mNodes = ILibParseXML(mBuffer, 0, (int)length);
        if (mNodes != nullptr && ILibProcessXMLNodeList(mNodes) != 0) {
            ILibDestructXMLNodeList(mNodes);
            mNodes = nullptr;
        }
    }
    ~Document()
    {
        ILibDestructXMLNodeList(mNodes);
        zoFree(mBuffer);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The top-level element when it has this name.
    ILibXMLNode* Root(const char* aName) const
    {
        for (ILibXMLNode* node = mNodes; node != nullptr; node = node->Peer) {
            if (node->StartTag && node->Parent == nullptr)
                return ILibXMLNode_Is(node, aName) == 0 ? node : nullptr;
        }
        return nullptr;
    }
};

// The element's text with control characters as blanks, without blanks at
// either end (stable when written and read again); never null.
char* ElementText(ILibXMLNode* aNode)
{
    char* text = ILibXMLNode_GetString(aNode, 1, nullptr);
    if (text == nullptr)
        return Copy("");
    size_t begin = 0;
    size_t end = strlen(text);
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    memmove(text, text + begin, end - begin);
    text[end - begin] = '\0';
    return text;
}

// The attribute's unescaped value; "" when absent.
char* Attribute(ILibXMLNode* aNode, const char* aName)
{
    char* value = nullptr;
    if (ILibXMLNode_GetStringAttribute(aNode, aName, &value) == 0 || value == nullptr)
        return Copy("");
    return value;
}

bool IsTrue(const char* aText)
{
    return strcmp(aText, "1") == 0 || strcasecmp(aText, "true") == 0 || strcasecmp(aText, "yes") == 0;
}

void FreeMember(UPnPGroupMember* aMember)
{
    zoFree(aMember->mUDN);
    zoFree(aMember->mName);
    aMember->mUDN = nullptr;
    aMember->mName = nullptr;
}

void ReadMember(ILibXMLNode* aNode, UPnPGroupMember* aMember)
{
    aMember->mUDN = KeepPresent(Attribute(aNode, "udn"));
    aMember->mName = KeepPresent(Attribute(aNode, "name"));
}

// Child elements of a name, counted up to one past the maximum.
std::vector<ILibXMLNode*> Children(ILibXMLNode* aParent, const char* aName, size_t aMax)
{
    std::vector<ILibXMLNode*> found;
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(aParent); node != nullptr && found.size() <= aMax;
         node = node->Peer) {
        if (ILibXMLNode_Is(node, aName) == 0)
            found.push_back(node);
    }
    return found;
}

// Appends the escaped text.
void PutEscaped(std::string& anOut, const char* aText)
{
    std::vector<char> escaped((size_t)ILibXmlEscapeLength(aText) + 1);
    int length = ILibXmlEscape(escaped.data(), aText);
    anOut.append(escaped.data(), (size_t)length);
}

void PutAttribute(std::string& anOut, const char* aName, const char* aValue)
{
    if (aValue == nullptr)
        return;
    anOut += ' ';
    anOut += aName;
    anOut += "=\"";
    PutEscaped(anOut, aValue);
    anOut += '"';
}

void PutElement(std::string& anOut, const char* aName, const char* aValue)
{
    if (aValue == nullptr)
        return;
    anOut += '<';
    anOut += aName;
    anOut += '>';
    PutEscaped(anOut, aValue);
    anOut += "</";
    anOut += aName;
    anOut += '>';
}

void PutMember(std::string& anOut, const char* anElement, const char* aUDN, const char* aName)
{
    anOut += '<';
    anOut += anElement;
    PutAttribute(anOut, "udn", aUDN);
    PutAttribute(anOut, "name", aName);
    anOut += "/>";
}

// Each slave UDN of the first record is among the second's.
bool SlavesWithin(const UPnPGroupInfo* aFirst, const UPnPGroupInfo* aSecond)
{
    for (uint32_t i = 0; i < aFirst->mSlaveCount; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < aSecond->mSlaveCount && !found; ++j)
            found = SameText(aFirst->mSlaves[i].mUDN, aSecond->mSlaves[j].mUDN);
        if (!found)
            return false;
    }
    return true;
}

UPnPGroupInfo* NewRecord(const char* aCapability)
{
    UPnPGroupInfo* record = static_cast<UPnPGroupInfo*>(zoMallocZeroed(sizeof(UPnPGroupInfo)));
    record->mCapability = CopyPresent(aCapability);
    return record;
}

} // namespace

UPnPGroupCapabilities* UPnPGroupCapabilities_New(const char* aText)
{
    UPnPGroupCapabilities* record =
        static_cast<UPnPGroupCapabilities*>(zoMallocZeroed(sizeof(UPnPGroupCapabilities)));
    Document document(aText);
    ILibXMLNode* root = document.Root("GroupCapabilities");
    if (root == nullptr)
        return record;
    std::vector<ILibXMLNode*> capabilities = Children(root, "Capability", kUPnPGroup_MaxCapabilities);
    if (capabilities.size() > kUPnPGroup_MaxCapabilities) {
        zoLog(kzoLog_Warning, kLogModule, "Group capabilities ignored: more than %lu capabilities\n",
              (unsigned long)kUPnPGroup_MaxCapabilities);
        return record;
    }
    if (capabilities.empty())
        return record;
    record->mCapabilities =
        static_cast<UPnPGroupCapability*>(zoMallocZeroed(sizeof(UPnPGroupCapability) * capabilities.size()));
    record->mCount = (uint32_t)capabilities.size();
    for (size_t i = 0; i < capabilities.size(); ++i) {
        UPnPGroupCapability* capability = &record->mCapabilities[i];
        capability->mName = Attribute(capabilities[i], "name");
        char* active = Attribute(capabilities[i], "active");
        capability->mfActive = IsTrue(active) ? 1 : 0;
        zoFree(active);
        std::vector<ILibXMLNode*> udns = Children(capabilities[i], "UDN", 1);
        capability->mUDN = udns.empty() ? Copy("") : ElementText(udns[0]);
    }
    return record;
}

const UPnPGroupCapability* UPnPGroupCapabilities_GetActive(const UPnPGroupCapabilities* aCapabilities)
{
    if (aCapabilities == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < aCapabilities->mCount; ++i) {
        if (aCapabilities->mCapabilities[i].mfActive)
            return &aCapabilities->mCapabilities[i];
    }
    return nullptr;
}

const UPnPGroupCapability* UPnPGroupCapabilities_GetGroup(const UPnPGroupCapabilities* aCapabilities,
                                                          const char* aName)
{
    if (aCapabilities == nullptr || aName == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < aCapabilities->mCount; ++i) {
        if (strcmp(aCapabilities->mCapabilities[i].mName, aName) == 0)
            return &aCapabilities->mCapabilities[i];
    }
    return nullptr;
}

int UPnPGroupCapabilities_Has(const UPnPGroupCapabilities* aCapabilities, const char* aName)
{
    return UPnPGroupCapabilities_GetGroup(aCapabilities, aName) != nullptr ? 1 : 0;
}

void UPnPGroupCapabilities_Delete(UPnPGroupCapabilities* aCapabilities)
{
    if (aCapabilities == nullptr)
        return;
    for (uint32_t i = 0; i < aCapabilities->mCount; ++i) {
        zoFree(aCapabilities->mCapabilities[i].mName);
        zoFree(aCapabilities->mCapabilities[i].mUDN);
    }
    zoFree(aCapabilities->mCapabilities);
    zoFree(aCapabilities);
}

UPnPGroupInfo* UPnPGroupInfo_New(const char* aCapability, const char* aText)
{
    UPnPGroupInfo* record = NewRecord(aCapability);
    Document document(aText);
    ILibXMLNode* root = document.Root("GroupInfo");
    if (root == nullptr)
        return record;
    std::vector<ILibXMLNode*> slaves = Children(root, "Slave", kUPnPGroup_MaxSlaves);
    if (slaves.size() > kUPnPGroup_MaxSlaves) {
        zoLog(kzoLog_Warning, kLogModule, "Group information ignored: more than %lu slaves\n",
              (unsigned long)kUPnPGroup_MaxSlaves);
        return record;
    }
    if (record->mCapability == nullptr)
        record->mCapability = KeepPresent(Attribute(root, "capability"));
    bool master = false;
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(root); node != nullptr; node = node->Peer) {
        if (ILibXMLNode_Is(node, "GroupUDN") == 0 && record->mGroupUDN == nullptr) {
            record->mGroupUDN = KeepPresent(ElementText(node));
        } else if (ILibXMLNode_Is(node, "FriendlyName") == 0 && record->mFriendlyName == nullptr) {
            record->mFriendlyName = KeepPresent(ElementText(node));
        } else if (ILibXMLNode_Is(node, "Master") == 0 && !master) {
            master = true;
            record->mMasterUDN = KeepPresent(Attribute(node, "udn"));
            record->mMasterName = KeepPresent(Attribute(node, "name"));
        }
    }
    if (!slaves.empty()) {
        record->mSlaves = static_cast<UPnPGroupMember*>(zoMallocZeroed(sizeof(UPnPGroupMember) * slaves.size()));
        record->mSlaveCount = (uint32_t)slaves.size();
        for (size_t i = 0; i < slaves.size(); ++i)
            ReadMember(slaves[i], &record->mSlaves[i]);
    }
    return record;
}

UPnPGroupInfo* UPnPGroupInfo_NewEx(const char* aCapability)
{
    UPnPGroupInfo* record = NewRecord(aCapability);
    record->mGroupUDN = UPnPUtil_BuildUUID();
    return record;
}

UPnPGroupInfo* UPnPGroupInfo_Duplicate(const UPnPGroupInfo* anInfo)
{
    if (anInfo == nullptr)
        return nullptr;
    UPnPGroupInfo* copy = static_cast<UPnPGroupInfo*>(zoMallocZeroed(sizeof(UPnPGroupInfo)));
    copy->mCapability = zoStrdup(anInfo->mCapability);
    copy->mFriendlyName = zoStrdup(anInfo->mFriendlyName);
    copy->mGroupUDN = zoStrdup(anInfo->mGroupUDN);
    copy->mMasterName = zoStrdup(anInfo->mMasterName);
    copy->mMasterUDN = zoStrdup(anInfo->mMasterUDN);
    if (anInfo->mSlaveCount > 0) {
        copy->mSlaves = static_cast<UPnPGroupMember*>(zoMallocZeroed(sizeof(UPnPGroupMember) * anInfo->mSlaveCount));
        copy->mSlaveCount = anInfo->mSlaveCount;
        for (uint32_t i = 0; i < anInfo->mSlaveCount; ++i) {
            copy->mSlaves[i].mUDN = zoStrdup(anInfo->mSlaves[i].mUDN);
            copy->mSlaves[i].mName = zoStrdup(anInfo->mSlaves[i].mName);
        }
    }
    return copy;
}

void UPnPGroupInfo_Delete(UPnPGroupInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    zoFree(anInfo->mCapability);
    zoFree(anInfo->mFriendlyName);
    zoFree(anInfo->mGroupUDN);
    zoFree(anInfo->mMasterName);
    zoFree(anInfo->mMasterUDN);
    for (uint32_t i = 0; i < anInfo->mSlaveCount; ++i)
        FreeMember(&anInfo->mSlaves[i]);
    zoFree(anInfo->mSlaves);
    zoFree(anInfo);
}

char* UPnPGroupInfo_GetXML(const UPnPGroupInfo* anInfo)
{
    if (anInfo == nullptr)
        return nullptr;
    std::string xml = "<GroupInfo";
    PutAttribute(xml, "capability", anInfo->mCapability);
    xml += '>';
    PutElement(xml, "GroupUDN", anInfo->mGroupUDN);
    PutElement(xml, "FriendlyName", anInfo->mFriendlyName);
    if (anInfo->mMasterUDN != nullptr || anInfo->mMasterName != nullptr)
        PutMember(xml, "Master", anInfo->mMasterUDN, anInfo->mMasterName);
    for (uint32_t i = 0; i < anInfo->mSlaveCount; ++i)
        PutMember(xml, "Slave", anInfo->mSlaves[i].mUDN, anInfo->mSlaves[i].mName);
    xml += "</GroupInfo>";
    return zoStrdup(xml.c_str());
}

int UPnPGroupInfo_AddSlave(UPnPGroupInfo* anInfo, const char* aUDN, const char* aName)
{
    if (anInfo == nullptr || anInfo->mSlaveCount >= kUPnPGroup_MaxSlaves)
        return 0;
    anInfo->mSlaves = static_cast<UPnPGroupMember*>(
        zoRealloc(anInfo->mSlaves, sizeof(UPnPGroupMember) * (anInfo->mSlaveCount + 1)));
    UPnPGroupMember* member = &anInfo->mSlaves[anInfo->mSlaveCount++];
    member->mUDN = zoStrdup(aUDN);
    member->mName = zoStrdup(aName);
    return 1;
}

int UPnPGroupInfo_RemoveSlave(UPnPGroupInfo* anInfo, const char* aUDN)
{
    if (anInfo == nullptr)
        return 0;
    for (uint32_t i = 0; i < anInfo->mSlaveCount; ++i) {
        if (!SameText(anInfo->mSlaves[i].mUDN, aUDN))
            continue;
        FreeMember(&anInfo->mSlaves[i]);
        memmove(&anInfo->mSlaves[i], &anInfo->mSlaves[i + 1],
                sizeof(UPnPGroupMember) * (anInfo->mSlaveCount - i - 1));
        --anInfo->mSlaveCount;
        if (anInfo->mSlaveCount == 0) {
            zoFree(anInfo->mSlaves);
            anInfo->mSlaves = nullptr;
        }
        return 1;
    }
    return 0;
}

uint32_t UPnPGroupInfo_GetSlaveCount(const UPnPGroupInfo* anInfo)
{
    return anInfo != nullptr ? anInfo->mSlaveCount : 0;
}

const UPnPGroupMember* UPnPGroupInfo_GetSlaveAt(const UPnPGroupInfo* anInfo, uint32_t anIndex)
{
    if (anInfo == nullptr || anIndex >= anInfo->mSlaveCount)
        return nullptr;
    return &anInfo->mSlaves[anIndex];
}

int UPnPGroupInfo_SameAs(const UPnPGroupInfo* aFirst, const UPnPGroupInfo* aSecond)
{
    if (aFirst == nullptr || aSecond == nullptr)
        return 0;
    bool same = SameText(aFirst->mCapability, aSecond->mCapability) &&
                SameText(aFirst->mGroupUDN, aSecond->mGroupUDN) &&
                SameText(aFirst->mMasterUDN, aSecond->mMasterUDN) && SlavesWithin(aFirst, aSecond) &&
                SlavesWithin(aSecond, aFirst);
    return same ? 1 : 0;
}
