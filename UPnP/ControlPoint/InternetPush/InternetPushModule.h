#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHMODULE_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPStack;
class UPnPCommand;
class CmdInternetPushInfo;
class CDSEntryInfo;
class CDSResourceInfo;
class InternetPushParserManager;
class InternetPushParserGeneric;

// Result codes of a push command (the module's own, not OndexStatus).
enum UPnPInternetPushStatus {
    kInternetPush_Success = 0,
    kInternetPush_NoParser = 1,
    kInternetPush_StatusError = 2,
    kInternetPush_InvalidFormat = 3,
    kInternetPush_RetrieveURLError = 4,
    kInternetPush_NeedAuthentication = 5,
    kInternetPush_AuthenticationError = 6,
    kInternetPush_BadURI = 7,
    kInternetPush_PrivateMedia = 8,
    kInternetPush_MediaNotFound = 9,
    kInternetPush_MediaProtected = 10
};

// The text of a result code; "" for any other value (never NULL).
ONDEX_API const char* UPnPInternetPush_GetErrorStr(int aCode);

// Turns links to pages of internet sites into content entries: each link
// goes to the first added parser that accepts it, through a push command that
// completes with a UPnPInternetPushStatus code. Host's thread only.
class ONDEX_API UPnPInternetPushModule : public UPnPControlPointModule {
public:
    UPnPInternetPushModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~UPnPInternetPushModule() override;

    // A new push command for the link, already handed to the stack; never
    // NULL. It may be completed before this returns.
    CmdInternetPushInfo* ParseURI(const zoCString& aURI) const;
    // The module owns the parser from now on.
    void AddParser(InternetPushParserGeneric* aParser);

    // The URI with its host name replaced by the dotted IPv4 address; "" when
    // it has no host, the host is not a host name or does not resolve.
    static zoCString ResolveDomainName(const zoCString& aURI);
    // Replaces the host names of the records' URIs in place; false when no
    // resource URI was replaced.
    static bool ResolveDomainName(CDSEntryInfo* anEntry, CDSResourceInfo* aResources);

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

private:
    UPnPStack* mStack;
    InternetPushParserManager* mParserManager;
};

#endif
