#include "platform/zoStreaming/zoHTTPRedirectStream.h"

zoHTTPRedirectStream::zoHTTPRedirectStream(const char* aURI, bool aLocal)
    : mURI(aURI != nullptr ? aURI : ""),
      mLocal(aLocal)
{
}

zoHTTPRedirectStream::~zoHTTPRedirectStream()
{
}

int zoHTTPRedirectStream::Read(unsigned char*, unsigned* aSize, bool)
{
    if (aSize != nullptr)
        *aSize = 0;
    return kzoStream_End;
}
