#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"

#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>

#include "UPnP/ControlPoint/MediaServer/CmdDownloadControllerItemState.h"
#include "UPnP/ControlPoint/MediaServer/CmdDownloadURL.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/zo/zoDLNAInfoMatcher.h"
#include "platform/zo/zoStringEscaper.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"

enum {
    kLogModule = 106,
    // Longest extension kept from a URL name.
    kMaxExtensionBytes = 64,
    // " (2)" ... tried before giving up on a free name.
    kMaxNameTries = 10000,
    kMaxCreateTries = 8
};

namespace {

// 1 (or the code itself): copied; 0: escaped.
const char sFileNameTable[128] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x00
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x10
    ' ', '!', 0,   0,   '$', 0,   0,   '\'', '(', ')', 0,   '+', 0,   '-', '.', 0,  // 0x20
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0,   ';', 0,   '=', 0,   0,   // 0x30
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', // 0x40
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0,   0,   0,   0,   '_', // 0x50
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', // 0x60
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0,   0,   0,   0,   0,   // 0x70
};

// The targets of the live items, so that two downloads never share a file.
std::mutex sNamesLock;
std::set<std::string>* sNames = nullptr;

bool sNameTaken(const std::string& aPath)
{
    struct stat info;
    if (lstat(aPath.c_str(), &info) == 0 || errno != ENOENT)
        return true;
    return sNames != nullptr && sNames->count(aPath) != 0;
}

void sForgetName(const std::string& aPath)
{
    if (sNames == nullptr || aPath.empty())
        return;
    sNames->erase(aPath);
    if (sNames->empty()) {
        delete sNames;
        sNames = nullptr;
    }
}

// The longest start of aText of at most aMax bytes that does not end inside
// an escape ("%XX") or a UTF-8 sequence.
zoCString sCut(const zoCString& aText, unsigned aMax)
{
    unsigned length = aText.length();
    if (length <= aMax)
        return aText;
    const char* text = aText.c_str();
    unsigned cut = aMax;
    // Escapes start at every "%" (the escaper escapes a literal one too).
    if (cut >= 1 && text[cut - 1] == '%')
        cut -= 1;
    else if (cut >= 2 && text[cut - 2] == '%')
        cut -= 2;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)
        --cut;
    return aText.Left(cut);
}

bool sSameFile(const UPnPDownloadFileID& anID, const struct stat& anInfo)
{
    return anID.mfValid && anID.mDevice == anInfo.st_dev && anID.mInode == anInfo.st_ino;
}

} // namespace

UPnPDownloadControllerItem::UPnPDownloadControllerItem(UPnPStack* aStack, zoMediaParserManager* aManager,
                                                       const zoCString& aURL, long long aSize,
                                                       const zoPathName& aDirectory, const zoCString& aTitle,
                                                       const zoCString& aProtocolInfo)
    : mMediaParserManager(aManager),
      mURL(aURL),
      mStack(aStack),
      mSize(aSize),
      mPath(aDirectory),
      mProtocolInfo(zoDLNAProtocolInfo_New(aProtocolInfo.c_str(), aProtocolInfo.length())),
      mfResumable(false),
      mFileID{0, 0, 0}
{
    ChooseFileName(aTitle);
    mfResumable = zoDLNAProtocolInfo_GetByteBasedSeek(mProtocolInfo) &&
                  (!zoDLNAProtocolInfo_GetTransmitStreaming(mProtocolInfo) ||
                   zoDLNAProtocolInfo_GetTransmitBackground(mProtocolInfo));
    mState = new UPnPDownloadState(this, nullptr, mPath, 0, UPnPDownloadState::kReady);
}

