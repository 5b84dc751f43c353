// A tiny host built against an installed Ondex: it starts a stack with a
// module of its own, performs one command, takes its completion on its own
// thread and stops.
//
//   ondex_tiny_host <configuration folder>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <cstdio>
#include <cstdlib>

namespace {

enum { kFirstID = 0xF100, kLastID = 0xF1FF, kPingID = 0xF101 };

class CmdPing : public UPnPCommand {
public:
    explicit CmdPing(UPnPStack* aStack)
        : UPnPCommand(aStack, nullptr, kPingID)
    {
        performCommand();
    }
};

// Completes every ping at once, on the event-loop thread.
class PingModule : public UPnPControlPointModule {
public:
    explicit PingModule(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, kFirstID, kLastID, "PingModule", "")
    {
        AddModuleToStack(aStack);
    }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        return true;
    }
    const char* GetCommandName(UPnPCommand* aCommand) override
    {
        return aCommand->mCommandID == kPingID ? "CmdPing" : nullptr;
    }
};

int gCompletions = 0;

void OnCompletion(UPnPCommand* aCommand, void*)
{
    if (aCommand->mCommandID == kPingID && aCommand->mError == kOndexStatus_OK)
        ++gCompletions;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        setenv("ONDEX_CONFIG_PATH", argv[1], 1);
    UPnPStack stack(nullptr, OnCompletion, nullptr, "ExampleHost.ini");
    new PingModule(&stack);
    if (!stack.start())
        return 1;
    new CmdPing(&stack);
    while (gCompletions < 1 && stack.waitCommand())
        stack.handleEvent();
    stack.stop();
    printf("tiny host: %d completion(s)\n", gCompletions);
    return gCompletions == 1 ? 0 : 1;
}
