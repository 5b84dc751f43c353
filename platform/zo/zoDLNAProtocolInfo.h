#ifndef ZO_ZODLNAPROTOCOLINFO_H
#define ZO_ZODLNAPROTOCOLINFO_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// One UPnP protocolInfo: "<protocol>:<network>:<content format>:<additional
// information>", for example
// "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=...".
//
// The first three fields are kept as written. The fourth is read as
// ";"-separated parameters: the DLNA ones (DLNA.ORG_PN, DLNA.ORG_OP,
// DLNA.ORG_PS, DLNA.ORG_CI, DLNA.ORG_FLAGS, DLNA.ORG_MAXSP) and any other
// (vendor parameters, kept in the order read). The text form writes the DLNA
// parameters in that order, then the others; a fourth field without
// parameters ("*") is written as it was.
//
// Texts handed out as char* are new blocks (zoMalloc) the caller frees with
// zoFree; const char* texts belong to the record.
struct zoDLNAProtocolInfo;
typedef zoDLNAProtocolInfo zoDLNAProtocolInfo_t;

// Length meaning "up to the terminating zero".
constexpr uint32_t kzoDLNAProtocolInfo_ToZero = 0xFFFFFFFFu;

// Primary DLNA flags: the first 32 bits (8 hexadecimal digits) of the
// DLNA.ORG_FLAGS value, which is written as 32 hexadecimal digits.
enum {
    kzoDLNAFlag_SenderPaced = 0x80000000u,
    kzoDLNAFlag_TimeBasedSeek = 0x40000000u, // limited operation, time range
    kzoDLNAFlag_ByteBasedSeek = 0x20000000u, // limited operation, byte range
    kzoDLNAFlag_PlayContainer = 0x10000000u,
    kzoDLNAFlag_S0Increasing = 0x08000000u,
    kzoDLNAFlag_SNIncreasing = 0x04000000u,
    kzoDLNAFlag_RTSPPause = 0x02000000u,
    kzoDLNAFlag_Streaming = 0x01000000u,   // transfer mode "Streaming"
    kzoDLNAFlag_Interactive = 0x00800000u, // transfer mode "Interactive"
    kzoDLNAFlag_Background = 0x00400000u,  // transfer mode "Background"
    kzoDLNAFlag_HTTPStalling = 0x00200000u,
    kzoDLNAFlag_DLNAV15 = 0x00100000u
};

// A record from a protocolInfo text (aLength bytes, or up to the zero with
// kzoDLNAProtocolInfo_ToZero; blanks around it are ignored). Null when the
// text is null or does not hold four ":"-separated fields.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_New(const char* aText,
                                                       uint32_t aLength = kzoDLNAProtocolInfo_ToZero);
// "http-get:*:<MIME type>:*" with the MIME type guessed from the extension of
// the URI's path (audio, video and image types), "*" when unknown. Null for null.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_NewFromURI(const char* aURI);
// "http-get:*:" followed by the profile information "<MIME type>:<fourth
// field>". Null when that does not make four fields.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_NewFromProfileInfo(const char* aProfileInfo,
                                                                      uint32_t aLength = kzoDLNAProtocolInfo_ToZero);
// A copy, user data included. Null for null.
ONDEX_API zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_Duplicate(const zoDLNAProtocolInfo_t* anInfo);
// Null is ignored.
ONDEX_API void zoDLNAProtocolInfo_Delete(zoDLNAProtocolInfo_t* anInfo);

// The text form (new block). Null for null.
ONDEX_API char* zoDLNAProtocolInfo_GetStr(const zoDLNAProtocolInfo_t* anInfo);
// With aDLNAOnly 1: the DLNA parameters of the fourth field joined by ";"
// (the text of "contentFeatures.dlna.org"), "" when there are none; with 0
// the whole fourth field. New block; null for null.
ONDEX_API char* zoDLNAProtocolInfo_GetDLNAInfoStr(const zoDLNAProtocolInfo_t* anInfo, int aDLNAOnly);

// The fields as written ("" for null).
ONDEX_API const char* zoDLNAProtocolInfo_GetProtocol(const zoDLNAProtocolInfo_t* anInfo);
ONDEX_API const char* zoDLNAProtocolInfo_GetNetwork(const zoDLNAProtocolInfo_t* anInfo);
ONDEX_API const char* zoDLNAProtocolInfo_GetMimeType(const zoDLNAProtocolInfo_t* anInfo);

// The DLNA.ORG_PN value; null when absent or empty.
ONDEX_API const char* zoDLNAProtocolInfo_GetProfile(const zoDLNAProtocolInfo_t* anInfo);
// Non-zero when the profile ends with "_TN".
ONDEX_API int zoDLNAProtocolInfo_IsThumbnail(const zoDLNAProtocolInfo_t* anInfo);
// 1 when DLNA.ORG_CI is "1" (the content is converted), else 0.
ONDEX_API int zoDLNAProtocolInfo_GetConversionIndicator(const zoDLNAProtocolInfo_t* anInfo);
// Seek support from DLNA.ORG_OP ("ab": a time-based, b byte-based).
ONDEX_API int zoDLNAProtocolInfo_GetTimeBasedSeek(const zoDLNAProtocolInfo_t* anInfo);
ONDEX_API int zoDLNAProtocolInfo_GetByteBasedSeek(const zoDLNAProtocolInfo_t* anInfo);

