#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <strings.h>

namespace {

enum : uint16_t {
    kItem_MimeType = 0,
    kItem_Width = 1,
    kItem_Height = 2,
    kItem_Depth = 3,
    kItem_URL = 4
};

const uint32_t kCountedIcons = 8;

uint32_t ReadNumber(ILibXMLNode* aNode)
{
    uint32_t value = 0;
    if (aNode == nullptr)
        return 0;
    char* text = ILibXMLNode_GetString(aNode, 0, nullptr);
    if (zoConvert_strntouint32(text, strlen(text), &value) != 0)
        value = 0;
    zoFree(text);
    return value;
}

void AddText(zoPackedData_t* aData, uint32_t aEntry, uint16_t aTag, ILibXMLNode* aNode)
{
    char* text = aNode != nullptr ? ILibXMLNode_GetString(aNode, 0, nullptr) : zoStrdup("");
    zoPackedData_AddData(aData, aEntry, aTag, text, (uint32_t)strlen(text) + 1);
    zoFree(text);
}

void AddNumber(zoPackedData_t* aData, uint32_t aEntry, uint16_t aTag, ILibXMLNode* aNode)
{
    uint32_t value = ReadNumber(aNode);
    zoPackedData_AddData(aData, aEntry, aTag, &value, sizeof value);
}

} // namespace

zoPackedData_t* GenericCP_ProcessIconXML(ILibXMLNode* aIconList)
{
    uint32_t count = 0;
    for (ILibXMLNode* icon = ILibXMLNode_FirstChild(aIconList); icon != nullptr; icon = icon->Peer)
        if (ILibXMLNode_Is(icon, "icon") == 0)
            ++count;
    zoPackedData_t* data = zoPackedData_New(count);
    for (ILibXMLNode* icon = ILibXMLNode_FirstChild(aIconList); icon != nullptr; icon = icon->Peer) {
        if (ILibXMLNode_Is(icon, "icon") != 0)
            continue;
        ILibXMLNode* mime = nullptr;
        ILibXMLNode* width = nullptr;
        ILibXMLNode* height = nullptr;
        ILibXMLNode* depth = nullptr;
        ILibXMLNode* url = nullptr;
        for (ILibXMLNode* c = ILibXMLNode_FirstChild(icon); c != nullptr; c = c->Peer) {
            if (ILibXMLNode_Is(c, "mimetype") == 0)
                mime = c;
            else if (ILibXMLNode_Is(c, "width") == 0)
                width = c;
            else if (ILibXMLNode_Is(c, "height") == 0)
                height = c;
            else if (ILibXMLNode_Is(c, "depth") == 0)
                depth = c;
            else if (ILibXMLNode_Is(c, "url") == 0)
                url = c;
        }
        uint32_t entry = zoPackedData_AddNewEntry(data);
        AddText(data, entry, kItem_URL, url);
        AddText(data, entry, kItem_MimeType, mime);
        AddNumber(data, entry, kItem_Width, width);
        AddNumber(data, entry, kItem_Height, height);
        AddNumber(data, entry, kItem_Depth, depth);
    }
    return data;
}

void GenericCP_ProcessIconList(UPnPDevice* aDevice, ILibXMLNode* aIconList)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    zoFree(aDevice->mIconData);
    zoPackedData_t* data = GenericCP_ProcessIconXML(aIconList);
    aDevice->mIconData = zoPackedData_TakeData(data);
    zoPackedData_Free(data);
}

char* GenericCP_GetIconURL(const void* aIconData, const char* aBaseURL, uint32_t aPreferences, uint32_t* aWidth,
                           uint32_t* aHeight)
{
    if (aIconData == nullptr)
        return nullptr;
    zoPackedData_t* data = zoPackedData_NewDataDuplicate(static_cast<const char*>(aIconData));
    uint32_t count = zoPackedData_GetEntryCount(data);
    if (count > kCountedIcons)
        count = kCountedIcons;
    int best = -1;
    int bestScore = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const char* mime = zoPackedData_GetData(data, i, kItem_MimeType);
        int32_t width = (int32_t)zoPackedData_GetDataAsUInt32(data, i, kItem_Width);
        int score = 0;
        if ((aPreferences & 1) != 0)
            score = mime != nullptr && strcasecmp(mime, "image/png") == 0 ? 2 : 1;
        else if ((aPreferences & 2) != 0)
            score = mime != nullptr && strcasecmp(mime, "image/jpeg") == 0 ? 2 : 1;
        if ((aPreferences & 4) != 0)
            score += width <= 64 ? 2 : 1;
        else if ((aPreferences & 8) != 0)
            score += width <= 64 ? 1 : 2;
        if (score > bestScore) {
            bestScore = score;
            best = (int)i;
        }
    }
    const char* url = "";
    if (best >= 0) {
        const char* chosen = zoPackedData_GetData(data, (uint32_t)best, kItem_URL);
        url = chosen != nullptr ? chosen : "";
        if (aWidth != nullptr)
            *aWidth = zoPackedData_GetDataAsUInt32(data, (uint32_t)best, kItem_Width);
        if (aHeight != nullptr)
            *aHeight = zoPackedData_GetDataAsUInt32(data, (uint32_t)best, kItem_Height);
    }
    char* result = zoURI_S_Combine(GenericCP_Text(aBaseURL), url);
    zoPackedData_Free(data);
    return result;
}
