/*
 * Turns a print job into an XHTML document that a UPnP printer can fetch, and carries out the
 * printer commands of the stack. A job checks settings and images against its own copy of the
 * printer's capabilities. QueueJob() then fills a template with the job's image markup, writes the
 * result to the file cache, gets a URI for it from the push module and returns the command that
 * Perform() later sends. Answers come back through SetQueued() and Update(), which move the job's
 * state and tell the host. Module and job share the mDocuments records and the mfHasDocument flag,
 * which must change together because a record holds a bare job pointer.
 */
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"

#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterPushControllerModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/UPnPUtil/UPnPUtil.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoFileCacheManager.h"
#include "platform/zo/zoFileOffset.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoPathName.h"
#include "platform/zo/zoStringSubstitution.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoConfigConfig.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

enum { kPrinter_LogModule = 112 };

const char* const kConfigSection = "PrinterController";
const char* const kCatalogueFile = "PrinterControllerTemplates.ini";
const uint32_t kDefaultCacheSize = 100;           // kilobytes
const unsigned kPushURICount = 100;
// WriteDocument() waits kCacheRetryMs after each failed try, so a cache that keeps refusing blocks
// the calling thread for 20 * 100 ms = 2 seconds before the job gets its error.
const unsigned kCacheAttempts = 20;
const unsigned kCacheRetryMs = 100;
const size_t kMaxTemplateSize = 1024 * 1024;      // a template is read whole into memory
const char* const kNotSupported = "File of mime type '%s' is not supported by the printer";

// The text XML-escaped for an attribute value.
void AppendEscaped(zoCString& anOut, const zoCString& aText)
{
    // Works byte by byte. The five escaped characters are ASCII, so the bytes of a UTF-8 sequence
    // pass through unchanged. An address ending in "?a=1&b=2" comes out as "?a=1&amp;b=2", which
    // keeps the src attribute well formed.
    for (const char* c = aText.c_str(); *c != '\0'; ++c) {
        switch (*c) {
        case '&': anOut += "&amp;"; break;
        case '<': anOut += "&lt;"; break;
        case '>': anOut += "&gt;"; break;
        case '"': anOut += "&quot;"; break;
        case '\'': anOut += "&apos;"; break;
        default: anOut += *c; break;
        }
    }
}

// Opens a page div and leaves it open; GetImageMarkup() writes the closing tag. The last page gets
// a class of its own, so a template's style sheet can treat it differently.
void AppendPageOpening(zoCString& anOut, bool aLast)
{
    anOut.AppendFormat("<div class=\"%s\">", aLast ? "page_last" : "page");
}

// aPosition counts from 1 and starts again on each page, so the class "img1" marks the first image
// of every page.
void AppendImage(zoCString& anOut, unsigned long aPosition, const zoCString& aURI)
{
    anOut.AppendFormat("<div class=\"img%lu\"><img src=\"", aPosition);
    AppendEscaped(anOut, aURI);
    anOut.AppendFormat("\" class=\"img_%lu_%ludeg\" alt=\"photo\"/></div>", 23ul, 0ul);
}

} // namespace

// Builds the page divs that replace an image tag in a template. With 5 images and 2 per page there
// are 5 / 2 + 1 = 3 pages: images 1 and 2, then 3 and 4 in "page" divs, and image 5 alone in
// "page_last". An images-per-page value of 0 counts as 1, which keeps the division defined.
zoCString UPnPPrinterJob::GetImageMarkup() const
{
    const unsigned long count = GetImageCount();
    const unsigned long perPage = GetImagePerPage() == 0 ? 1 : GetImagePerPage();
    zoCString markup;
    if (count == 0) {
        // No image: one empty last page.
        AppendPageOpening(markup, true);
        markup += "</div>";
        return markup;
    }
    // Rounds up without adding to count first, so a large count cannot overflow.
    const unsigned long pages = count / perPage + (count % perPage != 0 ? 1 : 0);
    unsigned long page = 0;
    unsigned long position = 0;
    AppendPageOpening(markup, pages == 1);
    for (unsigned long i = 0; i < count; ++i) {
        ++position;
        AppendImage(markup, position, GetImageURI((unsigned)i));
        if (position == perPage) {
            ++page;
            position = 0;
            markup += "</div>";
            // A full page opens the next one only while images remain. With 4 images and 2 per
            // page, the fourth image closes page 2 and no empty third page follows.
            if (i + 1 < count && page < pages)
                AppendPageOpening(markup, page + 1 == pages);
        } else if (i + 1 == count) {
            markup += "</div>";
        }
    }
    return markup;
}

