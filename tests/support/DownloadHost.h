#ifndef TESTS_SUPPORT_DOWNLOADHOST_H
#define TESTS_SUPPORT_DOWNLOADHOST_H

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"
#include "UPnP/ControlPoint/MediaServer/DownloadControllerModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/StackTestSupport.h"
#include "zo/zo/Ref.h"

class zoMediaParserManager;

// A stack with the download module and a host side that the test thread
// pumps; every completion is recorded in order, a download announcement
// with its item and the item's state and error at that moment.
class DownloadHost {
public:
    struct Completion {
        unsigned long commandID = 0;
        unsigned long uniqueID = 0;
        int error = 0;
        zoRef<UPnPDownloadControllerItem> item;
        const UPnPDownloadControllerItem* itemPointer = nullptr; // kept by ForgetItems
        int state = -1;
        int itemError = -1;
    };

    explicit DownloadHost(zoMediaParserManager* aManager = nullptr);
    ~DownloadHost();

    UPnPStack& Stack() { return *mStack; }
    UPnPDownloadControllerModule& Module() { return *mModule; }

    // Calls handleEvent until aDone holds or aTimeoutMs pass.
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    std::vector<Completion> Completions();
    // Announcements of anItem after its creation (end notices).
    std::vector<Completion> Notices(UPnPDownloadControllerItem* anItem);
    // Pumps until anItem had aCount end notices.
    bool WaitForNotices(UPnPDownloadControllerItem* anItem, size_t aCount, int aTimeoutMs = 5000);
    // Drops the items held by the recorded completions.
    void ForgetItems();
    // CreateDownload, then pumps until its announcement arrived; the item.
    zoRef<UPnPDownloadControllerItem> Create(const std::string& anURL, long long aSize, const std::string& aDirectory,
                                             const std::string& aTitle, const std::string& aProtocolInfo);

private:
    static void OnCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    std::mutex mMutex;
    std::vector<Completion> mCompletions;
    UPnPStack* mStack;
    UPnPDownloadControllerModule* mModule;
};

// A protocolInfo whose resource allows byte seek and background transfers.
extern const char* const kResumableProtocolInfo;

#endif
