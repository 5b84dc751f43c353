#ifndef ZOSTREAMING_ZOHTTPREDIRECTSTREAM_H
#define ZOSTREAMING_ZOHTTPREDIRECTSTREAM_H

#include "platform/zoStreaming/zoStream.h"

// A stream that is answered with a redirect to another URI (type
// "httpredirect"): 307 when the redirect is local, else 302. It has no bytes.
class zoHTTPRedirectStream : public zoStream {
public:
    zoHTTPRedirectStream(const char* aURI, bool aLocal);

    const char* GetType() override { return "httpredirect"; }
    int Read(unsigned char* aBuffer, unsigned* aSize, bool aWait) override;

    bool IsRedirectLocal() const { return mLocal; }
    const char* GetURI() const { return mURI.c_str(); }

protected:
    ~zoHTTPRedirectStream() override;

private:
    zoCString mURI;
    bool mLocal;
};

#endif