namespace {

// Called for each tag found while WriteDocument() fills a template; aUser is the job. The
// comparison covers five characters, so every tag name that begins with "image" is replaced by the
// whole image markup. The answer is a fresh zoStrdup() string in both cases.
char* TagCallback(const char* aName, void* aUser)
{
    if (strncmp(aName, "image", 5) != 0)
        return zoStrdup(zoCString::FromFormat("%%<%s%%>", aName).c_str());
    return zoStrdup(static_cast<UPnPPrinterJob*>(aUser)->GetImageMarkup().c_str());
}

struct CommandName {
    unsigned long mID;
    const char* mName;
};

const CommandName kCommandNames[] = {
    {kCmdPrinterSubscribe_ID, "PrinterSubscribe"},
    {kCmdPrinterUnSubscribe_ID, "PrinterUnSubscribe"},
    {kCmdPrinterAdded_ID, "PrinterDeviceAdded"},
    {kCmdPrinterRemoved_ID, "PrinterDeviceRemoved"},
    {kCmdPrinterRelease_ID, "PrinterRelease"},
    {kCmdPrinterEvent_ID, "PrinterEvent"},
    {kCmdPrinterCancelJob_ID, "PrinterCancelJob"},
    {kCmdPrinterCreateURIJob_ID, "PrinterCreateURIJob"},
    {kCmdPrinterGetAttributes_ID, "PrinterGetAttributes"},
    {kCmdPrinterJobChanged_ID, "PrinterJobChanged"},
    {kCmdPrinterStateChanged_ID, "PrinterStateChanged"},
    {kCmdPrinterGetMargins_ID, "PrinterGetmargins"},
};

// Indexed directly by the job state in GetStateStr(), so the order must follow the
// kUPnPPrinterJob_ values, with the text for TemporaryError last. A new state needs a text here
// and a new upper bound there.
const char* const kStateTexts[] = {"Created", "Queuing",  "Queued",   "Processing",
                                   "Printed", "Error",    "Canceled", "Temporary error"};

// The preferred text when the list holds it, else the list's default, else
// its first value, else the preferred text.
zoCString InitialValue(const UPnPListVariable* aList, const zoCString& aPreferred)
{
    if (aList == nullptr)
        return aPreferred;
    // The preferred text wins over the printer's own default. For a list "portrait,landscape" with
    // default "portrait", a preferred "landscape" is still the one chosen.
    if (aList->GetList().Has(aPreferred.c_str(), true))
        return aPreferred;
    zoCString value = aList->GetDefaultValue();
    if (!value.IsEmpty())
        return value;
    if (aList->GetList().GetCount() > 0)
        return aList->GetList().Get(0);
    return aPreferred;
}

// A null list holds nothing. A setting that the printer does not describe is therefore refused by
// its setter, and a null image format list refuses every image.
bool Holds(const UPnPListVariable* aList, const zoCString& aValue)
{
    return aList != nullptr && aList->GetList().Has(aValue.c_str(), true);
}

// TemporaryError counts as an end too: such a job leaves the printer's list and gives up its
// document, so another try has to go through QueueJob() again.
bool IsFinalState(int aState)
{
    return aState == kUPnPPrinterJob_Printed || aState == kUPnPPrinterJob_Error ||
           aState == kUPnPPrinterJob_Canceled || aState == kUPnPPrinterJob_TemporaryError;
}

} // namespace

// ---- UPnPPrinterJob

UPnPPrinterJob::UPnPPrinterJob(UPnPPrinterControlPointModule* aModule, UPnPPrinter* aPrinter)
    : mModule(aModule), mCapabilities(aPrinter->mCapabilities), mState(kUPnPPrinterJob_Created),
      mPrinterUDN(aPrinter->mUDN), mCopies(1), mCriticalAttributes("none"), mImagesPerPage(1),
      mJobState(zoCString()), mfHasDocument(false)
{
    // The job's state was just built from an empty text, so the module fills in the user name and
    // a numbered job name here.
    if (mModule != nullptr)
        mModule->SetJobName(this);
    mSides = InitialValue(mCapabilities.mSides, zoCString("1"));
    mNumberUp = InitialValue(mCapabilities.mNumberUp, zoCString("1"));
    mOrientation = InitialValue(mCapabilities.mOrientations, zoCString("landscape"));
    mPrintQuality = InitialValue(mCapabilities.mPrintQualities, zoCString("normal"));
    // The list's own default is passed as the preferred text, so the result is that default when
    // the list holds it, else the first entry.
    if (mCapabilities.mMediaTypes != nullptr)
        mMediaType = InitialValue(mCapabilities.mMediaTypes, mCapabilities.mMediaTypes->GetDefaultValue());
    // Must come after the media type is set: SetMediaSize() checks the current type against the
    // new size and replaces it with "device-setting" when the pair is not in the media table. In
    // the other order an unmatched type would stay.
    if (mCapabilities.mMediaSizes != nullptr)
        SetMediaSize(InitialValue(mCapabilities.mMediaSizes, mCapabilities.mMediaSizes->GetDefaultValue()));
    // The "-e" format is preferred to the plain one. A printer that lists neither gets its own
    // default format, and without a list mDocumentFormat stays empty.
    const UPnPListVariable* formats = mCapabilities.mDocumentFormats;
    if (Holds(formats, zoCString("application/xhtml-print-e")))
        mDocumentFormat = "application/xhtml-print-e";
    else if (Holds(formats, zoCString("application/xhtml-print")))
        mDocumentFormat = "application/xhtml-print";
    else if (formats != nullptr)
        mDocumentFormat = formats->GetDefaultValue();
}

// A document record in the module points at this job without a reference, so the pointer has to be
// cleared before the job is gone. The module's destructor clears mfHasDocument for the jobs in its
// records, which keeps this call from reaching a module that no longer exists.
UPnPPrinterJob::~UPnPPrinterJob()
{
    if (mfHasDocument && mModule != nullptr)
        mModule->ReleaseDocuments(this);
}

bool UPnPPrinterJob::SetSides(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mSides, aValue))
        return false;
    mSides = aValue;
    return true;
}

bool UPnPPrinterJob::SetNumberUp(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mNumberUp, aValue))
        return false;
    mNumberUp = aValue;
    return true;
}

bool UPnPPrinterJob::SetOrientation(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mOrientations, aValue))
        return false;
    mOrientation = aValue;
    return true;
}

