// Feeds RANGE and TimeSeekRange.dlna.org texts to the requesters and checks
// that every outcome is a clear status and that no range reaches past the
// content.
#include "zoltStreaming/ILibWebServerStreamingHelper.h"
#include "zoltStreaming/zoHTTPRangeRequester.h"
#include "zoltStreaming/zoHTTPTimeRequester.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 2)
        return 0;
    // First byte: content size selector; the rest: the header value.
    static const uint64_t sizes[] = {0, 1, 1000, 0xFFFFFFFFull + 5, UINT64_MAX};
    uint64_t size = sizes[aData[0] % 5];
    std::string value(reinterpret_cast<const char*>(aData + 1), aSize - 1);

    packetheader* request = ILibCreateEmptyPacket();
    bool added = ILibAddHeader(request, "Range", value.c_str()) == 0;
    ILibAddHeader(request, "TimeSeekRange.dlna.org", value.c_str());
    {
        zoHTTPRangeRequester r(request, zouint64((unsigned long long)size), nullptr);
        int type = r.GetRangeType();
        if (type < -2 || type > 2 || (!added && type != kzoRangeRequest_FullContent))
            abort();
        if (r.GetRangeCount() > kzoHTTPRangeRequester_MaxRanges)
            abort();
        if (type >= 0 && size != UINT64_MAX) {
            uint64_t sum = 0;
            for (long i = 0; i < r.GetRangeCount(); ++i) {
                zoByteRangeRequest* range = r.GetRange(i);
                uint64_t start = range->mRangeStart.GetValue(), left = range->mBytesLeft.GetValue();
                if (left > size || start > size - left || (left == 0 && size != 0))
                    abort();
                sum += left;
            }
            if (sum > size)
                abort();
        }
    }
    {
        zoHTTPTimeRequester t(request, zouint64((unsigned long long)(aData[0] * 7)));
        int type = t.GetRangeType();
        if (type != -5 && type != -4 && type != -1 && type != 5)
            abort();
        zoCString headers = t.GetTimeSeekHeaders();
        // Only the two header lines, each led by CR LF.
        int breaks = 0;
        for (unsigned i = 0; i < headers.length(); ++i)
            if (headers.c_str()[i] == '\n')
                ++breaks;
        if (breaks != (type == 5 ? 2 : 0))
            abort();
    }
    ILibDestructPacket(request);
    return 0;
}
