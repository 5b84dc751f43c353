#include "UPnP/Utilities/UPnPHook.h"

#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/ILib/ILibWebLink.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

const char* const kSourcePath = "UPnP/Utilities/UPnPHook";
const int kLogModule = 1;

bool UserAgentHas(const char* aUserAgent, const char* aText)
{
    return ILibUserAgentHas(aUserAgent, aText) != 0;
}

void CheckFeature(int aFeatureID)
{
    zoAssertText((aFeatureID >= 0) && (aFeatureID < kUPnPHookFeature_Count),
                 "(aFeatureID >= 0) && (aFeatureID < kUPnPHookFeature_Count)", kSourcePath, __LINE__);
}

void CheckProperty(int aPropertyID)
{
    zoAssertText((aPropertyID >= 0) && (aPropertyID < kUPnPHookProperty_Count),
                 "(aPropertyID >= 0) && (aPropertyID < kUPnPHookProperty_Count)", kSourcePath, __LINE__);
}

bool PropertyCounts(UPnPHook* aHook, int aPropertyID)
{
    const char* text = aHook->mProperties[aPropertyID];
    return text != nullptr && *text != '\0';
}

char* NewText(const std::string& aText)
{
    char* text = static_cast<char*>(zoMalloc(aText.size() + 1));
    memcpy(text, aText.data(), aText.size());
    text[aText.size()] = '\0';
    return text;
}

// Object-ID mapping of Windows-Media clients.
const char* MappedObjectID(const char* aObjectID)
{
    static const struct {
        const char* mFrom;
        const char* mTo;
    } kMap[] = {{"F", "-playlist"},         {"10", "-playlist"},      {"11", "-playlist"},
                {"13", "-playlist"},        {"15", "-videofolder"},   {"16", "-picturefolder"},
                {"7", "-musicalbum"},       {"6", "-musicartist"},    {"4", "-musicall"},
                {"5", "-musicgenre"},       {"1", "-musicartist"}};
    if (aObjectID == nullptr)
        return nullptr;
    for (const auto& entry : kMap)
        if (strcmp(aObjectID, entry.mFrom) == 0)
            return entry.mTo;
    return nullptr;
}

// Copies the template, putting at the i-th "%@" slot the i-th kept text.
// aKept[i] is null for a dropped part. The buffer is sized from the slots.
std::string FillTemplate(const char* aTemplate, size_t aTemplateLength, const std::string* const* aKept,
                         int aCount)
{
    std::string out;
    out.reserve(aTemplateLength);
    int slot = 0;
    for (size_t i = 0; i < aTemplateLength; ++i) {
        if (aTemplate[i] == '%' && i + 1 < aTemplateLength && aTemplate[i + 1] == '@') {
            zoAssertText(slot < aCount, "theOptionalIndex < theOptionalCount", kSourcePath, __LINE__);
            if (aKept[slot] != nullptr)
                out += *aKept[slot];
            ++slot;
            ++i;
            continue;
        }
        out += aTemplate[i];
    }
    return out;
}

int CountParts(const char** aParts)
{
    int count = 0;
    if (aParts != nullptr)
        while (aParts[count] != nullptr)
            ++count;
    return count;
}

std::string PartText(const char** aParts, const int* aPartLengths, int aIndex)
{
    const char* text = aParts[aIndex];
    size_t length = strlen(text);
    if (aPartLengths != nullptr && aPartLengths[aIndex] >= 0 && static_cast<size_t>(aPartLengths[aIndex]) < length)
        length = static_cast<size_t>(aPartLengths[aIndex]);
    return std::string(text, length);
}

bool NameHas(const char** aPartNames, int aIndex, const char* aTag)
{
    return aPartNames != nullptr && aPartNames[aIndex] != nullptr && strstr(aPartNames[aIndex], aTag) != nullptr;
}

} // namespace