bool UPnPPrinterJob::SetQuality(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mPrintQualities, aValue))
        return false;
    mPrintQuality = aValue;
    return true;
}

// A size outside the printer's list changes nothing. An accepted size may also change the media
// type, so a caller who sets both should set the size first and read the type back afterwards.
bool UPnPPrinterJob::SetMediaSize(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mMediaSizes, aValue))
        return false;
    mMediaSize = aValue;
    zoCSVStringList types = mCapabilities.GetMediaTypeListForMediaSize(mMediaSize.c_str());
    if (!types.Has(mMediaType.c_str(), true))
        mMediaType = "device-setting";
    return true;
}

// A type that the current size does not offer is replaced by "device-setting", and the call still
// succeeds if the printer lists that value. True therefore does not mean that aValue itself was
// stored. On false the former type stays.
bool UPnPPrinterJob::SetMediaType(const zoCString& aValue)
{
    zoCSVStringList types = mCapabilities.GetMediaTypeListForMediaSize(mMediaSize.c_str());
    zoCString candidate = types.Has(aValue.c_str(), true) ? aValue : zoCString("device-setting");
    if (!Holds(mCapabilities.mMediaTypes, candidate))
        return false;
    mMediaType = candidate;
    return true;
}

bool UPnPPrinterJob::SetCopies(unsigned long aCount)
{
    if (aCount == 0)
        return false;
    mCopies = aCount;
    return true;
}

const char* UPnPPrinterJob::GetStateStr() const
{
    if (mState < 0 || mState > kUPnPPrinterJob_TemporaryError)
        return "Unknown";
    return kStateTexts[mState];
}

// The media table is searched by size and type names, so "device-setting" is first replaced by the
// printer's default for that list. The job's own settings stay as they are.
bool UPnPPrinterJob::GetMarginsAndFullBleedSupport(zoCString& aMargins, bool* aFullBleed) const
{
    zoCString size = mMediaSize;
    if (size == "device-setting" && mCapabilities.mMediaSizes != nullptr)
        size = mCapabilities.mMediaSizes->GetDefaultValue();
    zoCString type = mMediaType;
    if (type == "device-setting" && mCapabilities.mMediaTypes != nullptr)
        type = mCapabilities.mMediaTypes->GetDefaultValue();
    return mCapabilities.GetMarginsAndFullBleedSupport(size.c_str(), type.c_str(), aMargins, aFullBleed);
}

// An index past the end gives an empty string, not an error.
zoCString UPnPPrinterJob::GetImageURI(unsigned int anIndex) const
{
    return anIndex < mImages.size() ? mImages[anIndex].mURI : zoCString();
}

zoCString UPnPPrinterJob::GetImageTitle(unsigned int anIndex) const
{
    return anIndex < mImages.size() ? mImages[anIndex].mTitle : zoCString();
}

bool UPnPPrinterJob::RemoveImage(unsigned int anIndex)
{
    if (anIndex >= mImages.size())
        return false;
    mImages.erase(mImages.begin() + anIndex);
    return true;
}

// Adds a local file, which the push module has to publish before the printer can fetch it. The
// image joins the list as the last step, so a failure at any point leaves mImages as it was. The
// error is returned and not stored in the job's mError.
zoError UPnPPrinterJob::AddImage(const zoCString& aFile)
{
    zoPathName path;
    if (!path.MakeFilePath(aFile.c_str()) || !path.FileExists())
        return zoError(kOndexStatus_PrintDocumentFailed, zoCString());
    zoMediaParserManager* parsers = mModule != nullptr ? mModule->GetMediaParserManager() : nullptr;
    zoMediaInfo* info = nullptr;
    if (parsers != nullptr) {
        zoFileMediaParserStream stream(path);
        info = parsers->Parse(&stream);
    }
    if (info == nullptr)
        return zoError(kOndexStatus_UnsupportedImage, zoCString("Unable to parse the file"));
    // The MIME type comes from the parsed content, not from the file name. A file without that
    // entry counts as application/octet-stream and goes through the same format check.
    zoCString mimeType = info->GetCString("mt", "application/octet-stream");
    delete info;
    if (!Holds(mCapabilities.mXHTMLImageFormats, mimeType))
        return zoError(kOndexStatus_UnsupportedImage, zoCString::FromFormat(kNotSupported, mimeType.c_str()));
    // mModule needs no test here: without a module there are no parsers, info stays null and the
    // method has already returned.
    UPnPPrinterPushControllerModule* push = mModule->GetPrinterPushControllerModule();
    zoCString uri = push != nullptr ? push->GetURI(mCapabilities.mURIHost, mCapabilities.mIPv4Address,
                                                   path.GetFullPath())
                                    : zoCString();
    if (uri.IsEmpty())
        return zoError(kOndexStatus_PublishFailed, zoCString("Push controller failed generating an URI"));
    mImages.push_back(UPnPPrinterJobImage{uri, path.GetFileName()});
    return zoError();
}

// Adds an image that already has a URI, so nothing is published. The MIME type is read from the
// protocol info text alone; the image itself is not opened. An empty title is replaced by the URI.
zoError UPnPPrinterJob::AddImage(const zoCString& aURI, const zoCString& aProtocolInfo, const zoCString& aTitle)
{
    zoDLNAProtocolInfo_t* info = zoDLNAProtocolInfo_New(aProtocolInfo.c_str(), aProtocolInfo.length());
    const char* type = info != nullptr ? zoDLNAProtocolInfo_GetMimeType(info) : nullptr;
    // The text belongs to info, so it is taken into mimeType before info is deleted.
    zoCString mimeType(type != nullptr ? type : "");
    zoDLNAProtocolInfo_Delete(info);
    if (!Holds(mCapabilities.mXHTMLImageFormats, mimeType))
        return zoError(kOndexStatus_UnsupportedImage, zoCString::FromFormat(kNotSupported, mimeType.c_str()));
    mImages.push_back(UPnPPrinterJobImage{aURI, aTitle.IsEmpty() ? aURI : aTitle});
    return zoError();
}