UPnPDownloadControllerItem::~UPnPDownloadControllerItem()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    int state = current->GetState();
    if (state == UPnPDownloadState::kReady || state == UPnPDownloadState::kDownloading ||
        state == UPnPDownloadState::kPaused)
        AbortDownload();
    current->Detach();
    current->Unlock();
    {
        std::lock_guard<std::mutex> lock(sNamesLock);
        sForgetName(mPath.GetFullPath().c_str());
    }
    zoDLNAProtocolInfo_Delete(mProtocolInfo);
}

zoRef<UPnPDownloadState> UPnPDownloadControllerItem::CurrentState()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mState;
}

void UPnPDownloadControllerItem::SetCurrentState(const zoRef<UPnPDownloadState>& aState)
{
    zoRef<UPnPDownloadState> old;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        old = mState;
        mState = aState;
    }
}

zoCString UPnPDownloadControllerItem::EscapeFileName(const char* aText)
{
    char* escaped = zoStringEscaper_EscapeAdvanced(aText != nullptr ? aText : "", sFileNameTable, '%', 0);
    return escaped != nullptr ? zoCString::FromAllocatedString(escaped) : zoCString();
}

void UPnPDownloadControllerItem::ChooseFileName(const zoCString& aTitle)
{
    zoCString urlName;
    zoURI* uri = zoURI_NewFromStr(mURL.c_str());
    if (uri != nullptr && zoURI_GetPath(uri) != nullptr)
        urlName = zoCString(zoURI_GetPath(uri)).AfterLast('/');
    zoURI_Delete(uri);

    bool fromURL = false;
    zoCString titleSuffix;
    if (!aTitle.IsEmpty()) {
        mPath.SetFileName(EscapeFileName(aTitle.c_str()));
        titleSuffix = mPath.GetFileName().AfterLast('.');
    } else if (!urlName.IsEmpty()) {
        mPath.SetFullName(EscapeFileName(urlName.c_str()));
        fromURL = true;
    } else {
        mPath.SetFileName("Download");
    }

    zoCString profileExtension = zoDLNAInfoMatcher::GetExtensionFromProfile(zoDLNAProtocolInfo_GetProfile(mProtocolInfo));
    zoCString extension = mPath.GetExtension();
    if (extension.IsEmpty() || fromURL) {
        if (!profileExtension.IsEmpty())
            extension = profileExtension;
        if (extension.IsEmpty() && mMediaParserManager != nullptr)
            extension = mMediaParserManager->GetMimeTypesDotIniParser()->MimeTypeToFileExtension(
                zoDLNAProtocolInfo_GetMimeType(mProtocolInfo));
        if (extension.IsEmpty())
            extension = "dat";
        if (!titleSuffix.IsEmpty()) {
            zoCString suffix = titleSuffix;
            zoCString chosen = extension;
            if (suffix.Lower() == chosen.Lower())
                mPath.SetFileName(mPath.GetFileName().BeforeLast('.'));
        }
        mPath.SetExtension(extension);
    }
    if (mPath.GetExtension().length() > kMaxExtensionBytes)
        mPath.SetExtension(sCut(mPath.GetExtension(), kMaxExtensionBytes));
    mBaseName = mPath.GetFileName();

    std::lock_guard<std::mutex> lock(sNamesLock);
    TakeFreeName();
}

// Called with the names lock held.
void UPnPDownloadControllerItem::TakeFreeName()
{
    std::string old = mPath.GetFullPath().c_str();
    sForgetName(old);
    unsigned extension = mPath.GetExtension().length();
    unsigned dot = extension != 0 ? 1 : 0;
    for (unsigned n = 1; n <= kMaxNameTries; ++n) {
        zoCString suffix = n == 1 ? zoCString() : zoCString::FromFormat(" (%u)", n);
        unsigned room = kMaxFileNameBytes - extension - dot - suffix.length();
        zoCString name = sCut(mBaseName, room);
        name += suffix;
        mPath.SetFileName(name);
        if (!sNameTaken(mPath.GetFullPath().c_str()))
            break;
    }
    if (sNames == nullptr)
        sNames = new std::set<std::string>();
    sNames->insert(mPath.GetFullPath().c_str());
}

