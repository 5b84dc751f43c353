#include "platform/ILib/ILibWebLink.h"

#include "platform/zoLog/zoMemory.h"

namespace {

// The module keeps the socket policy for a link source; none exists, so it
// takes part in no pass.
struct WebLink {
    ILibChain_Link mLink; // first: the chain's object header
    zoSocketPolicy_t* mPolicy;
};

} // namespace

void* ILibCreateWebLinkModule(ILibBaseChain_t* aChain, zoSocketPolicy_t* aPolicy)
{
    if (aChain == nullptr)
        return nullptr;
    WebLink* module = static_cast<WebLink*>(zoMallocZeroed(sizeof(WebLink)));
    module->mPolicy = aPolicy;
    if (ILibAddToChain(aChain, module) != 0)
        return nullptr; // refused: already freed
    return module;
}

char* ILibWebLinkData_GetID()
{
    return nullptr;
}
