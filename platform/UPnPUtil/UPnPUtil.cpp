#include "platform/UPnPUtil/UPnPUtil.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <strings.h>

namespace {

// [begin, end) of aText without surrounding blanks.
void Trim(const char* aText, const char** aBegin, const char** aEnd)
{
    const char* begin = aText;
    const char* end = aText + strlen(aText);
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    *aBegin = begin;
    *aEnd = end;
}

bool RandomBytes(unsigned char* aBytes, size_t aCount)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < aCount) {
        ssize_t n = read(fd, aBytes + done, aCount - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return done == aCount;
}

// Seconds of "H+:MM:SS[.fraction]"; -1 when the text is not such a time or
// does not fit in 31 bits.
int64_t ParseDuration(const char* aText)
{
    const char* begin;
    const char* end;
    Trim(aText, &begin, &end);
    const char* p = begin;
    int64_t hours = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        hours = hours * 10 + (*p - '0');
        if (++digits > 6)
            return -1;
        ++p;
    }
    if (digits == 0 || p >= end || *p != ':')
        return -1;
    int64_t parts[2];
    for (int i = 0; i < 2; ++i) {
        ++p;
        if (end - p < 2 || p[0] < '0' || p[0] > '5' || p[1] < '0' || p[1] > '9')
            return -1;
        parts[i] = (p[0] - '0') * 10 + (p[1] - '0');
        p += 2;
        if (i == 0 && (p >= end || *p != ':'))
            return -1;
    }
    if (p < end) {
        if (*p != '.')
            return -1;
        for (++p; p < end; ++p)
            if (!((*p >= '0' && *p <= '9') || *p == '/'))
                return -1;
    }
    int64_t seconds = hours * 3600 + parts[0] * 60 + parts[1];
    return seconds <= 0x7FFFFFFF ? seconds : -1;
}

} // namespace

int UPnPUtil_IsStrTrue(const char* aText)
{
    if (aText == nullptr)
        return 0;
    const char* begin;
    const char* end;
    Trim(aText, &begin, &end);
    size_t length = (size_t)(end - begin);
    static const char* const kTrue[] = {"1", "true", "yes", "on"};
    for (const char* word : kTrue)
        if (strlen(word) == length && strncasecmp(begin, word, length) == 0)
            return 1;
    return 0;
}

uint16_t UPnPUtil_GetUInt16(const char* aText, uint16_t aDefault)
{
    if (aText == nullptr)
        return aDefault;
    const char* begin;
    const char* end;
    Trim(aText, &begin, &end);
    if (begin == end)
        return aDefault;
    uint32_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return aDefault;
        value = value * 10 + (uint32_t)(*p - '0');
        if (value > 65535)
            return aDefault;
    }
    return (uint16_t)value;
}

char* UPnPUtil_BuildUUID()
{
    unsigned char bytes[16];
    if (!RandomBytes(bytes, sizeof(bytes))) {
        std::random_device device;
        for (unsigned char& b : bytes)
            b = (unsigned char)device();
    }
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    char* text = static_cast<char*>(zoMalloc(37));
    snprintf(text, 37, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1],
             bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
             bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

int UPnPUtil_GetStrAttribute(ILibXMLNode* aNode, char** aField)
{
    char* value = nullptr;
    if (aNode == nullptr || aField == nullptr || !ILibXMLNode_GetStringAttribute(aNode, "val", &value))
        return 0;
    if (*aField != nullptr && strcmp(*aField, value) == 0) {
        zoFree(value);
        return 0;
    }
    zoFree(*aField);
    *aField = value;
    return 1;
}

int UPnPUtil_GetUInt32Attribute(ILibXMLNode* aNode, uint32_t* aField)
{
    uint32_t value = 0;
    if (aNode == nullptr || aField == nullptr || !ILibXMLNode_GetUInt32Attribute(aNode, "val", &value) ||
        value == *aField)
        return 0;
    *aField = value;
    return 1;
}

int UPnPUtil_GetTimeAttribute(ILibXMLNode* aNode, int32_t* aField, int32_t aDefault)
{
    char* text = nullptr;
    if (aNode == nullptr || aField == nullptr || !ILibXMLNode_GetStringAttribute(aNode, "val", &text))
        return 0;
    int64_t seconds = ParseDuration(text);
    zoFree(text);
    int32_t value = seconds >= 0 ? (int32_t)seconds : aDefault;
    if (value == *aField)
        return 0;
    *aField = value;
    return 1;
}
