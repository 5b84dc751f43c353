#include "support/ChainTeardown.h"

#include "platform/zoLog/zoMemory.h"

#include <thread>

namespace {

struct Hook {
    ILibChain_Link mLink; // first: the chain's object header
    const std::function<void(ILibBaseChain_t*)>* mFn;
};

void DestroyHook(void* aObject)
{
    Hook* hook = static_cast<Hook*>(aObject);
    (*hook->mFn)(hook->mLink.Chain);
}

} // namespace

void RunWhileChainIsDestroyed(const std::function<void(ILibBaseChain_t*)>& aFn)
{
    ILibBaseChain_t* chain = ILibCreateChain();
    Hook* hook = static_cast<Hook*>(zoMallocZeroed(sizeof(Hook)));
    hook->mLink.Destroy = DestroyHook;
    hook->mFn = &aFn;
    ILibAddToChain(chain, hook);
    std::thread loop([chain] { ILibStartChain(chain); });
    ILibStopChain(chain);
    loop.join();
}
