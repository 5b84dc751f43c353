/*
 * Picks lines out of an HTTP answer's header and turns their text into numbers or a record. The
 * functions share no state: each asks ILibGetHeaderLine for its line, parses it and gives the
 * returned string to zoFree before returning. An absent line yields -1, false or null rather than
 * an error.
 */
#include "UPnP/ControlPoint/Stack/Ondex_TransferHeaders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibRetryAfter.h"
#include "platform/ILib/ILibStringParsers.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

namespace {

enum { kLogModule = 5 };

} // namespace

int64_t Ondex_TransferHeaders_RangeStart(packetheader* aHeader)
{
    int64_t start = -1;
    char* range = ILibGetHeaderLine(aHeader, "CONTENT-RANGE", 13);
    if (range != nullptr && strncmp(range, "bytes ", 6) == 0) {
        const char* digits = range + 6;
        while (*digits == ' ')
            ++digits;
        char* end = nullptr;
        errno = 0;
        // strtoll alone would also accept a sign or leading blanks, so the first character must be
        // a digit; errno then rules out a value too large for long long.
        long long first = *digits >= '0' && *digits <= '9' ? strtoll(digits, &end, 10) : -1;
        if (first >= 0 && errno == 0 && end != nullptr && *end == '-')
            start = first;
    }
    zoFree(range);
    return start;
}

// True means the length text was there, not that it read as a number. A 206 to an unranged request
// goes by "Content-Length".
bool Ondex_TransferHeaders_TotalSize(packetheader* aHeader, bool aRanged, zouint64* aSize)
{
    bool found = false;
    // A whole answer to a ranged request (the range ignored) states its
    // length like an unranged one; a 416 states it as "bytes */T".
    if (aHeader->StatusCode != 416 && (!aRanged || aHeader->StatusCode != 206)) {
        char* length = ILibGetHeaderLine(aHeader, "CONTENT-LENGTH", 14);
        if (length != nullptr) {
            *aSize = zouint64::FromString(length, kzouint64_Max);
            found = true;
        }
        zoFree(length);
        return found;
    }
    char* range = ILibGetHeaderLine(aHeader, "CONTENT-RANGE", 13);
    if (range != nullptr && strncmp(range, "bytes ", 6) == 0) {
        // The total follows the last slash: "bytes 500-999/1234" leaves "1234".
        const char* slash = strrchr(range, '/');
        if (slash != nullptr) {
            *aSize = zouint64::FromString(slash + 1, kzouint64_Max);
            found = true;
        }
    }
    zoFree(range);
    return found;
}

zoDLNAProtocolInfo* Ondex_TransferHeaders_ContentInfo(packetheader* aHeader)
{
    zoDLNAProtocolInfo* parsed = nullptr;
    char* features = ILibGetHeaderLine(aHeader, "contentFeatures.dlna.org", 24);
    if (features != nullptr && features[0] != '\0') {
        char* type = ILibGetHeaderLine(aHeader, "Content-Type", 12);
        // The parser gets "type:features"; an answer without a content type is given "*" in its
        // place.
        zoCString info(type != nullptr && type[0] != '\0' ? type : "*");
        info += ":";
        info += features;
        zoFree(type);
        parsed = zoDLNAProtocolInfo_NewFromProfileInfo(info.c_str());
        if (parsed == nullptr)
            zoLog(kzoLog_Warning, kLogModule, "Unreadable content features '%s'\n", features);
    }
    zoFree(features);
    return parsed;
}

bool Ondex_TransferHeaders_RetryAfter(packetheader* aHeader, uint32_t* aSeconds)
{
    char* retryAfter = ILibGetHeaderLine(aHeader, "Retry-After", 11);
    // The current time is the base from which a date is turned into seconds.
    const bool found = retryAfter != nullptr && ILibReadRetryAfter(retryAfter, (int64_t)time(nullptr), aSeconds);
    zoFree(retryAfter);
    return found;
}
