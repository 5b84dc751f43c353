/*
 * Supports the push tests with fake web sites and a host that owns a stack. The test thread pumps
 * the stack, Completion turns each finished push command into a PushResult stored by unique ID,
 * and WaitFor picks it up from there.
 */
#include "support/InternetPushTestSupport.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/Utilities/CDSResourceInfo.h"

std::vector<std::string> FakeSites::RequestLines() const
{
    std::vector<std::string> lines;
    for (const PeerProcess::Record& r : mProcess.Records())
        lines.push_back(r.raw.substr(0, r.raw.find("\r\n")));
    // Without a line end, find gives npos and the whole text is kept.
    return lines;
}

PushHost::PushHost(const std::string& anInternetPushIni)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // stack is made. Empty text writes no file.
    if (!anInternetPushIni.empty())
        std::ofstream(ConfigPath()) << anInternetPushIni;
    mStack = new UPnPStack(nullptr, Completion, this, "Stack.ini");
}

PushHost::~PushHost()
{
    mStack->stop();
    // One round delivers what stopping completed, while the stack and the result map still exist.
    PumpFor(0);
    delete mStack;
    unlink(ConfigPath().c_str());
}

void PushHost::Completion(UPnPCommand* aCommand, void* aUser)
{
    PushHost* self = static_cast<PushHost*>(aUser);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mCount++;
    // Other commands are only counted; the cast below is valid for this ID alone.
    if (aCommand->mCommandID != kCmdInternetPushInfo_ID)
        return;
    CmdInternetPushInfo* push = static_cast<CmdInternetPushInfo*>(aCommand);
    PushResult r;
    r.completed = true;
    r.error = push->mError;
    r.uri = push->mURI.c_str();
    r.authPage = push->mAuthenticationPageURI.c_str();
    r.step = push->mStep;
    if (CDSEntryInfo* e = push->GetEntryInfo()) {
        r.hasEntry = true;
        r.title = e->GetInfoAsCString(0).c_str();
        r.creator = e->GetInfoAsCString(1).c_str();
        r.objectID = e->GetInfoAsCString(9).c_str();
        r.itemClass = e->GetInfoAsCString(10).c_str();
    }
    if (CDSResourceInfo* res = push->GetResourceInfo()) {
        r.hasResources = true;
        for (unsigned long i = 0; i < res->GetResourceCount(); i++)
            r.resources.push_back({res->GetInfoAsCString(i, 0).c_str(), res->GetInfoAsCString(i, 1).c_str(),
                                   res->GetInfoAsCString(i, 2).c_str()});
    }
    self->mResults[aCommand->mUniqueID] = r;
    // Called with mMutex held, so the hook must not call WaitFor or CompletionCount.
    if (self->mOnPush)
        self->mOnPush(push);
}

// Results stay in the map, so a second wait for the same ID succeeds after one round. A time-out
// gives a default result with completed false.
PushResult PushHost::WaitFor(unsigned long aUniqueID, int aTimeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    for (;;) {
        mStack->handleEvent();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto it = mResults.find(aUniqueID);
            if (it != mResults.end())
                return it->second;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return PushResult();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PushHost::PumpFor(int aMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMilliseconds);
    // The body runs before the time is checked, so 0 still handles one round.
    do {
        mStack->handleEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
}

size_t PushHost::CompletionCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}