// Formats "image/jpeg" and "image/png" give "http-get:*:image/jpeg,http-get:*:image/png". These
// entries have three fields; the CDS form of AddImage() builds its own text because its parser
// wants four.
zoCString UPnPPrinterJob::GetSinkProtocols() const
{
    zoCString sinks;
    const UPnPListVariable* formats = mCapabilities.mXHTMLImageFormats;
    for (unsigned i = 0; formats != nullptr && i < formats->GetList().GetCount(); ++i) {
        if (i > 0)
            sinks += ",";
        sinks.AppendFormat("http-get:*:%s", formats->GetList().Get(i).c_str());
    }
    return sinks;
}

// Picks the resource of a content directory entry that suits this printer and hands its URI to the
// URI form of AddImage(), which checks the MIME type again. The printer must still be known to the
// stack, because its IP address takes part in the choice. anEntry may be null; the URI then serves
// as the title.
zoError UPnPPrinterJob::AddImage(CDSEntryInfo* anEntry, CDSResourceInfo* aResource)
{
    UPnPPrinter* printer = mModule != nullptr ? mModule->GetPrinter(mPrinterUDN) : nullptr;
    if (printer == nullptr)
        return zoError(kOndexStatus_DeviceRemoved, zoCString("Printer is no more available"));
    if (aResource == nullptr)
        return zoError(kOndexStatus_UnsupportedImage, zoCString("Media has no resource"));
    // The list parser takes four fields per entry: each format's entry gets
    // the open fourth field, so the list holds every format.
    zoCString sinkText;
    const UPnPListVariable* formats = mCapabilities.mXHTMLImageFormats;
    for (unsigned i = 0; formats != nullptr && i < formats->GetList().GetCount(); ++i)
        sinkText.AppendFormat("%shttp-get:*:%s:*", i > 0 ? "," : "", formats->GetList().Get(i).c_str());
    zoDLNAProtocolInfoList_t* sinks = zoDLNAProtocolInfoList_New(sinkText.c_str());
    bool firstPass = false;
    int best = CDSResourceInfo::GetBestResourceIndex(sinks, aResource->GetPackedData(), &firstPass,
                                                     zoCString("http"), printer->GetIPAddress(), 8);
    zoError result;
    // Only the first pass matches the printer's formats; the second takes
    // any resource.
    if (best == -1 || !firstPass)
        result = zoError(kOndexStatus_UnsupportedImage, zoCString("Media has no resource that matches printer capability"));
    else
        result = AddImage(aResource->GetInfoAsCString((unsigned long)best, kUPnPDIDL_Res_URI),
                          aResource->GetInfoAsCString((unsigned long)best, kUPnPDIDL_Res_ProtocolInfo),
                          anEntry != nullptr ? anEntry->GetInfoAsCString(kUPnPDIDL_Entry_Title) : zoCString());
    zoDLNAProtocolInfoList_Delete(sinks);
    return result;
}

// Each call has the module match the templates anew against the job as it is now, so the count can
// change after a setting or an image changes.
unsigned UPnPPrinterJob::GetTemplateCount()
{
    if (mModule == nullptr)
        return 0;
    zoArray_t* answer = mModule->GetTemplates(zoRef<UPnPPrinterJob>(this));
    unsigned count = zoArray_GetCount(answer);
    zoArray_Delete(answer);
    return count;
}

// anIndex refers to a newly made answer, so an index found before the job changed may name another
// template now. The answer array is deleted here, while the template it points to is returned and
// is not the caller's to delete.
UPnPTemplateInfo* UPnPPrinterJob::GetTemplate(unsigned int anIndex)
{
    if (mModule == nullptr)
        return nullptr;
    zoArray_t* answer = mModule->GetTemplates(zoRef<UPnPPrinterJob>(this));
    UPnPTemplateInfo* found = nullptr;
    if (anIndex < zoArray_GetCount(answer))
        found = static_cast<UPnPMatchingTemplate*>(zoArray_At(answer, anIndex))->mTemplate;
    zoArray_Delete(answer);
    return found;
}

// The command carries a reference to the job, which keeps the job alive until the host has been
// told. Perform() completes it with OK and without a device, so it also gets through when the
// printer is gone.
void UPnPPrinterJob::Notify()
{
    if (mModule != nullptr && mModule->GetStack() != nullptr)
        new CmdPrinterJobChanged(mModule->GetStack(), zoRef<UPnPPrinterJob>(this));
}

// Setting the present state again returns false and tells nobody. A new state is stored in any
// case, but the host is told only while the printer can still be found. The order matters for a
// final state: the host is told, the printer's list lets the job go, then the document is
// released.
bool UPnPPrinterJob::SetState(int aState)
{
    UPnPPrinter* printer = mModule != nullptr ? mModule->GetPrinter(mPrinterUDN) : nullptr;
    if (aState == mState)
        return false;
    mState = aState;
    if (printer != nullptr) {
        // Keeps the job alive while the printer's list lets it go.
        zoRef<UPnPPrinterJob> self(this);
        Notify();
        if (IsFinalState(aState))
            printer->UnregisterJob(self);
    }
    // An ended job's document is printed, or never will be.
    if (IsFinalState(aState) && mfHasDocument && mModule != nullptr)
        mModule->ReleaseDocuments(this);
    return true;
}

