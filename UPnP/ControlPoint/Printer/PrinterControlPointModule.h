#ifndef UPNP_CONTROLPOINT_PRINTER_PRINTERCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_PRINTER_PRINTERCONTROLPOINTMODULE_H

// The printer module "Printer" (commands 0xE200 to 0xE3FF) and the print
// job that the host makes on a printer.

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterTemplates.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoError.h"
#include "platform/zoLog/zoExport.h"

#include <list>
#include <vector>

class UPnPStack;
class zoStreamingEngine;
class zoMediaParserManager;
class zoFileCacheManager;
class CDSEntryInfo;
class CDSResourceInfo;
class UPnPPrinterPushControllerModule;
struct Ondex_Printer_ChainObject;

struct ONDEX_API UPnPPrinterJobImage {
    zoCString mURI;
    zoCString mTitle;
};

// Job states.
enum {
    kUPnPPrinterJob_Created = 0,
    kUPnPPrinterJob_Queuing = 1,
    kUPnPPrinterJob_Queued = 2,
    kUPnPPrinterJob_Processing = 3,
    kUPnPPrinterJob_Printed = 4,
    kUPnPPrinterJob_Error = 5,
    kUPnPPrinterJob_Canceled = 6,
    kUPnPPrinterJob_TemporaryError = 7
};

// One print request for one printer; its settings are checked against the
// copy of the printer's capabilities taken at construction.
class ONDEX_API UPnPPrinterJob : public zoRefCounted {
public:
    UPnPPrinterJob(UPnPPrinterControlPointModule* aModule, UPnPPrinter* aPrinter);
    ~UPnPPrinterJob() override;

    bool SetSides(const zoCString& aValue);
    bool SetNumberUp(const zoCString& aValue);
    bool SetOrientation(const zoCString& aValue);
    bool SetQuality(const zoCString& aValue);
    bool SetMediaSize(const zoCString& aValue);
    bool SetMediaType(const zoCString& aValue);
    // 0 is refused and the stored count stays.
    bool SetCopies(unsigned long aCount);
    // 0 is stored as 1.
    void SetImagePerPage(unsigned int aCount) { mImagesPerPage = aCount == 0 ? 1 : aCount; }

    zoCString GetSides() const { return mSides; }
    zoCString GetNumberUp() const { return mNumberUp; }
    zoCString GetOrientation() const { return mOrientation; }
    zoCString GetQuality() const { return mPrintQuality; }
    zoCString GetMediaSize() const { return mMediaSize; }
    zoCString GetMediaType() const { return mMediaType; }
    zoCString GetDocumentFormat() const { return mDocumentFormat; }
    zoCString GetCriticalAttributesList() const { return mCriticalAttributes; }
    zoCString GetURI() const { return mURI; }
    zoCString GetPrinterUDN() const { return mPrinterUDN; }
    unsigned long GetCopies() const { return mCopies; }
    unsigned int GetImagePerPage() const { return mImagesPerPage; }
    UPnPPrinterJobState& GetJobState() { return mJobState; }
    const UPnPPrinterCapabilities& GetPrinterCapabilities() const { return mCapabilities; }
    zoError GetError() const { return mError; }
    int GetState() const { return mState; }
    const char* GetStateStr() const;
    bool GetMarginsAndFullBleedSupport(zoCString& aMargins, bool* aFullBleed) const;

    void SetURI(const zoCString& aURI) { mURI = aURI; }
    void SetError(const zoError& anError) { mError = anError; }

    unsigned GetImageCount() const { return (unsigned)mImages.size(); }
    zoCString GetImageURI(unsigned int anIndex) const;
    zoCString GetImageTitle(unsigned int anIndex) const;
    bool RemoveImage(unsigned int anIndex);

    // A local image file, published through the printer push module.
    zoError AddImage(const zoCString& aFile);
    // An image already on the network; an empty title stores the URI.
    zoError AddImage(const zoCString& aURI, const zoCString& aProtocolInfo, const zoCString& aTitle);
    // The content-directory item's resource that suits the printer best.
    zoError AddImage(CDSEntryInfo* anEntry, CDSResourceInfo* aResource);

    // The page and image markup that replaces an image tag of a template.
    zoCString GetImageMarkup() const;

    // The catalogue's matching templates, asked afresh on each call.
    unsigned GetTemplateCount();
    UPnPTemplateInfo* GetTemplate(unsigned int anIndex);

    bool Register();
    bool SetState(int aState);
    void SetQueued(int aCode, long aPrinterJobId);
    void Update(const UPnPPrinterJobState& aJobState, int aHow);

    // "http-get:*:<format>" for each XHTML image format, comma-separated.
    zoCString GetSinkProtocols() const;

private:
    friend class UPnPPrinterControlPointModule;
    void Notify();