UPnPHook* UPnPHook_New()
{
    UPnPHook* hook = static_cast<UPnPHook*>(zoMallocZeroed(sizeof(UPnPHook)));
    hook->mProperties[kUPnPHookProperty_ProductText] = zoStrdup("Zolt/1.1, UPnP/1.0");
    return hook;
}

UPnPHook* UPnPHook_New_WithParent(UPnPHook* aParent)
{
    UPnPHook* hook = static_cast<UPnPHook*>(zoMallocZeroed(sizeof(UPnPHook)));
    hook->mParent = aParent;
    return hook;
}

void UPnPHook_Delete(UPnPHook* aUPnPHook)
{
    if (aUPnPHook == nullptr)
        return;
    UPnPHook_Delete(aUPnPHook->mParent);
    for (char*& text : aUPnPHook->mProperties)
        zoFree(text);
    zoFree(aUPnPHook);
}

void UPnPHook_SetProperty(UPnPHook* aUPnPHook, int aPropertyID, const char* aText)
{
    CheckProperty(aPropertyID);
    zoFree(aUPnPHook->mProperties[aPropertyID]);
    aUPnPHook->mProperties[aPropertyID] = zoStrdup(aText);
}

const char* UPnPHook_GetProperty(UPnPHook* aUPnPHook, int aPropertyID)
{
    CheckProperty(aPropertyID);
    return aUPnPHook->mProperties[aPropertyID];
}

void UPnPHook_SetSupportFeature(UPnPHook* aUPnPHook, int aFeatureID, int aValue)
{
    CheckFeature(aFeatureID);
    aUPnPHook->mFeatures[aFeatureID] = aValue;
}

int UPnPHook_SupportFeature(UPnPHook* aUPnPHook, int aFeatureID)
{
    zoAssertText(aUPnPHook != nullptr, "aUPnPHook != NULL", kSourcePath, __LINE__);
    CheckFeature(aFeatureID);
    if (aUPnPHook->mParent != nullptr && UPnPHook_SupportFeature(aUPnPHook->mParent, aFeatureID) != 0)
        return 1;
    return aUPnPHook->mFeatures[aFeatureID];
}

bool UPnPHook_IsXbox(const char* aUserAgent)
{
    return UserAgentHas(aUserAgent, "Xbox/");
}

bool UPnPHook_IsWindowsMediaClient(const char* aUserAgent)
{
    if (UPnPHook_IsXbox(aUserAgent))
        return true;
    return UserAgentHas(aUserAgent, "Windows") &&
           (UserAgentHas(aUserAgent, "9x)") || UserAgentHas(aUserAgent, "NT/5.1)"));
}

char* UPnPHook_BuildAllowedValueList(const char* aCommaSeparated)
{
    if (aCommaSeparated == nullptr)
        return nullptr;
    std::string items;
    const char* p = aCommaSeparated;
    while (true) {
        const char* end = strchr(p, ',');
        size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (length > 0) {
            items += "<allowedValue>";
            items.append(p, length);
            items += "</allowedValue>";
        }
        if (end == nullptr)
            break;
        p = end + 1;
    }
    if (items.empty())
        return nullptr;
    return NewText("<allowedValueList>" + items + "</allowedValueList>");
}

