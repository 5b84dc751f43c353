#include "support/DownloadHost.h"
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/MediaServer/CmdDownloadControllerItemState.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

const char* const kResumableProtocolInfo =
    "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000";

DownloadHost::DownloadHost(zoMediaParserManager* aManager)
{
    mStack = new UPnPStack(nullptr, OnCompletion, this, "Stack.ini");
    mModule = new UPnPDownloadControllerModule(mStack, aManager, "Stack.ini");
}

DownloadHost::~DownloadHost()
{
    mStack->stop();
    delete mStack;
    std::lock_guard<std::mutex> lock(mMutex);
    mCompletions.clear();
}

void DownloadHost::OnCompletion(UPnPCommand* aCommand, void* aUser)
{
    DownloadHost* self = static_cast<DownloadHost*>(aUser);
    Completion c;
    c.commandID = aCommand->mCommandID;
    c.uniqueID = aCommand->mUniqueID;
    c.error = aCommand->mError;
    if (c.commandID == kCmdDownloadControllerItemState_ID) {
        c.item = static_cast<CmdDownloadControllerItemState*>(aCommand)->mItem;
        c.itemPointer = c.item.Get();
        c.state = c.item->GetState();
        c.itemError = c.item->GetError();
    }
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mCompletions.push_back(c);
}

bool DownloadHost::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

std::vector<DownloadHost::Completion> DownloadHost::Completions()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompletions;
}

std::vector<DownloadHost::Completion> DownloadHost::Notices(UPnPDownloadControllerItem* anItem)
{
    std::vector<Completion> notices;
    bool created = false;
    for (const Completion& c : Completions()) {
        if (c.itemPointer != anItem)
            continue;
        if (created)
            notices.push_back(c);
        created = true;
    }
    return notices;
}

void DownloadHost::ForgetItems()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (Completion& c : mCompletions)
        c.item = 0;
}

bool DownloadHost::WaitForNotices(UPnPDownloadControllerItem* anItem, size_t aCount, int aTimeoutMs)
{
    return Pump([&] { return Notices(anItem).size() >= aCount; }, aTimeoutMs);
}

zoRef<UPnPDownloadControllerItem> DownloadHost::Create(const std::string& anURL, long long aSize,
                                                       const std::string& aDirectory, const std::string& aTitle,
                                                       const std::string& aProtocolInfo)
{
    CmdDownloadControllerItemState* command =
        mModule->CreateDownload(mStack, anURL.c_str(), aSize, aDirectory.c_str(), aTitle.c_str(),
                                aProtocolInfo.c_str());
    unsigned long uniqueID = command->mUniqueID;
    zoRef<UPnPDownloadControllerItem> item;
    Pump([&] {
        for (const Completion& c : Completions())
            if (c.uniqueID == uniqueID) {
                item = c.item;
                return true;
            }
        return false;
    });
    return item;
}
