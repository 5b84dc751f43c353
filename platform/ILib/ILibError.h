#ifndef ILIB_ILIBERROR_H
#define ILIB_ILIBERROR_H

// Failure codes of the protocol stack. Transport failures are negative; a
// positive code is an HTTP status of an answer.
enum {
    kILibError_None = 0,
    kILibError_Unknown = -1000,
    kILibError_ConnectFailed = -1001,       // the peer could not be reached
    kILibError_ConnectionClosed = -1002,    // the peer closed before a complete answer
    kILibError_ConnectionReset = -1003,
    kILibError_TimedOut = -1004,
    kILibError_Cancelled = -1005,           // cancelled by the caller
    kILibError_BadAnswer = -1006,           // malformed HTTP from the peer
    kILibError_TooLarge = -1007,            // a header or body limit was passed
    kILibError_NoMemory = -1008,
    kILibError_BadAddress = -1009,          // the URL or address cannot be used
    kILibError_NameNotResolved = -1010,
    kILibError_SendFailed = -1011,
    kILibError_ReceiveFailed = -1012,
    kILibError_Shutdown = -1013             // the event loop is being destroyed
};

// The text of a code from one table: the library's own completion codes
// (-1 to -27), the codes above, HTTP reason phrases, the UPnP codes of SOAP
// faults (401-404, 501, 600-606) and the AV, printer and recording action
// codes (701-721, 760, 765); "No error" for 0, else "Unknown error". Never
// null; the text is static.
const char* ILibError_GetErrorStr(int aCode);

#endif
