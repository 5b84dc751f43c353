#ifndef UPNP_CONTROLPOINT_STACK_CMDRETRIEVEURLINBUFFER_H
#define UPNP_CONTROLPOINT_STACK_CMDRETRIEVEURLINBUFFER_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "platform/zo/zoGrowingBuffer.h"
#include "platform/zoLog/zoExport.h"

// A retrieval (stack command 0x1009) that collects the body in its own
// buffer. A body beyond the maximum is cut there: the truncated flag is set,
// the transfer stops and the command completes with 0. Without a maximum
// (kNoMaximum) the "WebClient" key "MaxRetrieveBufferBytes" caps the buffer;
// a body beyond that cap also sets the flag but completes with -9. A buffer
// that cannot grow (it would pass 2 GiB) stops the transfer and completes
// with -9, the flag left clear.
class ONDEX_API CmdRetrieveURLInBuffer : public CmdRetrieveURL {
public:
    enum : uint32_t { kNoMaximum = 0xFFFFFFFFu, kDefaultMaxRetrieveBufferBytes = 64u << 20 };

    CmdRetrieveURLInBuffer(UPnPStack* aStack, const zoCString& aURL, unsigned int aMaximum,
                           CmdRetrieveURLExtraInfo* aSettings);
    ~CmdRetrieveURLInBuffer() override;

    void completed() override;

    zoGrowingBuffer& GetBuffer() { return mBuffer; }
    bool IsTruncated() const { return mfTruncated != 0; }

    // The "WebClient" key "MaxRetrieveBufferBytes" of the stack's
    // configuration (kDefaultMaxRetrieveBufferBytes without it).
    static uint32_t ConfiguredMaxRetrieveBufferBytes(UPnPStack* aStack);

    // The data callback (aUser unused).
    static int sCmdRetrieveURLInBufferData(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand);

    zoGrowingBuffer mBuffer;
    uint8_t mfTruncated;
    // The buffer could not take the bytes.
    uint8_t mfNoRoom;
    uint32_t mMaximum;
    // The limit in force: the maximum, or the configured cap without one.
    uint32_t mLimit;
};

#endif
