#ifndef UPNP_UTILITIES_UPNPHOOK_H
#define UPNP_UTILITIES_UPNPHOOK_H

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
UPnPHook* UPnPHook_New();
// Zero-filled table with a parent (owned by the new table); no property set.
UPnPHook* UPnPHook_New_WithParent(UPnPHook* aParent);
// Deletes the parent first, then the texts and the table; null accepted.
void UPnPHook_Delete(UPnPHook* aUPnPHook);

// Stores a copy of aText (null clears). Asserts the property ID.
void UPnPHook_SetProperty(UPnPHook* aUPnPHook, int aPropertyID, const char* aText);
// The table's own text (the parent is not asked); null when unset.
const char* UPnPHook_GetProperty(UPnPHook* aUPnPHook, int aPropertyID);

void UPnPHook_SetSupportFeature(UPnPHook* aUPnPHook, int aFeatureID, int aValue);
// 1 when the parent supports the feature, else the table's own word.
int UPnPHook_SupportFeature(UPnPHook* aUPnPHook, int aFeatureID);

// Answers question aHookID; the further arguments and the answer depend on
// the ID (1 object-ID mapping, 2 not-a-Windows-Media client, 3 Xbox, 4 class
// rewrite, 5 service-description filling, 6 DIDL flag by manufacturer,
// 8 search offered, 9 web-link state, 10 feature 3, 11 count limit,
// 12 device-description filling, 13 not XBMC, 14 containerupdateids part,
// 15 play mode in property 3). Unknown IDs only log.
void UPnPHook_Hook(UPnPHook* aUPnPHook, int aHookID, ...);

// Helpers behind the hooks, exposed for their callers and tests.
bool UPnPHook_IsXbox(const char* aUserAgent);
bool UPnPHook_IsWindowsMediaClient(const char* aUserAgent);
// "<allowedValueList><allowedValue>..</allowedValue>..</allowedValueList>" of
// the non-empty comma-separated items; null when there is none. New text.
char* UPnPHook_BuildAllowedValueList(const char* aCommaSeparated);
// Fills a description template whose slots are "%@", one per part of the
// null-terminated parts array. The result (new text, NUL-terminated) and its
// length go to the out-arguments. aUserAgent decides whether ":search" parts
// are kept.
void UPnPHook_FillServiceDescription(UPnPHook* aUPnPHook, const char* aUserAgent, const char* aTemplate,
                                     int aTemplateLength, const char** aParts, const char** aPartNames,
                                     const int* aPartLengths, char** aAnswer, int* aAnswerLength);
char* UPnPHook_FillDeviceDescription(UPnPHook* aUPnPHook, const char** aParts, const char** aPartNames,
                                     const int* aPartLengths, const char* aTemplate);

#endif
