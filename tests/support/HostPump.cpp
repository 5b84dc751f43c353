/*
 * Pumps a stack's completions on the calling thread, testing the condition after each round, until
 * it holds or the time is up.
 */
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/Stack/Stack.h"

bool PumpStack(UPnPStack& aStack, const std::function<bool()>& aDone, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        aStack.handleEvent();
        if (aDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This last round runs even with a time-out of 0, so completions already waiting still count.
    aStack.handleEvent();
    return aDone();
}
