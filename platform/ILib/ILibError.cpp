#include "platform/ILib/ILibError.h"

namespace {

struct ErrorText {
    int mCode;
    const char* mText;
};

const ErrorText kErrorTexts[] = {
    {kILibError_None, "No error"},
    {kILibError_Unknown, "Unknown error"},
    {kILibError_ConnectFailed, "Connection failed"},
    {kILibError_ConnectionClosed, "Connection closed by peer"},
    {kILibError_ConnectionReset, "Connection reset by peer"},
    {kILibError_TimedOut, "Timed out"},
    {kILibError_Cancelled, "Cancelled"},
    {kILibError_BadAnswer, "Malformed HTTP message"},
    {kILibError_TooLarge, "HTTP message too large"},
    {kILibError_NoMemory, "Out of memory"},
    {kILibError_BadAddress, "Bad address"},
    {kILibError_NameNotResolved, "Host name not resolved"},
    {kILibError_SendFailed, "Send failed"},
    {kILibError_ReceiveFailed, "Receive failed"},
    {kILibError_Shutdown, "Shutting down"},
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

} // namespace

const char* ILibError_GetErrorStr(int aCode)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.mCode == aCode)
            return entry.mText;
    }
    return "Unknown error";
}
