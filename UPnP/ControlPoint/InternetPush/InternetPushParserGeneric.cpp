#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

enum { kLogModule = 110 };

static const char* const kSection = "InternetPush";

namespace {

CmdInternetPushInfo* sPush(UPnPCommand* aCommand)
{
    return static_cast<CmdInternetPushInfo*>(aCommand);
}

void sAddText(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const char* aText)
{
    zoPackedData_AddData(aData, anEntry, aTag, aText, (uint32_t)strlen(aText) + 1);
}

void sAddNumber(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint32_t aValue)
{
    zoPackedData_AddData(aData, anEntry, aTag, &aValue, sizeof(aValue));
}

} // namespace

InternetPushParserGeneric::InternetPushParserGeneric(UPnPStack* aStack, const zoCString& aConfigFile)
    : mStack(aStack),
      mConfig(new zoConfig(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), aConfigFile))
{
}

InternetPushParserGeneric::~InternetPushParserGeneric()
{
    delete mConfig;
}

int InternetPushParserGeneric::HandleCompletedUPnPCommand(UPnPCommand* aCompleted, UPnPCommandCompletedAction* anAction)
{
    if (aCompleted->mCommandID != kCmdRetrieveURLInBuffer_ID &&
        aCompleted->mCommandID != kCmdInternetPushAltRetrieve_ID)
        return kUPnPCompletion_Passed;
    OndexContext* context = aCompleted->getStack()->GetOndexContext();
    UPnPCommand* push = context->GetEntryByUniqueID(anAction->GetID(), kCmdInternetPushInfo_ID);
    if (push == nullptr)
        return kUPnPCompletion_Consumed;
    // Already completed (by the host or the stack) and waiting to be handled.
    if (push->mfCompleted) {
        OndexContext::UnlockCommandList(context);
        return kUPnPCompletion_Consumed;
    }
    if (aCompleted->mError != 0) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserGeneric: retrieve URL error %d\n", (int)aCompleted->mError);
        CleanData(push);
        context->SetCommandCompletedNoDevice(push, kInternetPush_RetrieveURLError, true);
        return kUPnPCompletion_Consumed;
    }
    if (static_cast<CmdRetrieveURLInBuffer*>(aCompleted)->IsTruncated()) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserGeneric: answer longer than %lu bytes, not parsed\n",
              (unsigned long)kMaxPageBytes);
        CleanData(push);
        context->SetCommandCompletedNoDevice(push, kInternetPush_InvalidFormat, true);
        return kUPnPCompletion_Consumed;
    }
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserGeneric: retrieve URL succedded, parsing file...\n");
    zoCString text = GetCStringFromGrowingBuffer(aCompleted);
    int error = 0;
    sPush(push)->mfRetrievalRefused = false;
    if (HandleCommand(push, text, error)) {
        CleanData(push);
        context->SetCommandCompletedNoDevice(push, error, true);
    } else if (sPush(push)->mfRetrievalRefused) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserGeneric: more than %lu retrievals, giving up\n",
              (unsigned long)kMaxRetrievals);
        CleanData(push);
        context->SetCommandCompletedNoDevice(push, kInternetPush_AuthenticationError, true);
    } else {
        OndexContext::UnlockCommandList(context);
    }
    return kUPnPCompletion_Consumed;
}

zoCString InternetPushParserGeneric::GetCStringFromGrowingBuffer(UPnPCommand* aCompleted)
{
    zoGrowingBuffer& buffer = static_cast<CmdRetrieveURLInBuffer*>(aCompleted)->GetBuffer();
    buffer.Append("", 1);
    return zoCString::FromAllocatedString(buffer.TakeOwnership(true, nullptr));
}

bool InternetPushParserGeneric::RetrieveURL(const zoCString& aURL, UPnPCommand* aPushCommand)
{
    CmdInternetPushInfo* push = sPush(aPushCommand);
    CmdInternetPushInfoClearSource(aPushCommand);
    if (push->mRetrievalCount >= kMaxRetrievals) {
        push->mfRetrievalRefused = true;
        return false;
    }
    push->mRetrievalCount++;
    CmdRetrieveURLInBuffer* retrieval = new CmdRetrieveURLInBuffer(mStack, aURL, kMaxPageBytes, nullptr);
    retrieval->AddCommandCompletedAction(new UPnPCommandCompletedAction(this, aPushCommand->mUniqueID));
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserGeneric: retrieving URL'%s'\n",
          Ondex_Stack_URLForLog(aURL.c_str()).c_str());
    return true;
}

void InternetPushParserGeneric::CleanData(UPnPCommand* aPushCommand)
{
    zoAssertText(GetData(aPushCommand) == NULL, "GetData(anInternetPushInfo) == NULL", __FILE__, __LINE__);
}