bool UPnPDownloadControllerItem::IsOwnFile(zoFile* aFile) const
{
    struct stat info;
    return aFile->IsOpened() && fstat(aFile->GetHandle(), &info) == 0 && sSameFile(mFileID, info);
}

zoFile* UPnPDownloadControllerItem::CreateTargetFile(int* anError)
{
    struct stat info;
    if (lstat(mPath.c_str(), &info) == 0) {
        if (sSameFile(mFileID, info)) {
            zoFile::Remove(mPath.c_str());
            if (lstat(mPath.c_str(), &info) == 0) {
                *anError = UPnPDownloadState::kError_CannotRemove;
                return nullptr;
            }
        } else {
            // Not ours: it stays, and this download takes another name.
            std::lock_guard<std::mutex> lock(sNamesLock);
            TakeFreeName();
        }
    }
    mFileID.mfValid = 0;
    zoFile* file = new zoFile();
    for (int attempt = 0; attempt < kMaxCreateTries; ++attempt) {
        // Never empties a file that appeared meanwhile.
        if (file->Create(mPath.c_str(), false, zoFile::kAccessReadWrite) || errno != EEXIST)
            break;
        std::lock_guard<std::mutex> lock(sNamesLock);
        TakeFreeName();
    }
    if (!file->IsOpened() || fstat(file->GetHandle(), &info) != 0) {
        delete file;
        *anError = UPnPDownloadState::kError_NotOpened;
        return nullptr;
    }
    mFileID.mfValid = 1;
    mFileID.mDevice = info.st_dev;
    mFileID.mInode = info.st_ino;
    return file;
}

bool UPnPDownloadControllerItem::Start(bool aResume)
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    int state = current->GetState();
    if (state == UPnPDownloadState::kReady || state == UPnPDownloadState::kPaused ||
        state == UPnPDownloadState::kError || state == UPnPDownloadState::kAborted)
        return StartDownload(aResume);
    current->Unlock();
    return false;
}

bool UPnPDownloadControllerItem::StartDownload(bool aResume)
{
    zoRef<UPnPDownloadState> current = CurrentState();
    long long offset = current->GetCurrentSize();
    int error = UPnPDownloadState::kError_None;
    zoFile* file = nullptr;
    if (aResume && mfResumable && offset != 0) {
        file = new zoFile();
        // Bytes past the offset (none unless the file was touched) go.
        if (!file->Open(mPath.c_str(), zoFile::kAccessReadWrite, 3) || !IsOwnFile(file) ||
            file->Seek(offset, zoFile::kSeekSet) != offset || !file->Truncate(offset)) {
            delete file;
            file = nullptr;
        }
    }
    if (file == nullptr) {
        offset = 0;
        file = CreateTargetFile(&error);
    }
    if (file == nullptr) {
        current->ChangeState(UPnPDownloadState::kFailed, error);
        current->UnlockAndNotify();
        return false;
    }
    current->Detach();
    current->Unlock();

    CmdRetrieveURLExtraInfo settings{};
    settings.mRangeStart = offset;
    settings.mRangeEnd = 0;
    settings.mProtocolInfo = mProtocolInfo;
    settings.mfForceTransmitMode0 = zoDLNAProtocolInfo_GetTransmitBackground(mProtocolInfo) ? 1 : 0;
    zoRef<UPnPDownloadState> next(new UPnPDownloadState(this, file, mPath, offset, UPnPDownloadState::kDownloading));
    next->mStartOffset = offset;
    next->mFileID = mFileID;
    SetCurrentState(next);
    new CmdDownloadURL(mStack, mURL, sDownloadURLCallback, next, &settings);
    return true;
}

bool UPnPDownloadControllerItem::Pause()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    if (current->GetState() == UPnPDownloadState::kDownloading && mfResumable) {
        PauseDownload();
        return true;
    }
    current->Unlock();
    return false;
}

