/*
 * Routes a pushed URI to one of several parsers. ParseURI asks each parser in turn through
 * CanParse, and the one that accepts takes over the command through its Parse. When none accepts,
 * the command is completed here, so its handlers still run.
 */
#include "UPnP/ControlPoint/InternetPush/InternetPushParserManager.h"

#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 110 };

InternetPushParserManager::InternetPushParserManager() : mParsers(zoArray_New())
{
    // This is what makes zoArray_Delete in the destructor delete the parsers as well as the array.
    zoArray_SetFreeFunc(mParsers, sArrayFreeFunc);
}

InternetPushParserManager::~InternetPushParserManager()
{
    zoArray_Delete(mParsers);
}

void InternetPushParserManager::sArrayFreeFunc(void* aParser)
{
    delete static_cast<InternetPushParserGeneric*>(aParser);
}

void InternetPushParserManager::AddParser(InternetPushParserGeneric* aParser)
{
    zoAssert(aParser != NULL);
    // Inserting at the current count appends, so parsers added earlier are asked first when two
    // accept the same URI.
    zoArray_Insert(mParsers, aParser, zoArray_GetCount(mParsers));
}

void InternetPushParserManager::ParseURI(zoURI* aURI, UPnPCommand* aCommand)
{
    zoCString text = Ondex_Stack_URLForLog(zoURI_GetStr(aURI));
    uint32_t count = zoArray_GetCount(mParsers);
    for (uint32_t i = 0; i < count; i++) {
        InternetPushParserGeneric* parser = static_cast<InternetPushParserGeneric*>(zoArray_At(mParsers, i));
        if (parser != nullptr && parser->CanParse(aURI)) {
            zoLog(kzoLog_Info, kLogModule, "%sParser can parse URI '%s'\n", parser->GetParserName(), text.c_str());
            parser->Parse(aURI, aCommand);
            return;
        }
    }
    zoLog(kzoLog_Error, kLogModule, "InternetPushParserManager: No parser found for URI '%s'\n", text.c_str());
    // The error is set before the handlers run, so that they find it on the command.
    aCommand->SetCompletionError(kInternetPush_NoParser);
    aCommand->ExecuteCommandCompletedActionHandlers();
}