// Puts the job in the printer's list, or in the Error state if mError is set or the printer is
// gone. It relies on mError describing the current attempt, which is why QueueJob() resets and
// fills it first. A missing printer overwrites any earlier error with DeviceRemoved.
bool UPnPPrinterJob::Register()
{
    UPnPPrinter* printer = mModule != nullptr ? mModule->GetPrinter(mPrinterUDN) : nullptr;
    if (printer != nullptr && !mError.IsError()) {
        zoRef<UPnPPrinterJob> self(this);
        SetState(kUPnPPrinterJob_Queuing);
        printer->RegisterJob(self);
    } else {
        if (printer == nullptr)
            mError.SetError(kOndexStatus_DeviceRemoved, zoCString());
        SetState(kUPnPPrinterJob_Error);
    }
    return !mError.IsError();
}

// Takes the printer's answer to the request. Code 0 stores the printer's job ID, by which later
// events are matched to this job, and leaves the state alone. Any other code ends the job, and
// aPrinterJobId is then ignored.
void UPnPPrinterJob::SetQueued(int aCode, long aPrinterJobId)
{
    if (aCode == 0) {
        mJobState.mJobId = (int32_t)aPrinterJobId;
        Notify();
        return;
    }
    const char* text = "";
    if (aCode == 765)
        text = "Temporary error, retry later";
    else if (aCode == 760)
        text = "Printer internal error";
    else if (aCode == 716)
        text = "Invalid Job ID";
    // The error is stored before the state changes, because SetState() announces the job and the
    // host may read the error from it.
    mError.SetError(aCode, zoCString(text));
    SetState(kUPnPPrinterJob_Error);
}

// Copies just the three progress fields, so the job keeps its ID, job name and user name whatever
// the event text held. aHow 0 means failed, 1 ended with the completion text deciding how, and 2
// processing. These three announce through SetState(), so a repeated state is silent, while any
// other value calls Notify() directly.
void UPnPPrinterJob::Update(const UPnPPrinterJobState& aJobState, int aHow)
{
    mJobState.mMediaSheetsCompleted = aJobState.mMediaSheetsCompleted;
    mJobState.mCompletionState = aJobState.mCompletionState;
    mJobState.mSixthEntry = aJobState.mSixthEntry;
    switch (aHow) {
    case 0:
        SetState(kUPnPPrinterJob_Error);
        break;
    case 1:
        if (aJobState.Canceled())
            SetState(kUPnPPrinterJob_Canceled);
        else if (aJobState.Successful())
            SetState(kUPnPPrinterJob_Printed);
        else
            SetState(kUPnPPrinterJob_Error);
        break;
    case 2:
        SetState(kUPnPPrinterJob_Processing);
        break;
    default:
        Notify();
        break;
    }
}

// ---- UPnPPrinterControlPointModule

UPnPPrinterControlPointModule::UPnPPrinterControlPointModule(UPnPStack* aStack, const zoCString& aUserName,
                                                             zoStreamingEngine* anEngine, zoMediaParserManager* aParsers,
                                                             const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPPrinterFirstCommandID, kUPnPPrinterLastCommandID, "Printer", aConfigFile),
      mStack(aStack), mPrinterCP(nullptr), mPushModule(nullptr), mParsers(aParsers), mUserName(aUserName),
      mFileCache(nullptr), mCacheSize(0), mJobCounter(0), mfOwnsParsers(false)
{
    // Must run before LoadConfig(), which builds the template directory from the paths filled in
    // here.
    zoConfigConfig::GetConfigPaths(mConfigReadOnlyDir, mConfigReadWriteDir, "ConfigPath.ini");
    LoadConfig();
    if (!AddModuleToStack(aStack)) {
        // A second printer module: the first one's push module and print
        // files stay untouched.
        return;
    }
    // Parsers passed in stay the caller's. Those made here are marked with mfOwnsParsers, and the
    // destructor deletes them.
    if (mParsers == nullptr) {
        mParsers = new zoMediaParserManager(nullptr);
        mParsers->AddStandardParsers(0);
        mfOwnsParsers = true;
    }
    mPushModule = new UPnPPrinterPushControllerModule(aStack, this, anEngine, mParsers, aConfigFile, kPushURICount);
    // mCacheSize is in kilobytes: the default 100 becomes 102400 bytes. The cast comes before the
    // multiplication because 4194304 kilobytes times 1024 would already wrap to 0 in 32 bits.
    mFileCache = zoFileCacheManager::New((uint64_t)mCacheSize * 1024, zoCString(), zoCString(kConfigSection),
                                         zoCString());
    // No job of this module can own a file yet, so whatever an earlier run left in the cache is
    // dropped.
    if (mFileCache != nullptr)
        mFileCache->Empty(false);
    else
        zoLog(kzoLog_Error, kPrinter_LogModule, "No print-file cache: print jobs cannot be queued\n");
}

UPnPPrinterControlPointModule::~UPnPPrinterControlPointModule()
{
    // Jobs the host still holds no longer reach this module.
    for (PrintDocument& document : mDocuments)
        if (document.mJob != nullptr)
            document.mJob->mfHasDocument = false;
    mDocuments.clear();
    if (mFileCache != nullptr) {
        mFileCache->Empty(false);
        delete mFileCache;
    }
    if (mfOwnsParsers)
        delete mParsers;
}

