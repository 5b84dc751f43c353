#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERGENERIC_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERGENERIC_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoExport.h"

class UPnPStack;
class UPnPCommand;
class zoConfig;

// Base of the link parsers. A parser turns a push command into content in
// steps; each step retrieves one page through the stack's in-buffer
// retrieval, whose completion hands the answer to HandleCommand. Per-command
// state (step, data) lives in the push command. Host's thread only.
class ONDEX_API InternetPushParserGeneric : public UPnPCommandCompletedActionHandler {
public:
    enum : uint32_t {
        // Largest page asked for; a longer answer is never parsed.
        kMaxPageBytes = 2u << 20,
        // Retrievals one push command may make.
        kMaxRetrievals = 6,
        // Longest media URL taken from an answer.
        kMaxMediaURLLength = 2048
    };

    InternetPushParserGeneric(UPnPStack* aStack, const zoCString& aConfigFile);
    ~InternetPushParserGeneric() override;
    InternetPushParserGeneric(const InternetPushParserGeneric&) = delete;
    InternetPushParserGeneric& operator=(const InternetPushParserGeneric&) = delete;

    // Completion of a retrieval (the action's ID is the push command's
    // unique ID); consumes it.
    int HandleCompletedUPnPCommand(UPnPCommand* aCompleted, UPnPCommandCompletedAction* anAction) override;
    virtual bool CanParse(zoURI* aURI) const = 0;
    virtual void Parse(zoURI* aURI, UPnPCommand* aPushCommand) = 0;
    virtual const char* GetParserName() const { return "Generic"; }
    // Handles the answer of the current step: true when the command is done
    // (with anError), false when the next retrieval was issued.
    virtual bool HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError) = 0;
    virtual zoCString GetCStringFromGrowingBuffer(UPnPCommand* aCompleted);
    // Issues one retrieval for the push command; false (nothing issued) once
    // the command made kMaxRetrievals.
    virtual bool RetrieveURL(const zoCString& aURL, UPnPCommand* aPushCommand);
    virtual void CleanData(UPnPCommand* aPushCommand);

    int GetStep(UPnPCommand* aPushCommand) const;
    void SetStep(UPnPCommand* aPushCommand, int aStep);
    void* GetData(UPnPCommand* aPushCommand) const;
    void SetData(UPnPCommand* aPushCommand, void* aData);

    // Section "InternetPush" of the parser's configuration file.
    zoCString GetConfigValue(const zoCString& aKey) const;
    // Sets and saves the file at once.
    void SetConfigValue(const zoCString& aKey, const zoCString& aValue);
    // The value, or aDefault when the key is absent or empty.
    zoCString GetConfigValueOr(const zoCString& aKey, const char* aDefault) const;

    // Completes the push command (lock not held).
    void CommandFailed(UPnPCommand* aPushCommand, int anError);
    void SetInfos(UPnPCommand* aPushCommand, zoPackedData_t* anEntry, zoPackedData_t* aResources);
    static zoPackedData_t* CreateEntryInfo(const zoCString& anID, const zoCString& aTitle, const zoCString& aCreator,
                                           const zoCString& anItemClass);
    static zoPackedData_t* CreateResourceInfo(unsigned long aCount);
    static void AddResource(zoPackedData_t* aResources, const zoCString& aURI, const zoCString& aResolution,
                            const zoCString& aProfile, unsigned long aDuration, unsigned long aBitRate,
                            unsigned long aColorDepth, unsigned long aSize);
    static void CmdInternetPushInfoClearSource(UPnPCommand* aPushCommand);

    // A media URL from an answer that may become a resource: http or https,
    // a host, no user information, no control characters, at most
    // kMaxMediaURLLength long. Others are logged (level 2) and refused.
    static bool IsAcceptableMediaURL(const zoCString& aURL);
    // Text for a log record: cut before its first "?", "%3F" or "%3f", and
    // without the user information of the URLs it carries (plain or
    // percent-encoded).
    static zoCString TextForLog(const zoCString& aText);
    // True when aText is 1 to aMaxLength characters of letters, digits and
    // the characters of anExtra.
    static bool HasOnlyTokenCharacters(const zoCString& aText, unsigned aMaxLength, const char* anExtra);
    // Percent-encoded value for a query.
    static zoCString EncodeQueryValue(const zoCString& aValue);

protected:
    UPnPStack* mStack;
    zoConfig* mConfig;
};

#endif