void UPnPDownloadControllerItem::PauseDownload()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    long long offset = current->GetCurrentSize();
    current->ChangeState(UPnPDownloadState::kPaused, UPnPDownloadState::kError_None);
    current->Detach();
    current->Unlock();
    zoRef<UPnPDownloadState> next(new UPnPDownloadState(this, nullptr, mPath, offset, UPnPDownloadState::kPaused));
    next->mFileID = mFileID;
    SetCurrentState(next);
}

bool UPnPDownloadControllerItem::Abort()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    int state = current->GetState();
    bool aborted = state == UPnPDownloadState::kReady || state == UPnPDownloadState::kDownloading ||
                   state == UPnPDownloadState::kPaused;
    if (aborted)
        AbortDownload();
    current->Unlock();
    return aborted;
}

void UPnPDownloadControllerItem::AbortDownload()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->ChangeState(UPnPDownloadState::kAborted, UPnPDownloadState::kError_None);
    current->mFileID = mFileID;
    current->RemoveFile();
    mFileID.mfValid = 0;
}

bool UPnPDownloadControllerItem::CanResume()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    bool resume = mfResumable && current->GetCurrentSize() != 0;
    current->Unlock();
    return resume;
}

long long UPnPDownloadControllerItem::GetDownloadedSize()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    long long size = current->GetCurrentSize();
    current->Unlock();
    return size;
}

int UPnPDownloadControllerItem::GetPercentage()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    long long size = GetSize();
    long long downloaded = current->GetCurrentSize();
    current->Unlock();
    if (size <= 0 || size < downloaded)
        return -1;
    return (int)((double)downloaded / (double)size * 100.0);
}

int UPnPDownloadControllerItem::GetState()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    int state = current->GetState();
    current->Unlock();
    return state;
}

int UPnPDownloadControllerItem::GetError()
{
    zoRef<UPnPDownloadState> current = CurrentState();
    current->Lock();
    int error = current->GetError();
    current->Unlock();
    return error;
}

void UPnPDownloadControllerItem::SignalCompleted()
{
    zoLog(kzoLog_Debug, kLogModule, "Completed download for '%s' (state=%d)\n",
          Ondex_Stack_URLForLog(mURL.c_str()).c_str(), GetState());
    new CmdDownloadControllerItemState(mStack, zoRef<UPnPDownloadControllerItem>(this));
}

namespace {

enum AnswerCheck { kAnswer_Ok, kAnswer_BadRange, kAnswer_WriteFailed };

// The first look at the answer: a 206 must start at the offset asked for; a
// whole answer to a resumed start rewrites the file from byte 0.
AnswerCheck sCheckAnswer(UPnPDownloadState* aState, CmdRetrieveURL* aCommand)
{
    if (aState->mfAnswerChecked)
        return kAnswer_Ok;
    aState->mfAnswerChecked = 1;
    zoLog(kzoLog_Debug, kLogModule, "Download answer %d from byte %lld (range from %lld) for '%s'\n",
          aCommand->GetStatusCode(), (long long)aState->mStartOffset, (long long)aCommand->GetContentRangeStart(),
          Ondex_Stack_URLForLog(aCommand->GetURL().c_str()).c_str());
    if (aCommand->GetStatusCode() == 206)
        return aCommand->GetContentRangeStart() == aState->mStartOffset ? kAnswer_Ok : kAnswer_BadRange;
    if (aState->mStartOffset != 0) {
        if (!aState->mFile->Truncate(0) || aState->mFile->Seek(0, zoFile::kSeekSet) != 0)
            return kAnswer_WriteFailed;
        aState->mCurrentSize = 0;
        aState->mStartOffset = 0;
    }
    return kAnswer_Ok;
}

} // namespace