void UPnPHook_FillServiceDescription(UPnPHook* aUPnPHook, const char* aUserAgent, const char* aTemplate,
                                     int aTemplateLength, const char** aParts, const char** aPartNames,
                                     const int* aPartLengths, char** aAnswer, int* aAnswerLength)
{
    const bool containerUpdateIDs = UPnPHook_SupportFeature(aUPnPHook, 17) != 0;
    const bool upload = UPnPHook_SupportFeature(aUPnPHook, 0) != 0;
    const bool timeSeek = UPnPHook_SupportFeature(aUPnPHook, 1) != 0;
    const bool byteSeek = UPnPHook_SupportFeature(aUPnPHook, 4) != 0;
    const bool featureList = UPnPHook_SupportFeature(aUPnPHook, 5) != 0;
    const bool ffq = UPnPHook_SupportFeature(aUPnPHook, 6) != 0;
    const bool updateObject = UPnPHook_SupportFeature(aUPnPHook, 13) != 0;
    const bool playSpeeds = PropertyCounts(aUPnPHook, kUPnPHookProperty_PlaySpeedList);
    const bool statusExtra = PropertyCounts(aUPnPHook, kUPnPHookProperty_TransportStatus);
    const bool playModes = PropertyCounts(aUPnPHook, kUPnPHookProperty_PlayModeList);

    std::string transportStatus = "OK,ERROR_OCCURRED";
    if (statusExtra) {
        transportStatus += ",";
        transportStatus += aUPnPHook->mProperties[kUPnPHookProperty_TransportStatus];
    }
    int search = 0;
    UPnPHook_Hook(aUPnPHook, kUPnPHook_SearchOffered, aUserAgent, &search);

    const struct {
        const char* mTag;
        bool mKeep;
    } kOwnTextRules[] = {{":search", search != 0},   {":upload", upload},         {":ffq", ffq},
                         {":updateobject", updateObject}, {":featurelist", featureList},
                         {":timeseek", timeSeek},     {":byteseek", byteSeek},
                         {":containerupdateids", containerUpdateIDs}};

    const int count = CountParts(aParts);
    std::string* texts = new std::string[count > 0 ? count : 1];
    const std::string** kept = new const std::string*[count > 0 ? count : 1];
    for (int i = 0; i < count; ++i) {
        kept[i] = nullptr;
        bool decided = false;
        for (const auto& rule : kOwnTextRules) {
            if (rule.mKeep && NameHas(aPartNames, i, rule.mTag)) {
                texts[i] = PartText(aParts, aPartLengths, i);
                kept[i] = &texts[i];
                decided = true;
                break;
            }
        }
        if (decided)
            continue;
        char* list = nullptr;
        if (playSpeeds && NameHas(aPartNames, i, ":playspeedlist"))
            list = UPnPHook_BuildAllowedValueList(aUPnPHook->mProperties[kUPnPHookProperty_PlaySpeedList]);
        else if (NameHas(aPartNames, i, ":transportstatuslist"))
            list = UPnPHook_BuildAllowedValueList(transportStatus.c_str());
        else if (playModes && NameHas(aPartNames, i, ":playmodelist"))
            list = UPnPHook_BuildAllowedValueList(aUPnPHook->mProperties[kUPnPHookProperty_PlayModeList]);
        if (list != nullptr) {
            texts[i] = list;
            kept[i] = &texts[i];
            zoFree(list);
        }
    }
    size_t templateLength = aTemplate == nullptr || aTemplateLength < 0 ? 0 : static_cast<size_t>(aTemplateLength);
    std::string result = FillTemplate(aTemplate, templateLength, kept, count);
    delete[] kept;
    delete[] texts;
    zoAssertText(!result.empty() && result[result.size() - 1] == '>', "theBuffer[theBufferLength - 1] == '>'",
                 kSourcePath, __LINE__);
    if (aAnswerLength != nullptr)
        *aAnswerLength = static_cast<int>(result.size());
    *aAnswer = NewText(result);
}

char* UPnPHook_FillDeviceDescription(UPnPHook* aUPnPHook, const char** aParts, const char** aPartNames,
                                     const int* aPartLengths, const char* aTemplate)
{
    const bool srs = UPnPHook_SupportFeature(aUPnPHook, 7) != 0;
    const bool registrar = UPnPHook_SupportFeature(aUPnPHook, 9) != 0;
    const bool groupService = UPnPHook_SupportFeature(aUPnPHook, 14) != 0;
    const int count = CountParts(aParts);
    std::string* texts = new std::string[count > 0 ? count : 1];
    const std::string** kept = new const std::string*[count > 0 ? count : 1];
    for (int i = 0; i < count; ++i) {
        kept[i] = nullptr;
        if ((srs && NameHas(aPartNames, i, ":srs")) || (registrar && NameHas(aPartNames, i, ":msregistrar")) ||
            (groupService && NameHas(aPartNames, i, ":groupservice"))) {
            texts[i] = PartText(aParts, aPartLengths, i);
            kept[i] = &texts[i];
        }
    }
    std::string result = FillTemplate(aTemplate, aTemplate != nullptr ? strlen(aTemplate) : 0, kept, count);
    delete[] kept;
    delete[] texts;
    zoAssertText(!result.empty() && result[result.size() - 1] == '>',
                 "theBuffer[theTotalDeviceDescriptionLength - 1] == '>'", kSourcePath, __LINE__);
    return NewText(result);
}

