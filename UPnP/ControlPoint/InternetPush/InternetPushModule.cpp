#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"

#include <cstdio>
#include <cstring>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushParserManager.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoSocket.h"

enum { kLogModule = 110, kMaxHostNameLength = 253, kMaxLabelLength = 63 };

namespace {

const char* const sErrorTexts[] = {"Success",
                                   "No Available Parser Found",
                                   "Status Error",
                                   "Invalid Format",
                                   "Retrieve URL Error",
                                   "Error Need Authentication",
                                   "Error During Authentication",
                                   "Bad URI",
                                   "Private Media",
                                   "Media Not Found",
                                   "Media Protected"};

// Host-name syntax: dot-separated labels of letters, digits and "-", none
// empty, none longer than 63, none starting or ending with "-".
bool sIsHostName(const char* aHost)
{
    size_t length = strlen(aHost);
    if (length == 0 || length > kMaxHostNameLength)
        return false;
    size_t label = 0;
    for (size_t i = 0; i <= length; i++) {
        char c = aHost[i];
        if (c == '.' || c == '\0') {
            if (label == 0 || label > kMaxLabelLength || aHost[i - 1] == '-')
                return false;
            label = 0;
            continue;
        }
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && !(c == '-' && label > 0))
            return false;
        label++;
    }
    return true;
}

} // namespace

const char* UPnPInternetPush_GetErrorStr(int aCode)
{
    if (aCode < kInternetPush_Success || aCode > kInternetPush_MediaProtected)
        return "";
    return sErrorTexts[aCode];
}

UPnPInternetPushModule::UPnPInternetPushModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPInternetPushFirstCommandID, kUPnPInternetPushLastCommandID,
                             "InternetPushModule", aConfigFile),
      mStack(aStack),
      mParserManager(new InternetPushParserManager())
{
    AddModuleToStack(aStack);
}

UPnPInternetPushModule::~UPnPInternetPushModule()
{
    delete mParserManager;
}

CmdInternetPushInfo* UPnPInternetPushModule::ParseURI(const zoCString& aURI) const
{
    zoLog(kzoLog_Info, kLogModule, "UPnPInternetPushModule: trying to parse URI '%s'\n",
          Ondex_Stack_URLForLog(aURI.c_str()).c_str());
    CmdInternetPushInfo* command = new CmdInternetPushInfo(mStack);
    command->mURI = aURI;
    zoURI* uri = zoURI_NewFromStr(command->mURI.c_str());
    if (uri != nullptr && zoURI_GetScheme(uri) == nullptr) {
        zoURI_Delete(uri);
        command->mURI = "http://";
        command->mURI += aURI;
        uri = zoURI_NewFromStr(command->mURI.c_str());
    }
    if (uri == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "UPnPInternetPushModule: cannot parse URI '%s'\n",
              Ondex_Stack_URLForLog(aURI.c_str()).c_str());
        command->SetCompletionError(kInternetPush_BadURI);
        command->ExecuteCommandCompletedActionHandlers();
        return command;
    }
    mParserManager->ParseURI(uri, command);
    zoURI_Delete(uri);
    return command;
}

void UPnPInternetPushModule::AddParser(InternetPushParserGeneric* aParser)
{
    mParserManager->AddParser(aParser);
}

zoCString UPnPInternetPushModule::ResolveDomainName(const zoCString& aURI)
{
    zoCString result;
    zoURI* uri = zoURI_NewFromStr(aURI.c_str());
    if (uri == nullptr)
        return result;
    const char* host = zoURI_GetHostName(uri);
    if (host != nullptr && host[0] != '\0' && sIsHostName(host)) {
        uint32_t address = zoSocketGetAddressByName(host);
        if (address != 0) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
            char dotted[16];
            snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", (unsigned)b[0], (unsigned)b[1], (unsigned)b[2],
                        (unsigned)b[3]);
            zoURI_SetHostName(uri, dotted);
            result = zoURI_GetStr(uri);
        }
    }
    zoURI_Delete(uri);
    return result;
}

bool UPnPInternetPushModule::ResolveDomainName(CDSEntryInfo* anEntry, CDSResourceInfo* aResources)
{
    zoLog(kzoLog_Info, kLogModule, "UPnPInternetPushModule::ResolveDomainName Resolving a list of URI ...\n");
    bool resourceReplaced = false;
    if (aResources != nullptr && aResources->GetPackedData() != nullptr) {
        unsigned long count = aResources->GetResourceCount();
        for (unsigned long i = 0; i < count; i++) {
            zoCString resolved = ResolveDomainName(aResources->GetInfoAsCString(i, 0));
            if (!resolved.IsEmpty()) {
                zoPackedData_SetData(aResources->GetPackedData(), (uint32_t)i, 0, resolved.c_str(),
                                     resolved.length() + 1);
                resourceReplaced = true;
            }
        }
    }
    if (!resourceReplaced) {
        zoLog(kzoLog_Error, kLogModule,
              "UPnPInternetPushModule::ResolveDomainName No resource replaced, ResourceInfo is NULL or empty");
        return false;
    }
    bool entryReplaced = false;
    if (anEntry != nullptr && anEntry->GetPackedData() != nullptr) {
        zoCString art = anEntry->GetInfoAsCString(16);
        if (!art.IsEmpty()) {
            zoCString resolved = ResolveDomainName(art);
            if (!resolved.IsEmpty()) {
                zoPackedData_SetData(anEntry->GetPackedData(), 0, 16, resolved.c_str(), resolved.length() + 1);
                entryReplaced = true;
            }
        }
    }
    if (!entryReplaced)
        zoLog(kzoLog_Error, kLogModule,
              "UPnPInternetPushModule::ResolveDomainName No entry replaced, EntryInfo is NULL or Empty");
    return true;
}

bool UPnPInternetPushModule::Perform(UPnPStack*, UPnPCommand*)
{
    return false;
}

const char* UPnPInternetPushModule::GetCommandName(UPnPCommand* aCommand)
{
    if (aCommand != nullptr && aCommand->mCommandID == kCmdInternetPushInfo_ID)
        return "InternetPushInfo";
    return nullptr;
}
