#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"

#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5, kInitialBufferSize = 128 };

uint32_t CmdRetrieveURLInBuffer::ConfiguredMaxRetrieveBufferBytes(UPnPStack* aStack)
{
    zoConfigFile_t* config = zoConfigFile_Open(aStack->getConfigReadOnlyPath().c_str(),
                                               aStack->getConfigReadWritePath().c_str(),
                                               aStack->getConfigFile().c_str());
    uint32_t bytes = zoConfigFile_GetUInt32(config, "WebClient", "MaxRetrieveBufferBytes",
                                            CmdRetrieveURLInBuffer::kDefaultMaxRetrieveBufferBytes);
    zoConfigFile_Close(config);
    return bytes;
}

CmdRetrieveURLInBuffer::CmdRetrieveURLInBuffer(UPnPStack* aStack, const zoCString& aURL, unsigned int aMaximum,
                                               CmdRetrieveURLExtraInfo* aSettings)
    : CmdRetrieveURL(aStack, aURL, sCmdRetrieveURLInBufferData, nullptr, aSettings, true),
      mBuffer(kInitialBufferSize),
      mfTruncated(0),
      mfNoRoom(0),
      mMaximum(aMaximum),
      mLimit(aMaximum != kNoMaximum ? aMaximum : ConfiguredMaxRetrieveBufferBytes(aStack))
{
    zoLog(kzoLog_Debug, kLogModule, "Starting to download '%s' in a buffer\n",
          Ondex_Stack_URLForLog(aURL.c_str()).c_str());
    mCommandID = kCmdRetrieveURLInBuffer_ID;
    performCommand();
}

CmdRetrieveURLInBuffer::~CmdRetrieveURLInBuffer()
{
}

int CmdRetrieveURLInBuffer::sCmdRetrieveURLInBufferData(void* aData, int aLength, void*, CmdRetrieveURL* aCommand)
{
    if (aCommand == nullptr)
        return -1;
    if (aLength < 1)
        return 0;
    CmdRetrieveURLInBuffer* self = static_cast<CmdRetrieveURLInBuffer*>(aCommand);
    uint64_t held = self->mBuffer.length();
    if (held + (uint64_t)aLength > self->mLimit) {
        uint32_t room = held < self->mLimit ? (uint32_t)(self->mLimit - held) : 0;
        if (!self->mBuffer.Append(static_cast<const char*>(aData), room)) {
            self->mfNoRoom = 1;
            return -1;
        }
        self->mfTruncated = 1;
        if (self->mMaximum == kNoMaximum)
            zoLog(kzoLog_Warning, kLogModule, "Retrieved body over %lu bytes: transfer stopped\n",
                  (unsigned long)self->mLimit);
        return -1;
    }
    if (!self->mBuffer.Append(static_cast<const char*>(aData), (uint32_t)aLength)) {
        // Not a cut at the maximum: the body could not be kept.
        self->mfNoRoom = 1;
        return -1;
    }
    return aLength;
}

void CmdRetrieveURLInBuffer::completed()
{
    // Stopped at the caller's maximum: a success. Stopped at the configured
    // cap, or because the buffer could not grow: a failure, whatever the
    // transfer reported.
    if (mfNoRoom) {
        mError = kOndexStatus_TransferFailed;
    } else if (mfTruncated) {
        if (mMaximum != kNoMaximum)
            mError = kOndexStatus_OK;
        else if (mError == kOndexStatus_OK)
            mError = kOndexStatus_TransferFailed;
    }
    CmdRetrieveURL::completed();
}