namespace {

typedef void (*HookHandler)(UPnPHook* aUPnPHook, va_list* aArgs);

void HookMapObjectID(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    char** objectID = va_arg(*aArgs, char**);
    char** filter = va_arg(*aArgs, char**);
    bool filterDone = false;
    const char* mapped = UPnPHook_IsWindowsMediaClient(userAgent) ? MappedObjectID(*objectID) : nullptr;
    if (mapped != nullptr) {
        if (strcmp(*objectID, "1") == 0 && filter != nullptr && *filter != nullptr) {
            std::string rewritten = std::string(*filter) + ",res";
            *filter = NewText(rewritten);
            filterDone = true;
        }
        *objectID = zoStrdup(mapped);
    } else {
        *objectID = zoStrdup(*objectID);
    }
    if (filter != nullptr && !filterDone)
        *filter = zoStrdup(*filter);
}

void HookIsNotWindowsMedia(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = UPnPHook_IsWindowsMediaClient(userAgent) ? 0 : 1;
}

void HookIsXbox(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = UPnPHook_IsXbox(userAgent) ? 1 : 0;
}

void HookRewriteClass(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    const char* upnpClass = va_arg(*aArgs, const char*);
    const char** answer = va_arg(*aArgs, const char**);
    *answer = nullptr;
    if (upnpClass != nullptr) {
        if (UPnPHook_IsWindowsMediaClient(userAgent)) {
            if (strcmp(upnpClass, "item.imageItem") == 0)
                *answer = "item.imageItem.photo";
        } else if (strcmp(upnpClass, "container") == 0) {
            *answer = "container.storageFolder";
        }
    }
}

void HookDIDLFlagOfManufacturer(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* manufacturer = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = manufacturer != nullptr && strcasecmp(manufacturer, "Roku") == 0 ? 0 : 1;
}

void HookSearchOffered(UPnPHook* aUPnPHook, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = UPnPHook_SupportFeature(aUPnPHook, 2) != 0 || UPnPHook_IsWindowsMediaClient(userAgent) ? 1 : 0;
}

void HookFeature3(UPnPHook* aUPnPHook, va_list* aArgs)
{
    int* answer = va_arg(*aArgs, int*);
    *answer = UPnPHook_SupportFeature(aUPnPHook, 3);
}

void HookLimitCount(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    uint32_t* count = va_arg(*aArgs, uint32_t*);
    const char* objectID = va_arg(*aArgs, const char*);
    bool keep = UPnPHook_IsXbox(userAgent) && objectID != nullptr &&
                (strcmp(objectID, "-videofolder") == 0 || strcmp(objectID, "-picturefolder") == 0);
    if (!keep && (*count == 0 || *count > 100))
        *count = 100;
}

void HookFillDeviceDescription(UPnPHook* aUPnPHook, va_list* aArgs)
{
    (void)va_arg(*aArgs, void*);
    const char** parts = va_arg(*aArgs, const char**);
    const char** partNames = va_arg(*aArgs, const char**);
    const int* partLengths = va_arg(*aArgs, const int*);
    const char* templateText = va_arg(*aArgs, const char*);
    char** answer = va_arg(*aArgs, char**);
    *answer = UPnPHook_FillDeviceDescription(aUPnPHook, parts, partNames, partLengths, templateText);
}

void HookIsNotXBMC(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = UserAgentHas(userAgent, "XBMC/") ? 0 : 1;
}

void HookKeepPart(UPnPHook* aUPnPHook, va_list* aArgs)
{
    const char* partName = va_arg(*aArgs, const char*);
    int* answer = va_arg(*aArgs, int*);
    *answer = partName != nullptr && strcmp(partName, ":containerupdateids") == 0 &&
                      UPnPHook_SupportFeature(aUPnPHook, 17) == 0
                  ? 0
                  : 1;
}

void HookHasPlayMode(UPnPHook* aUPnPHook, va_list* aArgs)
{
    const char* value = va_arg(*aArgs, const char*);
    unsigned char* answer = va_arg(*aArgs, unsigned char*);
    const char* modes = aUPnPHook->mProperties[kUPnPHookProperty_PlayModeList];
    *answer = modes != nullptr && value != nullptr && strstr(modes, value) != nullptr ? 1 : 0;
}

void HookFillServiceDescription(UPnPHook* aUPnPHook, va_list* aArgs)
{
    ILibWebServer_Session* session = va_arg(*aArgs, ILibWebServer_Session*);
    (void)va_arg(*aArgs, void*);
    const char* templateText = va_arg(*aArgs, const char*);
    int templateLength = va_arg(*aArgs, int);
    const char** parts = va_arg(*aArgs, const char**);
    const char** partNames = va_arg(*aArgs, const char**);
    const int* partLengths = va_arg(*aArgs, const int*);
    char** answer = va_arg(*aArgs, char**);
    int* answerLength = va_arg(*aArgs, int*);
    // The client's user agent is that of the request being answered.
    packetheader* request = session != nullptr ? ILibWebServerSession_GetHeader(session) : nullptr;
    char* userAgent = request != nullptr ? ILibGetHeaderLine(request, "User-Agent", 10) : nullptr;
    UPnPHook_FillServiceDescription(aUPnPHook, userAgent, templateText, templateLength, parts, partNames, partLengths,
                                    answer, answerLength);
    zoFree(userAgent);
}

void HookWebLinkState(UPnPHook* /*aUPnPHook*/, va_list* aArgs)
{
    const char* userAgent = va_arg(*aArgs, const char*);
    char** answer = va_arg(*aArgs, char**);
    char* id = ILibWebLinkData_GetID();
    if (UPnPHook_IsXbox(userAgent) || id == nullptr) {
        *answer = zoStrdup("<state value=\"nok\"/>");
    } else {
        std::string text = std::string("<state value=\"ok\">") + id + "</state>";
        *answer = NewText(text);
    }
    zoFree(id);
}

// Handlers by hook ID; null: an unknown ID.
const HookHandler kHookHandlers[kUPnPHook_Count] = {
    nullptr,
    &HookMapObjectID,
    &HookIsNotWindowsMedia,
    &HookIsXbox,
    &HookRewriteClass,
    &HookFillServiceDescription,
    &HookDIDLFlagOfManufacturer,
    nullptr,
    &HookSearchOffered,
    &HookWebLinkState,
    &HookFeature3,
    &HookLimitCount,
    &HookFillDeviceDescription,
    &HookIsNotXBMC,
    &HookKeepPart,
    &HookHasPlayMode,
};

} // namespace

void UPnPHook_Hook(UPnPHook* aUPnPHook, int aHookID, ...)
{
    zoAssertText(aUPnPHook != nullptr, "aUPnPHook != NULL", kSourcePath, __LINE__);
    HookHandler handler = aHookID >= 0 && aHookID < kUPnPHook_Count ? kHookHandlers[aHookID] : nullptr;
    if (handler == nullptr) {
        zoLog(kzoLog_Warning, kLogModule, "UPnPHook: unknown hook ID '%d'\n", aHookID);
        return;
    }
    va_list args;
    va_start(args, aHookID);
    handler(aUPnPHook, &args);
    va_end(args);
}