    UPnPPrinterControlPointModule* mModule;
    UPnPPrinterCapabilities mCapabilities;
    int32_t mState;
    zoError mError;
    zoCString mPrinterUDN;
    std::vector<UPnPPrinterJobImage> mImages;
    unsigned long mCopies;
    zoCString mSides;
    zoCString mNumberUp;
    zoCString mOrientation;
    zoCString mPrintQuality;
    zoCString mCriticalAttributes;
    zoCString mMediaSize;
    zoCString mMediaType;
    zoCString mDocumentFormat;
    zoCString mURI;
    uint32_t mImagesPerPage;
    UPnPPrinterJobState mJobState;
    // The module holds a print document of this job.
    bool mfHasDocument;
};

class ONDEX_API UPnPPrinterControlPointModule : public UPnPControlPointModule {
public:
    // Adds itself to the stack. The engine and the parsers may be null.
    UPnPPrinterControlPointModule(UPnPStack* aStack, const zoCString& aUserName, zoStreamingEngine* anEngine,
                                  zoMediaParserManager* aParsers, const zoCString& aConfigFile);

    // Event-loop thread: added, removed and event commands; no event command
    // for a handle without a printer object.
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDeviceHandle,
                            bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // The known printer with that UDN; null when none or being removed.
    UPnPPrinter* GetPrinter(const zoCString& aUDN);
    CmdPrinterCancelJob* CancelJob(UPnPPrinter* aPrinter, long aJobId);
    // Writes the job's XHTML-print document into the print-file cache,
    // publishes it and returns the command that sends it to the printer
    // (completed at once with the job's error when that failed).
    CmdPrinterCreateURIJob* QueueJob(const zoRef<UPnPPrinterJob>& aJob);
    // The catalogue's answer for the job; the caller deletes the array.
    zoArray_t* GetTemplates(const zoRef<UPnPPrinterJob>& aJob);
    // A published file left the push module's table.
    void FileRemoved(const zoCString& aPath);
    // The job's documents are no longer needed (it ended or is deleted):
    // each leaves the print-file cache at once, and the push module's table
    // at once or, while a printer still reads it, at the next queuing.
    void ReleaseDocuments(UPnPPrinterJob* aJob);
    // A printer was removed: the documents of its jobs are released.
    void CommandCompleted(UPnPCommand* aCommand) override;
    // Documents of live jobs, and released ones whose URI is still in use.
    unsigned GetDocumentCount() const { return (unsigned)mDocuments.size(); }
    // Fills an empty user name and an empty job name ("<user>-JOB-<n>").
    void SetJobName(UPnPPrinterJob* aJob);

    UPnPStack* GetStack() const { return mStack; }
    zoMediaParserManager* GetMediaParserManager() const { return mParsers; }
    // Null when the stack refused this module.
    UPnPPrinterPushControllerModule* GetPrinterPushControllerModule() const { return mPushModule; }
    Ondex_Printer_ChainObject* GetPrinterControlPoint() const { return mPrinterCP; }
    // The print-file cache; null when the stack refused this module.
    zoFileCacheManager* GetFileCache() const { return mFileCache; }
    const UPnPPrinterTemplates& GetTemplateCatalogue() const { return mTemplates; }
    // "CacheMaxSize", in kilobytes.
    uint32_t GetCacheSize() const { return mCacheSize; }
    const zoCString& GetTemplateDirectory() const { return mTemplateDirectory; }

    ~UPnPPrinterControlPointModule() override;

private:
    // One print document in the cache; mJob is null once it is released.
    struct PrintDocument {
        zoCString mName;
        zoCString mPath;
        UPnPPrinterJob* mJob;
    };

    void LoadConfig();
    zoCString PrintFileName(uint32_t anImagesPerPage);
    void WriteDocument(UPnPPrinterJob* aJob, UPnPPrinter* aPrinter, UPnPTemplateInfo* aTemplate);
    // Removes the files of released documents and their URIs that are not
    // in use.
    void SweepReleased();

    UPnPStack* mStack;
    Ondex_Printer_ChainObject* mPrinterCP;
    UPnPPrinterPushControllerModule* mPushModule;
    zoMediaParserManager* mParsers;
    zoCString mUserName;
    zoFileCacheManager* mFileCache;
    zoCString mConfigReadOnlyDir;
    zoCString mConfigReadWriteDir;
    uint32_t mCacheSize;
    uint32_t mJobCounter;
    bool mfOwnsParsers;
    UPnPPrinterTemplates mTemplates;
    zoCString mTemplateDirectory;
    std::list<PrintDocument> mDocuments; // in the order they were made
};

#endif
