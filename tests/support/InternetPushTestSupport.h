#ifndef TESTS_SUPPORT_INTERNETPUSHTESTSUPPORT_H
#define TESTS_SUPPORT_INTERNETPUSHTESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/PeerProcess.h"
#include "support/StackTestSupport.h"

// tests/peers/fakesites.py: the fake video and photo sites (see the spec
// format at the top of that file).
class FakeSites {
public:
    bool Start(const std::string& aSpecJson) { return mProcess.Start("fakesites.py", "--spec", aSpecJson); }
    void Stop() { mProcess.Stop(); }
    uint16_t Port() const { return mProcess.Port(); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }
    const std::string& Error() const { return mProcess.Error(); }
    // The request lines ("GET /... HTTP/1.1") received so far, in order.
    std::vector<std::string> RequestLines() const;
    std::vector<PeerProcess::Record> Requests() const { return mProcess.Records(); }

private:
    PeerProcess mProcess;
};

// What the host saw of one completed push command.
struct PushResult {
    bool completed = false;
    int error = 0;
    std::string uri;
    std::string authPage;
    int step = 0;
    bool hasEntry = false;
    std::string title, creator, objectID, itemClass;
    struct Resource {
        std::string uri, protocolInfo, resolution;
    };
    std::vector<Resource> resources;
    bool hasResources = false;
};

// A stack whose host side the test thread pumps; the parsers'
// configuration file is "InternetPush.ini" in the stack's configuration
// folder.
class PushHost {
public:
    explicit PushHost(const std::string& anInternetPushIni = "");
    ~PushHost();
    UPnPStack& Stack() { return *mStack; }
    // Starts the stack (after the test made its modules).
    bool Start() { return mStack->start(); }
    std::string ConfigPath() const { return mConfig.Path() + "/InternetPush.ini"; }
    // Pumps handleEvent until the command of that unique ID completed (or
    // aTimeoutMs pass).
    PushResult WaitFor(unsigned long aUniqueID, int aTimeoutMs = 5000);
    // Pumps for a while, delivering whatever completes.
    void PumpFor(int aMilliseconds);
    size_t CompletionCount();
    // Called in the completion callback for every push command.
    std::function<void(class CmdInternetPushInfo*)> mOnPush;

private:
    static void Completion(UPnPCommand* aCommand, void* aUser);
    TestConfigFolder mConfig;
    std::mutex mMutex;
    std::map<unsigned long, PushResult> mResults;
    size_t mCount = 0;
    UPnPStack* mStack;
};

#endif
