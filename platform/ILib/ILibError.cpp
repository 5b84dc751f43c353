/*
 * Turns a numeric result code into a fixed English text through one constant table and one lookup
 * function. The caller passes a bare number, with no hint whether it came from the library, the
 * transport, an HTTP answer or a SOAP fault. This works because the library and transport codes
 * are negative and the protocol codes positive, and because codes shared by several protocols have
 * one text that names every meaning. The table is constant and the lookup keeps no state, so calls
 * need no order and no locking.
 */
#include "platform/ILib/ILibError.h"

namespace {

// One row of the table, pairing a code with its text. Codes are unique across the whole table, not
// just within their group: a second row for 404, say, would never be reached, because the lookup
// stops at the first match. A new meaning for a code already listed therefore has to be joined to
// that row's text, as the 701 row does.
struct ErrorText {
    // Compared for equality only, so a row stands for a single code and never for a range or a
    // class of codes.
    int mCode;
    // Points to a string literal and is handed to callers as it is, so a row must not hold null
    // here.
    const char* mText;
};

// Every code a host meets in a completion: the library's own (negative, small),
// the transport's (-1000 and below), HTTP statuses, and the UPnP codes of
// SOAP faults. UPnP shares 401-404 and 501 with HTTP: their texts give both.
// The AV services reuse 701 and up with meanings of their own per service:
// those texts name each service's meaning.
const ErrorText kErrorTexts[] = {
    {0, "No error"},
    // The library's own codes (OndexStatus.h).
    {-1, "No answer"},
    {-2, "Missing argument in the answer"},
    {-3, "Stack not running, or operation cancelled"},
    {-4, "No such service, action or command"},
    {-5, "Malformed DIDL-Lite"},
    {-6, "Body larger than the cache element maximum"},
    {-7, "Device removed, or stack stopping"},
    {-8, "Stack event while the stack is not running"},
    {-9, "Transfer failed"},
    {-10, "Object class not admitted"},
    {-11, "No answer to the upload"},
    {-12, "Event subscription failed"},
    {-13, "Action not in the service description"},
    {-14, "Event unsubscription failed"},
    {-15, "Already running"},
    {-16, "Unsubscription running"},
    {-17, "Subscription running"},
    {-18, "Resume not supported, or publication failed"},
    {-19, "File cannot be positioned, or print document failed"},
    {-22, "Host name not resolved"},
    {-23, "Out of memory"},
    {-24, "Unsupported image or no suitable resource"},
    {-25, "Empty group document"},
    {-26, "Group master renderer not found"},
    {-27, "Group slave renderer not found"},
    // The transport's codes.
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
    // HTTP statuses.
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
    {401, "Unauthorized (UPnP: Invalid Action)"},
    {402, "Payment Required (UPnP: Invalid Args)"},
    {403, "Forbidden (UPnP: Out of Sync)"},
    {404, "Not Found (UPnP: Invalid Var)"},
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
    {501, "Not Implemented (UPnP: Action Failed)"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    // UPnP action codes.
    {600, "Argument Value Invalid"},
    {601, "Argument Value Out of Range"},
    {602, "Optional Action Not Implemented"},
    {603, "Out of Memory"},
    {604, "Human Intervention Required"},
    {605, "String Argument Too Long"},
    {606, "Action Not Authorized"},
    // AV action codes (ContentDirectory; AVTransport; RenderingControl;
    // ConnectionManager; ScheduledRecording), printer action codes.
    {701, "No such object; transition not available; invalid preset name; incompatible protocol info; "
          "no such record schedule"},
    {702, "Invalid CurrentTagValue; no contents; invalid InstanceID; incompatible directions; "
          "no such record task"},
    {703, "Invalid NewTagValue; read error; insufficient network resources; invalid syntax"},
    {704, "Required tag; format not supported for playback; local restrictions; invalid value; "
          "print job not found"},
    {705, "Read-only tag; transport is locked; access denied; invalid data type"},
    {706, "Parameter mismatch; write error; invalid connection reference; record schedule conflict"},
    {707, "Media is protected or not writable; not in network"},
    {708, "Unsupported or invalid search criteria; format not supported for recording"},
    {709, "Unsupported or invalid sort criteria; media is full"},
    {710, "No such container; seek mode not supported"},
    {711, "Restricted object; illegal seek target"},
    {712, "Bad metadata; play mode not supported"},
    {713, "Restricted parent object; record quality not supported"},
    {714, "No such source resource; illegal MIME type"},
    {715, "Source resource access denied; content busy"},
    {716, "Transfer busy; resource not found; invalid job ID"},
    {717, "No such file transfer; play speed not supported"},
    {718, "No such destination resource; invalid InstanceID"},
    {719, "Destination resource access denied; DRM error"},
    {720, "Cannot process the request; expired content"},
    {721, "Non-allowed use"},
    {760, "Printer internal error"},
    {765, "Temporary error, retry later"},
};

} // namespace

// Works for any int, including codes that have no row. The mapping does not go backwards: -23 and
// -1008 both give "Out of memory", and -22 and -1010 share a text too, so code that must tell such
// cases apart has to keep the number.
const char* ILibError_GetErrorStr(int aCode)
{
    // A linear scan from the top, so rows may stand in any order and the grouping only helps
    // readers. For 401 the scan passes the negative codes and the lower statuses, then returns the
    // text with both the HTTP and the UPnP meaning.
    for (const ErrorText& entry : kErrorTexts) {
        // Nothing is rounded to a nearby code: 299 does not fall back to the text of 200.
        if (entry.mCode == aCode)
            return entry.mText;
    }
    // Reached for the gaps in the table, such as -20, -21 or 306. The text equals that of
    // kILibError_Unknown, so it does not show whether the code was -1000 or simply had no row.
    return "Unknown error";
}
