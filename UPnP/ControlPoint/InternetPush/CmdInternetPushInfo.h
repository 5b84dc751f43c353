#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_CMDINTERNETPUSHINFO_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_CMDINTERNETPUSHINFO_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"

class CDSEntryInfo;
class CDSResourceInfo;

// One link on its way to content (command 0x2000D000, no device). On
// success it carries the entry and resource records; on "need
// authentication" the page on which the user authorises the application.
class ONDEX_API CmdInternetPushInfo : public UPnPCommand {
public:
    // Hands itself to the stack.
    explicit CmdInternetPushInfo(UPnPStack* aStack);
    // A copy of the URI and of the records. It is not handed to the stack
    // (nothing would complete it): the caller owns and deletes it.
    explicit CmdInternetPushInfo(CmdInternetPushInfo* anOther);
    ~CmdInternetPushInfo() override;

    CDSEntryInfo* GetEntryInfo() const { return mEntryInfo; }
    CDSResourceInfo* GetResourceInfo() const { return mResourceInfo; }
    // Store records over duplicates of the data; the caller keeps its own.
    void SetEntryInfo(zoPackedData_t* aData);
    void SetResourceInfo(zoPackedData_t* aData);

    zoCString mURI;
    zoCString mAuthenticationPageURI;
    zoCString mSourceText;
    int mStep;
    void* mData;
    // Retrievals issued for this command, and whether the last one asked for
    // was refused (bound reached).
    uint32_t mRetrievalCount;
    bool mfRetrievalRefused;

private:
    CDSEntryInfo* mEntryInfo;
    CDSResourceInfo* mResourceInfo;
};

#endif
