#include "platform/UPnPUtil/UPnPGroup.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoMemory.h"

namespace {

char* Copy(const char* aText)
{
    return zoStrdup(aText != nullptr ? aText : "");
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
        if (length == 0 || length > kUPnPGroup_MaxDocumentBytes)
            return;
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
    aMember->mUDN = Attribute(aNode, "udn");
    aMember->mName = Attribute(aNode, "name");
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
    std::vector<ILibXMLNode*> capabilities;
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(root); node != nullptr; node = node->Peer) {
        if (ILibXMLNode_Is(node, "Capability") == 0 && capabilities.size() < kUPnPGroup_MaxCapabilities)
            capabilities.push_back(node);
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
        std::vector<char*> udns;
        for (ILibXMLNode* node = ILibXMLNode_FirstChild(capabilities[i]); node != nullptr; node = node->Peer) {
            if (ILibXMLNode_Is(node, "UDN") == 0 && udns.size() < kUPnPGroup_MaxUDNs)
                udns.push_back(ILibXMLNode_GetString(node, 1, nullptr));
        }
        if (!udns.empty()) {
            capability->mUDNs = static_cast<char**>(zoMallocZeroed(sizeof(char*) * udns.size()));
            memcpy(capability->mUDNs, udns.data(), sizeof(char*) * udns.size());
            capability->mUDNCount = (uint32_t)udns.size();
        }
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

void UPnPGroupCapabilities_Delete(UPnPGroupCapabilities* aCapabilities)
{
    if (aCapabilities == nullptr)
        return;
    for (uint32_t i = 0; i < aCapabilities->mCount; ++i) {
        UPnPGroupCapability* capability = &aCapabilities->mCapabilities[i];
        zoFree(capability->mName);
        for (uint32_t j = 0; j < capability->mUDNCount; ++j)
            zoFree(capability->mUDNs[j]);
        zoFree(capability->mUDNs);
    }
    zoFree(aCapabilities->mCapabilities);
    zoFree(aCapabilities);
}

UPnPGroupInfo* UPnPGroupInfo_New(const char* aCapability, const char* aText)
{
    UPnPGroupInfo* record = static_cast<UPnPGroupInfo*>(zoMallocZeroed(sizeof(UPnPGroupInfo)));
    record->mCapability = Copy(aCapability);
    record->mGroupUDN = Copy("");
    record->mFriendlyName = Copy("");
    record->mMaster.mUDN = Copy("");
    record->mMaster.mName = Copy("");
    Document document(aText);
    ILibXMLNode* root = document.Root("GroupInfo");
    if (root == nullptr)
        return record;
    std::vector<ILibXMLNode*> slaves;
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(root); node != nullptr; node = node->Peer) {
        if (ILibXMLNode_Is(node, "GroupUDN") == 0) {
            record->mGroupUDN = ILibXMLNode_GetString(node, 1, record->mGroupUDN);
        } else if (ILibXMLNode_Is(node, "FriendlyName") == 0) {
            record->mFriendlyName = ILibXMLNode_GetString(node, 1, record->mFriendlyName);
        } else if (ILibXMLNode_Is(node, "Master") == 0 && !record->mfHasMaster) {
            FreeMember(&record->mMaster);
            ReadMember(node, &record->mMaster);
            record->mfHasMaster = 1;
        } else if (ILibXMLNode_Is(node, "Slave") == 0 && slaves.size() < kUPnPGroup_MaxSlaves) {
            slaves.push_back(node);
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

void UPnPGroupInfo_Delete(UPnPGroupInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    zoFree(anInfo->mCapability);
    zoFree(anInfo->mGroupUDN);
    zoFree(anInfo->mFriendlyName);
    FreeMember(&anInfo->mMaster);
    for (uint32_t i = 0; i < anInfo->mSlaveCount; ++i)
        FreeMember(&anInfo->mSlaves[i]);
    zoFree(anInfo->mSlaves);
    zoFree(anInfo);
}
