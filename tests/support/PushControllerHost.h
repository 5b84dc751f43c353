#ifndef TESTS_SUPPORT_PUSHCONTROLLERHOST_H
#define TESTS_SUPPORT_PUSHCONTROLLERHOST_H

#include <cstdint>
#include <string>

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "support/ScratchDir.h"
#include "support/StackTestSupport.h"

class UPnPStack;
class zoMediaInfo;

// A stack holding one push controller (configuration file "Push.ini" with
// the given text), started unless asked not to, and a scratch folder for the
// files a test publishes.
class PushControllerHost {
public:
    explicit PushControllerHost(const std::string& aModuleIni = "", unsigned aCapacity = 16, bool aStart = true,
                                const std::string& aStackIni = "[upnp]\nallip=1\n");
    ~PushControllerHost();

    bool Start();
    void Stop();
    UPnPStack& Stack() { return *mStack; }
    PushControllerModule& Module() { return *mModule; }
    ScratchDir& Dir() { return mDir; }
    uint16_t Port() const { return mModule->GetPort(); }

    // Publishes with the full form on 127.0.0.1; the records are kept for
    // Entry() and Resources() (the previous ones are freed).
    std::string Publish(const std::string& aPath, zoMediaInfo* aMediaInfo = nullptr, long long aTotalSize = 0,
                        const std::string& anIFOPath = "", int* aCode = nullptr,
                        zoDLNAProtocolInfoList_t* aSinks = nullptr,
                        PushControllerModule::resource_type aType = PushControllerModule::resource_item,
                        const std::string& aStreamID = "");
    zoPackedData_t* Entry() { return mEntry; }
    zoPackedData_t* Resources() { return mResources; }

    // The use count of the entry a URI names; -1 when none.
    int UseCount(const std::string& aURI);
    // Waits until the use count is aCount (at most aTimeoutMs).
    bool WaitUseCount(const std::string& aURI, int aCount, int aTimeoutMs = 5000);
    // The entry's protocol information as text ("" when none).
    std::string ProtocolInfo(const std::string& aURI);

    // The path of a URI ("/_pc.../7/<token>.mp3").
    static std::string PathOf(const std::string& aURI);

    // The parts of a push controller's URI
    // "http://<host>:<port>/_pc<ms>_<pid>/<id>/<16 hex>[.<extension>]".
    struct URIParts {
        std::string host, port, milliseconds, pid, id, token, extension;
    };
    // False when the URI has another form.
    static bool SplitURI(const std::string& aURI, URIParts* aParts);
    // The value of a header field of an answer head (case-insensitive name),
    // "<absent>" when there is none.
    static std::string Header(const std::string& aHead, const std::string& aName);

private:
    TestConfigFolder mFolder;
    ScratchDir mDir;
    std::string mModuleIni;
    UPnPStack* mStack;
    PushControllerModule* mModule;
    zoPackedData_t* mEntry = nullptr;
    zoPackedData_t* mResources = nullptr;
};

#endif
