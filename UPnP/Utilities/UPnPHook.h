#ifndef UPNP_UTILITIES_UPNPHOOK_H
#define UPNP_UTILITIES_UPNPHOOK_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

// Client hook table: product features, a few product texts and the quirks of
// particular HTTP clients, recognised mostly by their user-agent text.
// One table per stack; no lock (set features and properties before use).

enum {
    kUPnPHookFeature_Count = 19,
    kUPnPHookProperty_Count = 4
};

// Property IDs.
enum {
    kUPnPHookProperty_ProductText = 0,      // "Zolt/1.1, UPnP/1.0" by default
    kUPnPHookProperty_PlaySpeedList = 1,    // fills ":playspeedlist"
    kUPnPHookProperty_TransportStatus = 2,  // extra ":transportstatuslist" values
    kUPnPHookProperty_PlayModeList = 3      // fills ":playmodelist", answers hook 15
};

struct UPnPHook {
    int32_t mFeatures[kUPnPHookFeature_Count];    // 0 = not supported
    char* mProperties[kUPnPHookProperty_Count];   // owned; null when unset
    UPnPHook* mParent;                            // owned; null when none
};

// Zero-filled table whose property 0 is "Zolt/1.1, UPnP/1.0".
ONDEX_API UPnPHook* UPnPHook_New();
// Zero-filled table with a parent (owned by the new table); no property set.
ONDEX_API UPnPHook* UPnPHook_New_WithParent(UPnPHook* aParent);
// Deletes the parent first, then the texts and the table; null accepted.
ONDEX_API void UPnPHook_Delete(UPnPHook* aUPnPHook);

// Stores a copy of aText (null clears). Asserts the property ID.
ONDEX_API void UPnPHook_SetProperty(UPnPHook* aUPnPHook, int aPropertyID, const char* aText);
// The table's own text (the parent is not asked); null when unset.
ONDEX_API const char* UPnPHook_GetProperty(UPnPHook* aUPnPHook, int aPropertyID);

ONDEX_API void UPnPHook_SetSupportFeature(UPnPHook* aUPnPHook, int aFeatureID, int aValue);
// 1 when the parent supports the feature, else the table's own word.
ONDEX_API int UPnPHook_SupportFeature(UPnPHook* aUPnPHook, int aFeatureID);

// Hook IDs: the questions UPnPHook_Hook answers. The further arguments of
// each, in order, follow its name; texts returned through a pointer are new
// (the caller's), except the constant answer of kUPnPHook_RewriteClass.
enum UPnPHookID {
    // userAgent, char** objectID, char** filter (may be null): object-ID
    // mapping of Windows-Media clients; both become new texts.
    kUPnPHook_MapObjectID = 1,
    // userAgent, int* answer: 1 when not a Windows-Media client.
    kUPnPHook_IsNotWindowsMedia = 2,
    // userAgent, int* answer: 1 for an Xbox.
    kUPnPHook_IsXbox = 3,
    // userAgent, const char* upnpClass, const char** answer: a class rewrite or null.
    kUPnPHook_RewriteClass = 4,
    // session, ignored, template, int length, parts, part names, part lengths,
    // char** answer, int* answerLength: the filled service description.
    kUPnPHook_FillServiceDescription = 5,
    // const char* manufacturer, int* answer: the DIDL-Lite flag (0 for Roku).
    kUPnPHook_DIDLFlagOfManufacturer = 6,
    // userAgent, int* answer: 1 when search is offered.
    kUPnPHook_SearchOffered = 8,
    // userAgent, char** answer: the web-link state element.
    kUPnPHook_WebLinkState = 9,
    // int* answer: feature 3.
    kUPnPHook_Feature3 = 10,
    // userAgent, uint32_t* count, const char* objectID: the requested-count limit.
    kUPnPHook_LimitCount = 11,
    // ignored, parts, part names, part lengths, template, char** answer: the
    // filled device description.
    kUPnPHook_FillDeviceDescription = 12,
    // userAgent (may be null), int* answer: 1 when not XBMC.
    kUPnPHook_IsNotXBMC = 13,
    // const char* partName, int* answer: 0 when ":containerupdateids" is to go.
    kUPnPHook_KeepPart = 14,
    // const char* value, unsigned char* answer: 1 when property 3 holds it.
    kUPnPHook_HasPlayMode = 15,
    // IDs 0, 7 and from here on are unknown: they only log.
    kUPnPHook_Count = 16
};

// Answers the question aHookID (a UPnPHookID) through a table of handlers.
ONDEX_API void UPnPHook_Hook(UPnPHook* aUPnPHook, int aHookID, ...);

// Helpers behind the hooks, exposed for their callers and tests.
ONDEX_API bool UPnPHook_IsXbox(const char* aUserAgent);
ONDEX_API bool UPnPHook_IsWindowsMediaClient(const char* aUserAgent);
// "<allowedValueList><allowedValue>..</allowedValue>..</allowedValueList>" of
// the non-empty comma-separated items; null when there is none. New text.
ONDEX_API char* UPnPHook_BuildAllowedValueList(const char* aCommaSeparated);
// Fills a description template whose slots are "%@", one per part of the
// null-terminated parts array. The result (new text, NUL-terminated) and its
// length go to the out-arguments. aUserAgent decides whether ":search" parts
// are kept.
ONDEX_API void UPnPHook_FillServiceDescription(UPnPHook* aUPnPHook, const char* aUserAgent, const char* aTemplate,
                                               int aTemplateLength, const char** aParts, const char** aPartNames,
                                               const int* aPartLengths, char** aAnswer, int* aAnswerLength);
ONDEX_API char* UPnPHook_FillDeviceDescription(UPnPHook* aUPnPHook, const char** aParts, const char** aPartNames,
                                               const int* aPartLengths, const char* aTemplate);

#endif