// Finds the template directory below the read-only configuration directory: "/conf" with the
// default TemplatePath gives "/conf/PrinterControllerTemplate". A missing slash is added, and an
// empty configuration directory leaves the template path on its own.
void UPnPPrinterControlPointModule::LoadConfig()
{
    zoConfig config(mConfigReadOnlyDir, mConfigReadWriteDir, GetConfigFile());
    zoCString templatePath = config.GetCString(kConfigSection, "TemplatePath", "PrinterControllerTemplate");
    mCacheSize = config.GetUInt32(kConfigSection, "CacheMaxSize", kDefaultCacheSize);
    zoCString directory = mConfigReadOnlyDir;
    if (!directory.IsEmpty() && directory.c_str()[directory.length() - 1] != '/')
        directory += "/";
    directory += templatePath;
    zoPathName path;
    // If the path cannot be made into a directory path, the joined text is used as it stands.
    mTemplateDirectory = path.MakeDirPath(directory.c_str()) ? path.GetFullPath() : directory;
    mTemplates.Load(mTemplateDirectory, zoCString(), zoCString(kCatalogueFile));
}

zoArray_t* UPnPPrinterControlPointModule::GetTemplates(const zoRef<UPnPPrinterJob>& aJob)
{
    return mTemplates.GetTemplates(aJob);
}

// Forgets a print document whose file is gone. The job's mfHasDocument is left set; a later
// ReleaseDocuments() then finds no record for the job and simply clears the flag.
void UPnPPrinterControlPointModule::FileRemoved(const zoCString& aPath)
{
    zoPathName path;
    if (mFileCache == nullptr || !path.MakeFilePath(aPath.c_str()))
        return;
    // Only a print document of this cache: a published image of the same
    // name elsewhere leaves the cache alone.
    if (path.GetFullPath() != mFileCache->GetFullPath(path.GetFullName()))
        return;
    mFileCache->RemoveTempFile(path.GetFullName());
    mDocuments.remove_if([&](const PrintDocument& aDocument) { return aDocument.mName == path.GetFullName(); });
}

// Separates the job from its records. A null mJob marks a record as released; the record itself
// may outlive this call, since SweepReleased() keeps it while its URI is in use.
void UPnPPrinterControlPointModule::ReleaseDocuments(UPnPPrinterJob* aJob)
{
    for (PrintDocument& document : mDocuments)
        if (document.mJob == aJob)
            document.mJob = nullptr;
    aJob->mfHasDocument = false;
    SweepReleased();
}

// Acts when a printer's removal completes. Documents meant for that printer are released, matched
// by UDN because jobs hold no printer pointer. Clearing mfHasDocument with mJob keeps the pair in
// step, so the job's destructor has nothing left to release.
void UPnPPrinterControlPointModule::CommandCompleted(UPnPCommand* aCommand)
{
    if (aCommand->mCommandID != kCmdPrinterRemoved_ID)
        return;
    UPnPPrinter* printer = static_cast<CmdPrinterRemoved*>(aCommand)->mPrinter;
    if (printer == nullptr)
        return;
    for (PrintDocument& document : mDocuments) {
        if (document.mJob != nullptr && document.mJob->GetPrinterUDN() == printer->mUDN) {
            document.mJob->mfHasDocument = false;
            document.mJob = nullptr;
        }
    }
    SweepReleased();
}

// Erases the released records whose URI the push module gives up. A record that stays gets another
// try at the next sweep, which comes with the next release, printer removal or new document.
void UPnPPrinterControlPointModule::SweepReleased()
{
    for (auto it = mDocuments.begin(); it != mDocuments.end();) {
        if (it->mJob != nullptr) {
            ++it;
            continue;
        }
        // The file goes at once: a printer still reading it keeps its open
        // file. A URI in use stays until a later sweep or its eviction.
        if (mFileCache != nullptr)
            mFileCache->RemoveTempFile(it->mName);
        if (mPushModule == nullptr || mPushModule->RemoveFilePath(it->mPath))
            it = mDocuments.erase(it);
        else
            ++it;
    }
}

// For 2 images per page the name is "2_", a new UUID and ".xhtml". The UUID keeps the documents of
// different jobs apart in the one cache directory.
zoCString UPnPPrinterControlPointModule::PrintFileName(uint32_t anImagesPerPage)
{
    char* uuid = UPnPUtil_BuildUUID();
    zoCString name = zoCString::FromFormat("%lu_", (unsigned long)anImagesPerPage);
    name += uuid != nullptr ? uuid : "";
    name += ".xhtml";
    zoFree(uuid);
    return name;
}

