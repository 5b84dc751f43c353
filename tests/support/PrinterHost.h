#ifndef TESTS_SUPPORT_PRINTERHOST_H
#define TESTS_SUPPORT_PRINTERHOST_H

// A host with a stack holding the printer module, and a fake printer (the
// scripted fake device of tests/peers) serving a Printer:1 description with
// PrintBasic, PrintEnhanced or both, their SCPDs with the capability
// variables, SOAP answers scripted per action, and SUBSCRIBE/UNSUBSCRIBE.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeDevice.h"
#include "support/StackTestSupport.h"

class UPnPStack;
class UPnPCommand;
class UPnPPrinter;
class UPnPPrinterControlPointModule;

extern const char* const kFakePrinterUDN;
extern const char* const kFakePrinterType;

struct FakePrinterOptions {
    bool mBasic = true;
    bool mEnhanced = true;
    // The "soap" answers of each control path: a JSON object keyed by
    // action (see fakedevice.py); empty: the standard answers below.
    std::string mBasicSoap;
    std::string mEnhancedSoap;
    // The Copies state variable's inner XML after its data type; empty: none.
    std::string mCopies = "<defaultValue>1</defaultValue><allowedValueRange><minimum>1</minimum>"
                          "<maximum>99</maximum><step>1</step></allowedValueRange>";
    // More state variables (whole <stateVariable> elements) of both SCPDs.
    std::string mExtraVariables;
    // Inner XML (after the data type) replacing that of a named variable.
    std::vector<std::pair<std::string, std::string>> mVariables;
    // The GetMediaList answer of the standard answers (plain XML, escaped
    // when served).
    std::string mMediaList;
    // Extra lines of the stack's configuration file, and of its
    // "ControlPoint" section.
    std::string mConfig;
    std::string mControlPointConfig;
    bool mSSDP = false;
    // The PageMargins of every GetMargins answer of the standard answers.
    std::string mPageMargins = "1,2,3,4";
    // The JobId of the standard CreateURIJob answer.
    std::string mCreateURIJobId = "17";
    // The fake printer fetches the SourceURI of each CreateURIJob and its
    // images into FetchDir() (see fakedevice.py "fetch_to").
    bool mFetch = false;
    // Files (path relative to the configuration folder, contents) written
    // before the printer module is made, e.g. a template catalogue.
    std::vector<std::pair<std::string, std::string>> mConfigFiles;
    // More paths the fake printer serves: (path, local file served whole).
    std::vector<std::pair<std::string, std::string>> mServedFiles;
};

// One answer of the standard PrintEnhanced script, as JSON.
std::string FakePrinterAnswer(const std::vector<std::pair<std::string, std::string>>& aResponse);
// The XML escape of a text, as a JSON string.
std::string FakePrinterXmlValue(const std::string& aText);
// A MediaList text: per size, its types.
std::string FakePrinterMediaList(const std::vector<std::pair<std::string, std::vector<std::string>>>& aSizes);

// What the host saw of one completion.
struct PrinterSeen {
    unsigned long mCommandID;
    unsigned long mUniqueID;
    int mError;
    int32_t mJobId = 0;
    uint32_t mMask = 0;
    int32_t mSheets = 0;
    std::string mText;                  // the event's text, or the attribute texts joined by "|"
    std::vector<std::string> mList;     // GetMargins' entries
    bool mFullBleed = false;
    uint8_t mfRunning = 0;
};

class PrinterHost {
public:
    explicit PrinterHost(const FakePrinterOptions& anOptions = FakePrinterOptions());
    ~PrinterHost();

    bool Ok() const { return mStarted; }
    const std::string& Error() const { return mDevice.Error(); }
    UPnPStack& Stack() { return *mStack; }
    UPnPPrinterControlPointModule* Module() { return mModule; }
    FakeDevice& Device() { return mDevice; }
    std::string Location() { return mDevice.Url("/rootDesc.xml"); }
    // The stack's configuration folder; the print-file cache lies below it
    // too ($XDG_RUNTIME_DIR points there while the host lives).
    const std::string& ConfigDir() const { return mConfig.Path(); }
    std::string FetchDir() const { return mConfig.Path() + "/fetched"; }

    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Adds the fake printer by hand and waits for its added command.
    bool Discover(int aTimeoutMs = 5000);
    UPnPPrinter* Printer(bool anEvenIfRemoving = false);
    size_t Count(unsigned long aCommandID) const;
    const PrinterSeen* Last(unsigned long aCommandID) const;
    const PrinterSeen* WaitFor(unsigned long aUniqueID, int aTimeoutMs = 5000);

    // SOAP actions received, in order ("GetMargins", ...), and their bodies.
    std::vector<std::string> Actions() const;
    std::vector<std::string> Requests(const std::string& aStart) const;
    // A NOTIFY of these variables to the callback of the last SUBSCRIBE.
    int Notify(const std::vector<std::pair<std::string, std::string>>& aVariables);

    std::vector<PrinterSeen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    std::string CreateURIJobAnswer(const FakePrinterOptions& anOptions);
    static void sWakeUp(UPnPCommand*, void*) {}
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    bool mfHadRuntimeDir = false;
    std::string mRuntimeDir;
    FakeDevice mDevice;
    bool mStarted = false;
    std::unique_ptr<UPnPStack> mStack;
    UPnPPrinterControlPointModule* mModule = nullptr;
};

#endif
