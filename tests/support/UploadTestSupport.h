#ifndef TESTS_SUPPORT_UPLOADTESTSUPPORT_H
#define TESTS_SUPPORT_UPLOADTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerModule.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "support/FakeServerScript.h"
#include "support/ScratchDir.h"
#include "support/ServerStack.h"

// A CreateObject answer: one item whose res carries the import URI (on the
// fake device itself unless given), the resume flag and the uploaded size.
struct CreateAnswer {
    std::string mImportURI = "http://{{HOST}}:{{PORT}}/upload";
    std::string mProtocolInfo = "http-get:*:audio/wav:*";
    std::string mResume = "1";     // "" leaves the attribute out
    std::string mObjectID = "up1"; // "" leaves the id empty
    int mResources = 1;
    // Whole <res> elements put before the standard ones.
    std::string mLeadingResources;

    std::string Json() const;
};
// A Browse answer for the resume query: the object with its uploaded size
// ("" leaves the attribute out).
std::string ResumeAnswer(const std::string& anUploadedSize, const std::string& anObjectID = "up1");

// The body of a chunked or plain HTTP request, unchunked.
std::string UploadedBody(const std::string& aRaw);
// The value of a header of a raw request ("" when absent), name ignoring case.
std::string RequestHeader(const std::string& aRaw, const std::string& aName);

// A host with the content-server and upload modules and one scripted media
// server with CreateObject and DestroyObject.
class UploadFixture : public ::testing::Test {
protected:
    UploadFixture() : UploadFixture(ServerStackConfig()) {}
    explicit UploadFixture(const std::string& aConfig);
    ~UploadFixture() override;

    // Starts the device with the script's SOAP answers, aPostAnswers (a JSON
    // list of http_peer answers, one per POST in order, then aPostDefault)
    // and the stack.
    void Start(const std::string& aPostAnswers = "[]",
               const std::string& aContentDirectory = "mediaserver/ContentDirCreate.xml",
               const std::string& aPostDefault = "{\"status\": 200}");

    // The item of a CreateChildItem after its creation command came back.
    zoRef<UPnPUploadControllerItem> NewItem(const std::string& aPath, const std::string& aContainerID = "",
                                            const std::string& aCreateClassList = "", unsigned long aNumber = 0);
    // Handles completions until the item is in aState (bounded).
    bool WaitState(const zoRef<UPnPUploadControllerItem>& anItem, int aState, int aTimeoutMs = 5000);
    // Until the item's state is one of the final or waiting ones.
    int WaitSettled(const zoRef<UPnPUploadControllerItem>& anItem, int aTimeoutMs = 5000);
    // Handles completions for a while.
    void Pump(int aMs) { mHost.Pump([] { return false; }, aMs); }

    // Raw requests whose request line starts with aPrefix.
    std::vector<std::string> Requests(const std::string& aPrefix) const;
    std::vector<std::string> Posts() const { return Requests("POST /upload"); }
    // Requests of a SOAP action.
    size_t ActionCount(const std::string& anAction) const;
    // The SOAP body of the last request of an action ("" when none).
    std::string ActionBody(const std::string& anAction) const;

    std::string WriteFile(const std::string& aName, const std::string& aContent);

    ScratchDir mDir;
    zoMediaParserManager mParsers;
    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
    UPnPUploadControllerModule* mModule = nullptr;
    UPnPContentServer* mServer = nullptr;
    // The item's state at each state notice, in order.
    std::vector<int> mNotices;
    std::vector<zoRef<UPnPUploadControllerItem>> mCreated;
    // CreateContainer completions, copied out.
    struct ContainerSeen {
        unsigned long mUniqueID = 0;
        std::string mObjectID, mContainerID, mTitle;
        bool mfEntry = false;
    };
    std::vector<ContainerSeen> mContainers;
};

// DIDL-Lite with the dlna namespace.
std::string UploadDIDL(const std::string& anObjects);

// A second of 8 kHz mono 16-bit PCM WAV.
std::string SmallWav(size_t aSamples = 8000);

#endif
