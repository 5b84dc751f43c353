// A small host of the library: it constructs the stack from the example
// configuration folder, adds a module of its own, starts the stack, performs
// a device search (a stack command offered to every module) and commands of
// its own from its thread, receives their completions there with
// waitCommand/handleEvent, and stops the stack.
//
//   ondex_example_host [configuration folder]
//
// Without an argument the folder is "config" beside the executable (the build
// copies examples/config there). Records of levels 1 and 2 are shown unless
// ONDEX_LOG_LEVEL says otherwise.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <limits.h>
#include <unistd.h>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibLifeTime.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kEchoFirstID = 0xF000, kEchoLastID = 0xF0FF, kEchoCommandID = 0xF001, kSearchDevicesID = 0x30001000 };

// Asks the module to answer with a text after a delay.
class CmdEcho : public UPnPCommand {
public:
    CmdEcho(UPnPStack* aStack, const char* aText, int aDelayMs)
        : UPnPCommand(aStack, nullptr, kEchoCommandID), mText(aText), mDelayMs(aDelayMs)
    {
        performCommand(); // the stack owns the command from here on
    }
    std::string mText;
    int mDelayMs;
    std::string mReply; // written on the event-loop thread before completion
};

// What a timer keeps: the stack's context and the command's unique ID, never
// the command itself (it may be gone when the timer fires).
struct PendingEcho {
    OndexContext* context;
    unsigned long uniqueID;
};

// A host module serving CmdEcho: answers from the event loop.
class EchoModule : public UPnPControlPointModule {
public:
    explicit EchoModule(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, kEchoFirstID, kEchoLastID, "Echo", "ExampleHost.ini")
    {
        AddModuleToStack(aStack);
    }
    void Start(UPnPStack* aStack, ILibBaseChain_t*) override { aStack->getStackInternal(nullptr, &mTimers, nullptr); }
    void Stop(UPnPStack*) override { mTimers = nullptr; }
    const char* GetCommandName(UPnPCommand* aCommand) override
    {
        return aCommand->mCommandID == kEchoCommandID ? "Echo" : nullptr;
    }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (aCommand->mCommandID == kSearchDevicesID) {
            // Offered by the stack module; a device module would search again.
            ++mSearches;
            return true;
        }
        if (aCommand->mCommandID != kEchoCommandID)
            return false;
        CmdEcho* echo = static_cast<CmdEcho*>(aCommand);
        PendingEcho* pending = new PendingEcho{aStack->GetOndexContext(), echo->mUniqueID};
        ILibLifeTime_AddEx(mTimers, pending, echo->mDelayMs, sAnswer, sForget);
        return true;
    }

private:
    // Event-loop thread.
    static void sAnswer(void* aKey)
    {
        PendingEcho* pending = static_cast<PendingEcho*>(aKey);
        UPnPCommand* command = pending->context->GetEntryByUniqueID(pending->uniqueID, kEchoCommandID);
        if (command != nullptr) { // found: the command-list lock is held
            CmdEcho* echo = static_cast<CmdEcho*>(command);
            echo->mReply = "echo: " + echo->mText;
            pending->context->SetCommandCompletedNoDevice(command, 0, true);
        }
        delete pending;
    }
    static void sForget(void* aKey) { delete static_cast<PendingEcho*>(aKey); }

    ILibLifeTime_t* mTimers = nullptr;

public:
    int mSearches = 0; // host's thread
};

struct Host {
    int received = 0;
};

// Host's thread, inside handleEvent.
void sOnCompletion(UPnPCommand* aCommand, void* aUser)
{
    Host* host = static_cast<Host*>(aUser);
    ++host->received;
    if (aCommand->mCommandID == kEchoCommandID)
        printf("command %lu: error %d, %s\n", (unsigned long)aCommand->mUniqueID, (int)aCommand->mError,
               static_cast<CmdEcho*>(aCommand)->mReply.c_str());
    else
        printf("command %lu (%s): error %d\n", (unsigned long)aCommand->mUniqueID, aCommand->GetName(),
               (int)aCommand->mError);
}

// "config" in the folder of the running executable.
std::string DefaultConfigFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "config";
    std::string executable(path, (size_t)length);
    size_t slash = executable.rfind('/');
    return (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) + "/config";
}

} // namespace

int main(int argc, char** argv)
{
    if (getenv("ONDEX_LOG_LEVEL") == nullptr)
        zoLog_SetLevel(kzoLog_Info);
    std::string folder = argc > 1 ? argv[1] : DefaultConfigFolder();
    if (access((folder + "/ConfigPath.ini").c_str(), R_OK) != 0)
        zoLog(kzoLog_Warning, 0, "Configuration folder '%s' holds no readable ConfigPath.ini: running on defaults\n",
              folder.c_str());
    setenv("ONDEX_CONFIG_PATH", folder.c_str(), 1);

    Host host;
    UPnPStack stack(nullptr, sOnCompletion, &host, "ExampleHost.ini"); // no wake-up: waitCommand
    EchoModule* echo = new EchoModule(&stack); // the stack owns its modules
    if (!stack.start()) {
        fprintf(stderr, "the stack did not start\n");
        return 1;
    }

    stack.searchDevices(); // never reaches the host: completed inside the stack
    new CmdEcho(&stack, "first", 30);
    new CmdEcho(&stack, "second", 10);
    new CmdEcho(&stack, "third", 20);
    while (host.received < 3 && stack.waitCommand())
        stack.handleEvent();

    stack.stop();
    printf("%d completions received, device search offered %d time(s)\n", host.received, echo->mSearches);
    return host.received == 3 && echo->mSearches == 1 ? 0 : 1;
}
