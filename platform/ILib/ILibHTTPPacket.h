#ifndef ILIB_ILIBHTTPPACKET_H
#define ILIB_ILIBHTTPPACKET_H

#include <cstdint>

// One HTTP message head: a request line (method and target) or a status line
// (code and reason), the version and the header fields in their order. Every
// text is owned by the packet, NUL-terminated, with its length beside it.

struct packetheader_field_node {
    char* Field;          // name as received or added (case kept)
    int FieldLength;
    char* FieldData;      // value, leading and trailing blanks removed
    int FieldDataLength;
    packetheader_field_node* NextField;
};

struct packetheader {
    char* Directive;          // request method ("GET"); null in an answer
    int DirectiveLength;
    char* DirectiveObj;       // request target ("/path?query"); null in an answer
    int DirectiveObjLength;
    int StatusCode;           // answer status; -1 in a request
    char* StatusData;         // reason phrase; null in a request
    int StatusDataLength;
    char* Version;            // "1.1" by default
    int VersionLength;
    packetheader_field_node* FirstField;
    packetheader_field_node* LastField;
    int NoChunking;           // set on a request: its answer must not use chunked framing
    uint32_t ReceivingAddress; // local IPv4 address (network order) on which the message arrived; 0 when built
    uint32_t SourceAddress;    // peer IPv4 address (network order) of a received message; 0 when built
    uint16_t SourcePort;       // peer port (host order)
};

// An empty packet: no request or status line yet, version "1.1", no fields.
packetheader* ILibCreateEmptyPacket(void);
void ILibDestructPacket(packetheader* aPacket); // null allowed
// Deep copy (fields, flags and addresses); null for null.
packetheader* ILibClonePacket(const packetheader* aPacket);

// Setters copy their texts. A length of -1 means "up to the NUL".
// They refuse (return -1, packet unchanged) texts holding CR, LF or another
// control character, so a caller's value can never inject a line; a method or
// target also may not hold blanks. 0 on success.
int ILibSetVersion(packetheader* aPacket, const char* aVersion, int aLength);
int ILibSetDirective(packetheader* aPacket, const char* aMethod, int aMethodLength, const char* aTarget,
                     int aTargetLength);
int ILibSetStatusCode(packetheader* aPacket, int aCode, const char* aReason, int aReasonLength = -1);
// Appends a field (names may not hold blanks, ':' or control characters; values
// no CR, LF or control character other than TAB). The value is trimmed.
int ILibAddHeader(packetheader* aPacket, const char* aName, const char* aValue);
int ILibAddHeaderEx(packetheader* aPacket, const char* aName, int aNameLength, const char* aValue,
                    int aValueLength);
// Removes every field of that name (case-insensitive); returns how many.
int ILibRemoveHeader(packetheader* aPacket, const char* aName);

// The first field of that name (case-insensitive), or null.
packetheader_field_node* ILibRequestGetHeader(const packetheader* aPacket, const char* aName);
int ILibRequestHasHeader(const packetheader* aPacket, const char* aName);
// zoMalloc'd copy of the first such field's value (trimmed), or null; free with zoFree.
char* ILibGetHeaderLine(const packetheader* aPacket, const char* aName, int aNameLength);

// Methods of a request (ILibRequestGetMethod).
enum {
    ILibMethod_Other = 0,
    ILibMethod_GET = 1,
    ILibMethod_HEAD = 2,
    ILibMethod_POST = 3,
    ILibMethod_SUBSCRIBE = 4,
    ILibMethod_UNSUBSCRIBE = 5,
    ILibMethod_NOTIFY = 6
};
int ILibRequestGetMethod(const packetheader* aPacket);
// A "Pragma" field holds the token (case-insensitive; "name=value" tokens match by name).
int ILibRequestHasPragma(const packetheader* aPacket, const char* aPragma);
// The version is 1.1 or later.
int ILibRequestIsV11OrBetter(const packetheader* aPacket);
// A "Connection" field holds the token "close".
int ILibRequestHasConnectionClose(const packetheader* aPacket);
// A "keep-alive" token in the Connection field (what HTTP/1.0 peers send to keep the connection).
int ILibRequestHasConnectionKeepAlive(const packetheader* aPacket);

// With aNoCache set, adds the fields that forbid caching of an answer to
// aRequest: "Cache-Control: no-cache" for an HTTP/1.1 request, "Pragma:
// no-cache" for an older one (or without a request). Without it adds nothing.
void ILibSetNoCacheHeaders(packetheader* aResponse, int aNoCache, const packetheader* aRequest);

// The head as sent on the wire ("GET / HTTP/1.1\r\n", fields, "\r\n"):
// a zoMalloc'd, NUL-terminated buffer; its length in *aLength when given.
char* ILibPacket_GetRaw(const packetheader* aPacket, int* aLength);

// Writes the head to the log at level 4 with the given log module, one record
// per line.
void ILibLogPacket(const packetheader* aPacket, int aModule);

// Case-insensitive comparison of a field name with a text of a given length.
int ILibPacket_NameIs(const packetheader_field_node* aField, const char* aName, int aNameLength);

#endif