int InternetPushParserGeneric::GetStep(UPnPCommand* aPushCommand) const
{
    return sPush(aPushCommand)->mStep;
}

void InternetPushParserGeneric::SetStep(UPnPCommand* aPushCommand, int aStep)
{
    sPush(aPushCommand)->mStep = aStep;
}

void* InternetPushParserGeneric::GetData(UPnPCommand* aPushCommand) const
{
    return sPush(aPushCommand)->mData;
}

void InternetPushParserGeneric::SetData(UPnPCommand* aPushCommand, void* aData)
{
    sPush(aPushCommand)->mData = aData;
}

zoCString InternetPushParserGeneric::GetConfigValue(const zoCString& aKey) const
{
    return mConfig->GetCString(kSection, aKey.c_str(), "");
}

void InternetPushParserGeneric::SetConfigValue(const zoCString& aKey, const zoCString& aValue)
{
    mConfig->SetString(kSection, aKey.c_str(), aValue.c_str());
    mConfig->Save();
}

zoCString InternetPushParserGeneric::GetConfigValueOr(const zoCString& aKey, const char* aDefault) const
{
    zoCString value = GetConfigValue(aKey);
    return value.IsEmpty() ? zoCString(aDefault) : value;
}

void InternetPushParserGeneric::CommandFailed(UPnPCommand* aPushCommand, int anError)
{
    aPushCommand->getStack()->GetOndexContext()->SetCommandCompletedNoDevice(aPushCommand, anError, false);
}

void InternetPushParserGeneric::SetInfos(UPnPCommand* aPushCommand, zoPackedData_t* anEntry, zoPackedData_t* aResources)
{
    sPush(aPushCommand)->SetEntryInfo(anEntry);
    sPush(aPushCommand)->SetResourceInfo(aResources);
}

zoPackedData_t* InternetPushParserGeneric::CreateEntryInfo(const zoCString& anID, const zoCString& aTitle,
                                                           const zoCString& aCreator, const zoCString& anItemClass)
{
    zoPackedData_t* data = zoPackedData_New(1);
    uint32_t entry = zoPackedData_AddNewEntry(data);
    sAddText(data, entry, 0, aTitle.c_str());
    sAddText(data, entry, 1, aCreator.c_str());
    sAddText(data, entry, 9, anID.c_str());
    sAddText(data, entry, 10, anItemClass.c_str());
    sAddText(data, entry, 3, "");
    sAddText(data, entry, 4, "");
    sAddText(data, entry, 5, "-1");
    uint16_t container = 0;
    zoPackedData_AddData(data, entry, 6, &container, sizeof(container));
    sAddNumber(data, entry, 7, 1);
    sAddNumber(data, entry, 8, 0);
    sAddNumber(data, entry, 11, 0);
    sAddNumber(data, entry, 12, 1);
    sAddNumber(data, entry, 13, 0);
    sAddText(data, entry, 14, "");
    sAddText(data, entry, 15, "");
    return data;
}

zoPackedData_t* InternetPushParserGeneric::CreateResourceInfo(unsigned long aCount)
{
    return zoPackedData_New((uint32_t)aCount);
}

void InternetPushParserGeneric::AddResource(zoPackedData_t* aResources, const zoCString& aURI,
                                            const zoCString& aResolution, const zoCString& aProfile,
                                            unsigned long aDuration, unsigned long aBitRate, unsigned long aColorDepth,
                                            unsigned long aSize)
{
    zoCString protocolInfo;
    zoDLNAProtocolInfo_t* record = zoDLNAProtocolInfo_NewFromProfileInfo(aProfile.c_str(), aProfile.length());
    if (record != nullptr) {
        zoDLNAProtocolInfo_Adjust(record, 0);
        char* text = zoDLNAProtocolInfo_GetStr(record);
        if (text != nullptr)
            protocolInfo = zoCString::FromAllocatedString(text);
        zoDLNAProtocolInfo_Delete(record);
    }
    uint32_t entry = zoPackedData_AddNewEntry(aResources);
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserGeneric::AddResource : %s\n", protocolInfo.c_str());
    sAddText(aResources, entry, 0, aURI.c_str());
    sAddText(aResources, entry, 2, aResolution.c_str());
    sAddText(aResources, entry, 1, protocolInfo.c_str());
    sAddNumber(aResources, entry, 3, (uint32_t)aDuration);
    sAddNumber(aResources, entry, 4, (uint32_t)aBitRate);
    sAddNumber(aResources, entry, 5, (uint32_t)aColorDepth);
    sAddNumber(aResources, entry, 6, (uint32_t)aSize);
    sAddNumber(aResources, entry, 7, 0);
    sAddNumber(aResources, entry, 10, 0);
    sAddText(aResources, entry, 8, "");
    sAddText(aResources, entry, 9, "");
}

