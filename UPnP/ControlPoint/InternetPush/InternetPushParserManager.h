#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERMANAGER_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERMANAGER_H

#include "platform/zo/zoArray.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoExport.h"

class InternetPushParserGeneric;
class UPnPCommand;

// The parsers in the order added; owns them.
class ONDEX_API InternetPushParserManager {
public:
    InternetPushParserManager();
    virtual ~InternetPushParserManager();
    InternetPushParserManager(const InternetPushParserManager&) = delete;
    InternetPushParserManager& operator=(const InternetPushParserManager&) = delete;

    void AddParser(InternetPushParserGeneric* aParser);
    // Hands the command to the first parser that accepts the URI, or
    // completes it with kInternetPush_NoParser.
    void ParseURI(zoURI* aURI, UPnPCommand* aCommand);
    unsigned long GetParserCount() const { return zoArray_GetCount(mParsers); }

    static void sArrayFreeFunc(void* aParser);

private:
    zoArray_t* mParsers;
};

#endif