int UPnPDownloadControllerItem::sDownloadURLCallback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand)
{
    // Without its command the record may be gone: nothing to write to.
    if (aCommand == nullptr || aUser == nullptr)
        return -1;
    UPnPDownloadState* state = static_cast<UPnPDownloadState*>(aUser);
    state->Lock();
    if (state->GetState() != UPnPDownloadState::kDownloading) {
        state->Unlock();
        return -1;
    }
    zoAssertText(state->mFile != nullptr, "theDownloadState->mFile != NULL", "UPnP/ControlPoint/MediaServer",
                 __LINE__);
    bool stated = aCommand->GetTotalSize() != kzouint64_Max;
    long long total = (long long)aCommand->GetTotalSize().GetValue();

    if (aData == nullptr || aLength <= 0) {
        if (aLength < 0 && aCommand->GetStatusCode() == 416 && state->mStartOffset > 0 && stated &&
            total == state->mStartOffset) {
            // A resume at the length the server states: every byte came before the pause.
            state->mFile->Close();
            state->SetEstimatedDownloadSize(total);
            state->ChangeState(UPnPDownloadState::kDownloaded, UPnPDownloadState::kError_None);
        } else if (aLength < 0) {
            state->ChangeState(UPnPDownloadState::kError, UPnPDownloadState::kError_Transfer);
        } else {
            AnswerCheck check = sCheckAnswer(state, aCommand);
            if (check == kAnswer_WriteFailed) {
                state->RemoveFile();
                state->ChangeState(UPnPDownloadState::kFailed, UPnPDownloadState::kError_WriteFailed);
                state->UnlockAndNotify();
                return 0;
            }
            state->mFile->Close();
            if (stated)
                state->SetEstimatedDownloadSize(total);
            long long size = state->mItem != nullptr ? state->mItem->GetSize() : 0;
            long long current = state->mCurrentSize;
            // A body shorter than the known size, or unlike the stated one,
            // is kept for a resume but never taken as complete.
            bool whole = check == kAnswer_Ok && (size == 0 || current >= size) && (!stated || current == total);
            if (whole)
                state->ChangeState(UPnPDownloadState::kDownloaded, UPnPDownloadState::kError_None);
            else
                state->ChangeState(UPnPDownloadState::kError, UPnPDownloadState::kError_Transfer);
        }
        state->UnlockAndNotify();
        return 0;
    }

    AnswerCheck check = sCheckAnswer(state, aCommand);
    if (check == kAnswer_BadRange) {
        state->ChangeState(UPnPDownloadState::kError, UPnPDownloadState::kError_Transfer);
        state->UnlockAndNotify();
        return -1;
    }
    if (stated)
        state->SetEstimatedDownloadSize(total);
    // Nothing is written past the length the answer states, or without one
    // past the item's known size: a longer body ends the transfer in error.
    long long limit = stated ? total : (state->mItem != nullptr ? state->mItem->GetSize() : 0);
    int32_t length = aLength;
    bool longer = false;
    if ((stated || limit > 0) && state->mCurrentSize + length > limit) {
        length = state->mCurrentSize < limit ? (int32_t)(limit - state->mCurrentSize) : 0;
        longer = true;
    }
    int32_t written = check == kAnswer_Ok ? (length > 0 ? state->mFile->Write(aData, (uint32_t)length) : 0) : -1;
    if (written < length) {
        state->RemoveFile();
        state->ChangeState(UPnPDownloadState::kFailed, UPnPDownloadState::kError_WriteFailed);
        state->UnlockAndNotify();
        return -1;
    }
    state->mCurrentSize += written;
    if (longer) {
        zoLog(kzoLog_Warning, kLogModule, "Download body longer than %lld bytes for '%s'\n", limit,
              Ondex_Stack_URLForLog(aCommand->GetURL().c_str()).c_str());
        state->mFile->Close();
        state->ChangeState(UPnPDownloadState::kError, UPnPDownloadState::kError_Transfer);
        state->UnlockAndNotify();
        return -1;
    }
    state->Unlock();
    return written;
}
