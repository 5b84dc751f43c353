#ifndef ILIB_ILIBWEBLINK_H
#define ILIB_ILIBWEBLINK_H

#include "platform/ILib/ILibChain.h"
#include "platform/zo/zoSocketPolicy.h"

// Web-link module: publishes the identity of a link data source. No source
// exists on this platform: the module is an inert chain object and the ID is
// always absent.
void* ILibCreateWebLinkModule(ILibBaseChain_t* aChain, zoSocketPolicy_t* aPolicy);
// A new text (free with zoFree) naming the link, or null when there is none.
char* ILibWebLinkData_GetID();

#endif
