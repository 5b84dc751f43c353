/*
 * Holds the agent's side of its bond with a streaming engine: handing itself over, forwarding
 * wake-ups and recording how the transfer ended.
 */
#include "platform/zoStreaming/zoStreamingAgent.h"

#include "platform/zoLog/zoLog.h"
#include "platform/zoStreaming/zoStreamingEngine.h"

namespace {
const int kLogModule = 11;
} // namespace

zoStreamingAgent::zoStreamingAgent()
    : mEngine(nullptr),
      mTerminated(false),
      mStatus(kzoStreamingStatus_OK)
{
}

zoStreamingAgent::~zoStreamingAgent()
{
}

void zoStreamingAgent::AddedToStreamingEngine()
{
}

void zoStreamingAgent::RemovedFromStreamingEngine()
{
    mEngine.store(nullptr);
}

bool zoStreamingAgent::SetStreamingEngine(zoStreamingEngine* aEngine)
{
    if (aEngine == nullptr) {
        zoLog(kzoLog_Error, kLogModule, "zoStreamingAgent: no streaming engine (TA = %p)\n", (void*)this);
        delete this;
        return false;
    }
    // Nothing of the agent may be touched once AddTransferAgent is called: even on success a
    // worker may already have run and destroyed it.
    mEngine.store(aEngine);
    // On failure the engine has destroyed the agent already.
    return aEngine->AddTransferAgent(this) == zoStreamingEngine::kOK;
}

void zoStreamingAgent::WakeUp()
{
    zoStreamingEngine* engine = mEngine.load();
    if (engine != nullptr)
        engine->WakeUp(this);
}

void zoStreamingAgent::TransferTerminated(zoStreamingStatus aStatus)
{
    // The status is stored before the flag, so a thread that sees IsTransferTerminated true reads
    // the matching status.
    mStatus.store(aStatus);
    mTerminated.store(true);
    zoLog(kzoLog_Info, kLogModule, "zoStreamingAgent: transfer terminated (TA = %p), status=%d\n", (void*)this,
          aStatus);
}