void InternetPushParserGeneric::CmdInternetPushInfoClearSource(UPnPCommand* aPushCommand)
{
    if (aPushCommand != nullptr)
        sPush(aPushCommand)->mSourceText.clear();
}

bool InternetPushParserGeneric::IsAcceptableMediaURL(const zoCString& aURL)
{
    bool acceptable = !aURL.IsEmpty() && aURL.length() <= kMaxMediaURLLength;
    for (unsigned i = 0; acceptable && i < aURL.length(); i++) {
        unsigned char c = (unsigned char)aURL.c_str()[i];
        if (c < 0x20 || c == 0x7F || c == ' ')
            acceptable = false;
    }
    if (acceptable) {
        zoURI* uri = zoURI_NewFromStr(aURL.c_str());
        const char* scheme = uri != nullptr ? zoURI_GetScheme(uri) : nullptr;
        const char* host = uri != nullptr ? zoURI_GetHostName(uri) : nullptr;
        zoCString lower(scheme != nullptr ? scheme : "");
        lower.Lower();
        acceptable = (lower == "http" || lower == "https") && host != nullptr && host[0] != '\0';
        // User information: an "@" in the authority.
        unsigned start = aURL.Find("://");
        if (acceptable && start != zoCString::kNotFound) {
            start += 3;
            unsigned end = start;
            while (end < aURL.length() && strchr("/?#", aURL.c_str()[end]) == nullptr)
                end++;
            if (zoCString(aURL.c_str(), start, end - start).Contains("@"))
                acceptable = false;
        }
        zoURI_Delete(uri);
    }
    if (!acceptable)
        zoLog(kzoLog_Warning, kLogModule, "InternetPushParserGeneric: media URL '%s' dropped\n",
              aURL.length() <= kMaxMediaURLLength ? Ondex_Stack_URLForLog(aURL.c_str()).c_str() : "(too long)");
    return acceptable;
}

namespace {

// Where aMarker (ASCII, compared ignoring case) starts in aText at or after
// aFrom; npos when nowhere.
size_t sFindNoCase(const std::string& aText, const char* aMarker, size_t aFrom = 0)
{
    size_t n = strlen(aMarker);
    for (size_t i = aFrom; i + n <= aText.size(); ++i)
        if (strncasecmp(aText.c_str() + i, aMarker, n) == 0)
            return i;
    return std::string::npos;
}

} // namespace

zoCString InternetPushParserGeneric::TextForLog(const zoCString& aText)
{
    std::string text(aText.c_str(), aText.length());
    // Queries carry keys, tokens and signatures, also percent-encoded.
    size_t cut = std::min(text.find('?'), sFindNoCase(text, "%3F"));
    if (cut != std::string::npos)
        text.resize(cut);
    // User information of every URL, plain or percent-encoded.
    static const char* const kSchemeEnds[] = {"://", "%3A%2F%2F"};
    for (const char* schemeEnd : kSchemeEnds) {
        for (size_t at = sFindNoCase(text, schemeEnd); at != std::string::npos;
             at = sFindNoCase(text, schemeEnd, at + 1)) {
            size_t start = at + strlen(schemeEnd);
            size_t end = start;
            while (end < text.size() && strchr("/&, \t\r\n\"'<>", text[end]) == nullptr
                   && strncasecmp(text.c_str() + end, "%2F", 3) != 0)
                ++end;
            std::string authority = text.substr(start, end - start);
            size_t plain = authority.rfind('@');
            size_t encoded = sFindNoCase(authority, "%40");
            size_t last = plain;
            size_t length = 1;
            for (size_t e = encoded; e != std::string::npos; e = sFindNoCase(authority, "%40", e + 1))
                if (last == std::string::npos || e > last) {
                    last = e;
                    length = 3;
                }
            if (last != std::string::npos)
                text.erase(start, last + length);
        }
    }
    return zoCString(text.c_str());
}

bool InternetPushParserGeneric::HasOnlyTokenCharacters(const zoCString& aText, unsigned aMaxLength,
                                                      const char* anExtra)
{
    if (aText.IsEmpty() || aText.length() > aMaxLength)
        return false;
    for (unsigned i = 0; i < aText.length(); i++) {
        char c = aText.c_str()[i];
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && strchr(anExtra, c) == nullptr)
            return false;
    }
    return true;
}

zoCString InternetPushParserGeneric::EncodeQueryValue(const zoCString& aValue)
{
    char* encoded = zoURI_S_Encode(aValue.c_str());
    return encoded != nullptr ? zoCString::FromAllocatedString(encoded) : zoCString();
}
