/*
 * Runs a real stack for transfer tests and supplies the callbacks on the host side. Completion
 * copies each finished command into a record under mMutex, and WaitFor pumps the stack until the
 * record with the wanted ID is there. RetrieveSink and PostSource play the receiver and the sender
 * of a body, with settings that force short reads, early stops and errors. The functions at the
 * end take raw HTTP text apart for checking.
 */
#include "support/TransferTestSupport.h"
#include "support/HostPump.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoMemory.h"

TransferStack::TransferStack(const std::string& aStackFile) : mConfig(aStackFile)
{
    // Made in the body, after mConfig has set up the configuration the stack is to read.
    mStack = new UPnPStack(nullptr, Completion, this, "Stack.ini");
}

TransferStack::~TransferStack()
{
    // The stack is stopped before it is deleted, and mConfig, a member, is destroyed only after
    // both.
    mStack->stop();
    delete mStack;
}

// Copies the results by value, so a test can read them without keeping the command. Fields that
// don't apply to the command's kind keep their defaults.
void TransferStack::Completion(UPnPCommand* aCommand, void* aUser)
{
    TransferStack* self = static_cast<TransferStack*>(aUser);
    TransferCompletion c;
    c.commandID = aCommand->mCommandID;
    c.uniqueID = aCommand->mUniqueID;
    c.error = aCommand->mError;
    if (c.commandID == kCmdRetrieveURL_ID || c.commandID == kCmdRetrieveURLInBuffer_ID) {
        CmdRetrieveURL* r = static_cast<CmdRetrieveURL*>(aCommand);
        c.totalSize = r->mTotalSize.GetValue();
        c.url = r->mURL.c_str();
        // The returned text belongs to the caller, so it is copied and then freed with zoFree.
        char* text = zoDLNAProtocolInfo_GetStr(r->mProtocolInfo);
        if (text != nullptr)
            c.protocolInfo = text;
        zoFree(text);
        if (c.commandID == kCmdRetrieveURLInBuffer_ID) {
            CmdRetrieveURLInBuffer* b = static_cast<CmdRetrieveURLInBuffer*>(aCommand);
            // Assigned with its length, so zero bytes inside the body are kept.
            if (b->mBuffer.length() > 0)
                c.buffer.assign(b->mBuffer.GetBuffer(), b->mBuffer.length());
            c.truncated = b->mfTruncated != 0;
        }
    } else if (c.commandID == kCmdResolveHostName_ID) {
        c.ipAddress = static_cast<CmdResolveHostName*>(aCommand)->GetIPAddress();
    }
    {
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mCompletions.push_back(c);
    }
    // Called after the lock is released: a hook that calls Completions() would otherwise deadlock
    // on mMutex.
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool TransferStack::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

bool TransferStack::WaitFor(unsigned long aUniqueID, TransferCompletion* aOut, int aTimeoutMs)
{
    // The lock is taken anew for each check and not held across Pump, since Completion needs it to
    // add records. Host name completions are passed over even if their unique ID matches.
    return Pump(
        [&] {
            std::lock_guard<std::mutex> lock(mMutex);
            for (const TransferCompletion& c : mCompletions)
                if (c.uniqueID == aUniqueID && c.commandID != kCmdResolveHostName_ID) {
                    if (aOut != nullptr)
                        *aOut = c;
                    return true;
                }
            return false;
        },
        aTimeoutMs);
}

std::vector<TransferCompletion> TransferStack::Completions()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompletions;
}

// Returns the number of bytes taken, or -1 to stop the transfer; null data marks the final call.
// With consumeAtMost 4, a chunk of 10 adds 4 bytes to body and returns 4.
int RetrieveSink::Callback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand)
{
    RetrieveSink* self = static_cast<RetrieveSink*>(aUser);
    std::lock_guard<std::mutex> lock(self->mutex);
    if (aCommand == nullptr)
        ++self->nullCommandCalls;
    if (aData == nullptr) {
        ++self->finals;
        self->finalLength = aLength;
        return 0;
    }
    ++self->chunkCalls;
    int take = aLength;
    if (self->consumeAtMost > 0 && take > self->consumeAtMost)
        take = self->consumeAtMost;
    self->body.append(static_cast<const char*>(aData), (size_t)take);
    // Tested after appending, so body includes the chunk that reached the limit; a negative
    // stopAfterBytes turns this off.
    if (self->stopAfterBytes >= 0 && (int)self->body.size() >= self->stopAfterBytes)
        return -1;
    return take;
}

int PostSource::Callback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, void* aUser,
                         int64_t aPosition)
{
    PostSource* self = static_cast<PostSource*>(aUser);
    std::lock_guard<std::mutex> lock(self->mutex);
    if (aReason->mReason == PostURLCallbackReason::kReason_Finished) {
        ++self->finals;
        self->finalReason = *aReason;
        return 0;
    }
    // Calls are numbered from 0, so failOnCall 0 fails the first request for data.
    int call = self->dataCalls++;
    self->positions.push_back(aPosition);
    if (call == self->failOnCall) {
        *aSize = 0;
        return self->failWith;
    }
    // On the first call only, fills the buffer and then reports reportSize in place of the size
    // really written.
    if (self->reportSize != 0 && call == 0) {
        memset(aBuffer, 'x', *aSize);
        *aSize = self->reportSize;
        return CmdPostURL::kData;
    }
    size_t n = self->data.size() - self->offset;
    if (n > *aSize)
        n = *aSize;
    memcpy(aBuffer, self->data.data() + self->offset, n);
    self->offset += n;
    *aSize = (uint32_t)n;
    // The call that delivers the final bytes already returns kLast: 10 bytes through a buffer of 4
    // go out as 4, 4 and 2. Empty data gives kLast at once with size 0.
    return self->offset == self->data.size() ? CmdPostURL::kLast : CmdPostURL::kData;
}

// "4\r\nabcd\r\n0\r\n\r\n" gives sizes 4 and 0 and the data "abcd". Bytes after the closing line
// make it fail, and on failure the outputs keep what was parsed so far.
bool ParseChunkedBody(const std::string& aRaw, std::vector<size_t>* aSizes, std::string* aData)
{
    size_t pos = 0;
    for (;;) {
        size_t eol = aRaw.find("\r\n", pos);
        if (eol == std::string::npos)
            return false;
        size_t size = strtoul(aRaw.substr(pos, eol - pos).c_str(), nullptr, 16);
        aSizes->push_back(size);
        pos = eol + 2;
        if (size == 0)
            return aRaw.compare(pos, std::string::npos, "\r\n") == 0;
        if (pos + size + 2 > aRaw.size() || aRaw.compare(pos + size, 2, "\r\n") != 0)
            return false;
        aData->append(aRaw, pos, size);
        pos += size + 2;
    }
}

// Keeps the blank line with the head. Without one, all the text counts as head and RequestBody
// returns nothing, so the two results always join up to aRaw.
std::string RequestHead(const std::string& aRaw)
{
    size_t end = aRaw.find("\r\n\r\n");
    return end == std::string::npos ? aRaw : aRaw.substr(0, end + 4);
}

std::string RequestBody(const std::string& aRaw)
{
    size_t end = aRaw.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : aRaw.substr(end + 4);
}