// The primary flags (0 without DLNA.ORG_FLAGS).
ONDEX_API uint32_t zoDLNAProtocolInfo_GetFlags(const zoDLNAProtocolInfo_t* anInfo);
// The transfer modes allowed: the transfer-mode bits of the flags; without
// DLNA.ORG_FLAGS the MIME family's mode (audio and video streaming, image
// interactive) and background, which is always allowed then.
ONDEX_API int zoDLNAProtocolInfo_GetTransmitStreaming(const zoDLNAProtocolInfo_t* anInfo);
ONDEX_API int zoDLNAProtocolInfo_GetTransmitInteractive(const zoDLNAProtocolInfo_t* anInfo);
ONDEX_API int zoDLNAProtocolInfo_GetTransmitBackground(const zoDLNAProtocolInfo_t* anInfo);

// Forces the transfer mode a request asks for: 0 the first of
// "Background", "Streaming" that the transfer bits allow (see
// GetTransmitBackground), else "Interactive"; 1 "Interactive"; any other
// value removes the forced mode. The text form is not changed.
ONDEX_API void zoDLNAProtocolInfo_SetTransmitMode(zoDLNAProtocolInfo_t* anInfo, int aMode);
// The "transferMode.dlna.org" value: the forced mode when set, else the
// transfer bits of the flags (Streaming, then Interactive, then Background),
// else by MIME family: audio and video "Streaming", image "Interactive",
// others "Background". A static text; "" for null.
ONDEX_API const char* zoDLNAProtocolInfo_GetTransferMode(const zoDLNAProtocolInfo_t* anInfo);
// The QoS class of the transfer mode: 2 Streaming, 1 Interactive, 0 Background.
ONDEX_API int zoDLNAProtocolInfo_GetQOSMode(const zoDLNAProtocolInfo_t* anInfo);

// Sets (1) or clears (0) the HTTP connection-stalling flag.
ONDEX_API void zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(zoDLNAProtocolInfo_t* anInfo,
                                                                            int aSupported);
// Makes the flags consistent: once any flag is set, the DLNA 1.5 flag is set
// too and DLNA.ORG_FLAGS is written in its 32-digit form. Nothing else
// changes. aMode is reserved (0).
ONDEX_API void zoDLNAProtocolInfo_Adjust(zoDLNAProtocolInfo_t* anInfo, int aMode);

// A pointer the owner of the record keeps with it (null at first).
ONDEX_API void zoDLNAProtocolInfo_SetUserData(zoDLNAProtocolInfo_t* anInfo, void* aUserData);
ONDEX_API void* zoDLNAProtocolInfo_GetUserData(const zoDLNAProtocolInfo_t* anInfo);

// ---- Seek, flag and profile setters ----
// Flag bits (kzoDLNAFlag_*): sender paced 31, S0 increasing 27, SN increasing
// 26, streaming 24, interactive 23, background 22, HTTP stalling 21, DLNA 1.5
// 20. A setter that changes a flag writes DLNA.ORG_FLAGS in its 32-digit form.

// Number of speeds DLNA.ORG_PS lists (0 without it).
ONDEX_API int zoDLNAProtocolInfo_GetPlaySpeedCount(const zoDLNAProtocolInfo_t* anInfo);
// 1 when the HTTP-stalling flag is set.
ONDEX_API int zoDLNAProtocolInfo_GetHTTPStalling(const zoDLNAProtocolInfo_t* anInfo);
// The digits of DLNA.ORG_OP (written as two digits, time-based seek first;
// added when missing).
ONDEX_API void zoDLNAProtocolInfo_SetTimeBasedSeek(zoDLNAProtocolInfo_t* anInfo, int aOn);
ONDEX_API void zoDLNAProtocolInfo_SetByteBasedSeek(zoDLNAProtocolInfo_t* anInfo, int aOn);
ONDEX_API void zoDLNAProtocolInfo_SetHTTPStalling(zoDLNAProtocolInfo_t* anInfo, int aOn);
ONDEX_API void zoDLNAProtocolInfo_SetS0Increasing(zoDLNAProtocolInfo_t* anInfo, int aOn);
ONDEX_API void zoDLNAProtocolInfo_SetSNIncreasing(zoDLNAProtocolInfo_t* anInfo, int aOn);
ONDEX_API void zoDLNAProtocolInfo_SetSenderPaced(zoDLNAProtocolInfo_t* anInfo, int aOn);
// DLNA.ORG_PN; null or "" removes it.
ONDEX_API void zoDLNAProtocolInfo_SetProfile(zoDLNAProtocolInfo_t* anInfo, const char* aProfile);
// When no transfer-mode bit is set, sets the ones allowed without flags (the
// MIME family's mode and background); once any flag is set, sets the DLNA 1.5
// flag too.
ONDEX_API void zoDLNAProtocolInfo_MakeConsistent(zoDLNAProtocolInfo_t* anInfo);

#endif
