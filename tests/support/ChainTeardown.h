#ifndef TESTS_SUPPORT_CHAINTEARDOWN_H
#define TESTS_SUPPORT_CHAINTEARDOWN_H

#include "platform/ILib/ILibChain.h"

#include <functional>

// Runs aFn(chain) from a destroy hook of a chain that ran and stopped: the
// chain refuses new objects there (ILibAddToChain answers -1 and frees them).
// Returns when the chain is gone.
void RunWhileChainIsDestroyed(const std::function<void(ILibBaseChain_t*)>& aFn);

#endif