// Makes the job's document and its URI. Failure is reported through the job's error alone, and the
// steps below test GetError() to learn whether an earlier one failed. The caller must therefore
// clear the job's error first, or an old one would stop a good document.
void UPnPPrinterControlPointModule::WriteDocument(UPnPPrinterJob* aJob, UPnPPrinter* aPrinter,
                                                  UPnPTemplateInfo* aTemplate)
{
    zoFile file;
    // A null template, meaning that none matched the job, takes the same way out as a file that
    // cannot be opened.
    if (aTemplate == nullptr || !aTemplate->GetFile().IsValid() ||
        !file.Open(aTemplate->GetFile().GetFullPath().c_str(), zoFile::kAccessRead, 3)) {
        aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Cannot open template file")));
        return;
    }
    size_t size = 0;
    char* templateText = nullptr;
    // Exactly 1048576 bytes are still accepted. The limit also means that size + 1 cannot wrap and
    // that the size fits the 32-bit count passed to Read().
    if (!zoFileOffset_to_size_t(file.Length(), &size) || size == SIZE_MAX || size > kMaxTemplateSize) {
        aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Template file is too large")));
    } else if ((templateText = static_cast<char*>(malloc(size + 1))) == nullptr) {
        aJob->SetError(zoError(kOndexStatus_NoMemory, zoCString()));
    } else {
        int32_t read = file.Read(templateText, (uint32_t)size);
        // A short read counts as a failure, so a cut-off template is not turned into a document.
        // The terminator is added because the substitution works on a C string.
        if (read < 0 || (size_t)read != size)
            aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Cannot read template file")));
        else
            templateText[size] = '\0';
    }
    file.Close();
    if (aJob->GetError().IsError()) {
        free(templateText);
        return;
    }
    // Replaces each tag between "%<" and ">%" with the text that TagCallback() returns for this
    // job.
    char* document = zoStringSubstitution_SubstituteEx(templateText, "%<", ">%", 0, TagCallback, aJob);
    free(templateText);
    if (document == nullptr) {
        aJob->SetError(zoError(kOndexStatus_NoMemory, zoCString()));
        return;
    }
    // URIs of ended jobs that were still in use go now.
    SweepReleased();
    zoFile* cached = nullptr;
    zoCString name;
    for (unsigned attempt = 0; attempt < kCacheAttempts && cached == nullptr; ++attempt) {
        // Each try uses a new name, so a clash with an existing file does not repeat itself.
        name = PrintFileName(aTemplate->GetImagesPerPage());
        bool existed = false;
        if (mFileCache != nullptr)
            cached = mFileCache->OpenCachedFile(name, &existed, 3);
        if (cached == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(kCacheRetryMs));
    }
    if (cached == nullptr) {
        aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Cannot create file to print in the cache")));
        free(document);
        return;
    }
    const size_t length = strlen(document);
    int32_t written = cached->Write(document, (uint32_t)length);
    free(document);
    if (written < 0 || (size_t)written != length)
        aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Cannot generate the file to print")));
    // An incomplete file leaves the cache at once.
    mFileCache->SetCachedFileState(name, cached, !aJob->GetError().IsError());
    if (!aJob->GetError().IsError()) {
        // Closed before the URI is requested, so the file is complete by the time a printer can
        // ask for it.
        cached->Close();
        zoCString uri = mPushModule != nullptr
                            ? mPushModule->GetURI(aPrinter->mLocalInterface, aPrinter->GetIPAddress(),
                                                  mFileCache->GetFullPath(name))
                            : zoCString();
        // Without a URI the printer could not fetch the file, so it leaves the cache at once and
        // no record is made.
        if (uri.IsEmpty()) {
            aJob->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("Push controller failed generating an URI")));
            mFileCache->RemoveTempFile(name);
        } else {
            // The URI, the record and the flag are set together, after the last step that can
            // fail. From here on the record holds a bare pointer to the job, and the flag is what
            // makes the job clear it.
            aJob->SetURI(uri);
            mDocuments.push_back(PrintDocument{name, mFileCache->GetFullPath(name), aJob});
            aJob->mfHasDocument = true;
        }
    }
    delete cached;
}

// Returns a command in every case; a failure is stored in the job and reaches the host when that
// command completes. The first matching template is used. For a printer that is gone, the job gets
// DeviceRemoved, Register() puts it in the Error state, and the command is made in its stack form.
CmdPrinterCreateURIJob* UPnPPrinterControlPointModule::QueueJob(const zoRef<UPnPPrinterJob>& aJob)
{
    UPnPPrinterJob* job = aJob.Get();
    UPnPPrinter* printer = GetPrinter(job->GetPrinterUDN());
    UPnPTemplateInfo* chosen = nullptr;
    zoArray_t* templates = GetTemplates(aJob);
    if (zoArray_GetCount(templates) != 0)
        chosen = static_cast<UPnPMatchingTemplate*>(zoArray_At(templates, 0))->mTemplate;
    zoArray_Delete(templates);
    // Queued again: the document made before is no longer this job's.
    if (job->mfHasDocument)
        ReleaseDocuments(job);
    // Clears the error of an earlier attempt, since both WriteDocument() and Register() take a
    // stored error as a failure of this one.
    job->SetError(zoError());
    if (printer == nullptr)
        job->SetError(zoError(kOndexStatus_DeviceRemoved, zoCString()));
    else
        WriteDocument(job, printer, chosen);
    // Must come before the command is made, so that the command meets a job whose error and state
    // are final for this attempt.
    job->Register();
    if (printer == nullptr)
        return new CmdPrinterCreateURIJob(mStack, aJob);
    return new CmdPrinterCreateURIJob(printer, aJob);
}

void UPnPPrinterControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    zoLog(kzoLog_Info, kPrinter_LogModule, "Starting Printer controlpoint module\n");
    PrinterCPInfo info;
    info.mConfigFile = config.GetConfigFile();
    info.mSocketPolicy = aStack->getSocketPolicy();
    info.mHook = aStack->getUPnPHook();
    info.mContext = aStack->GetOndexContext();
    mPrinterCP = Ondex_Printer_Init(aChain, &info);
}

// Null when the stack has no printer with that UDN. Jobs call this each time they need the printer
// instead of keeping a pointer, since a job can outlive it. The cast relies on the lookup being
// limited to the printer device kind.
UPnPPrinter* UPnPPrinterControlPointModule::GetPrinter(const zoCString& aUDN)
{
    return static_cast<UPnPPrinter*>(mStack->getDeviceByUDN(aUDN, kUPnPDevice_Printer, false));
}

