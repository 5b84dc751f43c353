#ifndef UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H
#define UPNP_CONTROLPOINT_STACK_ONDEX_STACK_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class OndexContext;
class CmdRetrieveURL;
class CmdPostURL;
struct ILibWebClient_Module;

extern "C" {

// URL retrieval: builds the GET of the command and queues it on the client.
// The answer's bytes reach the command's data callback on the event-loop
// thread; the command completes there. A URL that cannot be requested (the
// URI parser refuses it, or no address is known) ends the same way, without
// connecting: final call -1, completion -9.
ONDEX_API void Ondex_Stack_RetrieveURL(OndexContext* aContext, CmdRetrieveURL* aCommand,
                                       ILibWebClient_Module* aClient);

// HTTP POST upload: builds the streamed, chunked POST of the command and
// queues it on the client; the body is asked from the data callback as the
// client can take it.
ONDEX_API void Ondex_Stack_PostURL(OndexContext* aContext, CmdPostURL* aCommand, ILibWebClient_Module* aClient);

} // extern "C"

// The URL as logged: without user information and without query or fragment.
zoCString Ondex_Stack_URLForLog(const char* aURL);

#endif