CmdPrinterCancelJob* UPnPPrinterControlPointModule::CancelJob(UPnPPrinter* aPrinter, long aJobId)
{
    return new CmdPrinterCancelJob(aPrinter, aJobId);
}

// Fills in only what is empty, so names already set are kept. The counter goes up just when a name
// is made: for the user name "office" the first job becomes "office-JOB-1" and the next
// "office-JOB-2".
void UPnPPrinterControlPointModule::SetJobName(UPnPPrinterJob* aJob)
{
    UPnPPrinterJobState& state = aJob->GetJobState();
    if (state.mUserName.IsEmpty())
        state.mUserName = mUserName;
    if (state.mJobName.IsEmpty()) {
        ++mJobCounter;
        state.mJobName.Format("%s%s%lu", mUserName.c_str(), "-JOB-", (unsigned long)mJobCounter);
    }
}

UPnPCommand* UPnPPrinterControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID,
                                                       void* aDeviceHandle, bool* aHandled)
{
    UPnPDeviceBase* printer = aStack->getDevice(aDeviceHandle, kUPnPDevice_Printer);
    *aHandled = true;
    switch (aCommandID) {
    case kCmdPrinterEvent_ID:
        // An event from a device that is not, or no longer, a known printer is dropped. aHandled
        // stays true, which tells the caller that the ID belongs to this module although no
        // command was made.
        if (printer == nullptr)
            return nullptr;
        return new CmdPrinterEvent(aStack, aDeviceHandle);
    case kCmdPrinterRemoved_ID:
        return new CmdPrinterRemoved(aStack, aDeviceHandle);
    case kCmdPrinterAdded_ID:
        return new CmdPrinterAdded(aStack, aDeviceHandle);
    default:
        *aHandled = false;
        return nullptr;
    }
}

// Returns false for a command that is not this module's, and otherwise deals with it and returns
// true. Each path either passes the command on or completes it, so the host is not left waiting
// for an answer.
bool UPnPPrinterControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    OndexContext* context = aStack->GetOndexContext();
    // Handled before the device is looked at, because a job change names no device and would
    // otherwise end in the error at the bottom.
    if (aCommand->mCommandID == kCmdPrinterJobChanged_ID) {
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        return true;
    }
    // The stack commands handed on to every module: carried out here,
    // completed by the stack's module.
    if (OndexStack_PerformStackCommand(mPrinterCP != nullptr ? mPrinterCP->mControlPoint : nullptr, aCommand))
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        zoLog(kzoLog_Info, kPrinter_LogModule, "Sending command '%s' to Printer '%s' (UniqueID=%lu)\n",
              aCommand->GetName(), device->mFriendlyName != nullptr ? device->mFriendlyName : "",
              (unsigned long)aCommand->mUniqueID);
        switch (aCommand->mCommandID) {
        case kCmdPrinterSubscribe_ID:
            Ondex_Printer_Subscribe(device, static_cast<CmdPrinterSubscribe*>(aCommand));
            return true;
        case kCmdPrinterUnSubscribe_ID:
            Ondex_Printer_UnSubscribe(device, static_cast<CmdPrinterUnSubscribe*>(aCommand));
            return true;
        case kCmdPrinterCancelJob_ID:
            Ondex_Printer_CancelJob(device, static_cast<CmdPrinterCancelJob*>(aCommand));
            return true;
        case kCmdPrinterCreateURIJob_ID: {
            // A job that already failed sends nothing.
            CmdPrinterCreateURIJob* create = static_cast<CmdPrinterCreateURIJob*>(aCommand);
            if (create->mPresetError != 0)
                OndexContext::SetCommandCompleted(device, aCommand, create->mPresetError, false);
            else
                Ondex_Printer_CreateURIJob(device, create);
            return true;
        }
        case kCmdPrinterGetAttributes_ID:
            Ondex_Printer_GetAttributes(device, static_cast<CmdPrinterGetAttributes*>(aCommand));
            return true;
        // Nothing is sent to the printer: the command exists to bring the change to the host, so
        // it completes at once.
        case kCmdPrinterStateChanged_ID:
            OndexContext::SetCommandCompleted(device, aCommand, kOndexStatus_OK, false);
            return true;
        case kCmdPrinterGetMargins_ID:
            Ondex_Printer_GetMargins(device, static_cast<CmdPrinterGetMargins*>(aCommand));
            return true;
        default:
            break;
        }
    } else if (aCommand->mCommandID == kCmdPrinterCreateURIJob_ID) {
        // The form for a job whose printer is gone.
        CmdPrinterCreateURIJob* create = static_cast<CmdPrinterCreateURIJob*>(aCommand);
        context->SetCommandCompletedNoDevice(
            aCommand, create->mPresetError != 0 ? create->mPresetError : kOndexStatus_DeviceRemoved, false);
        return true;
    }
    // Reached by a command without a device and by an ID that the switch does not list. It is
    // completed with NoSuchService instead of being dropped.
    zoLog(kzoLog_Error, kPrinter_LogModule, "Unable to perform Printer command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

const char* UPnPPrinterControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    // Null for an ID that is not in the table, so a new command needs an entry there to have a
    // name.
    for (const CommandName& entry : kCommandNames)
        if ((unsigned long)aCommand->mCommandID == entry.mID)
            return entry.mName;
    return nullptr;
}
