#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_PLAYMODES_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_PLAYMODES_H

// Play modes of a renderer's AVTransport (CurrentPlayMode).

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

enum UPnPPlayMode {
    kUPnPPlayMode_Normal = 0,
    kUPnPPlayMode_RepeatAll = 1,
    kUPnPPlayMode_RepeatOne = 2,
    kUPnPPlayMode_Random = 3,
    kUPnPPlayMode_Shuffle = 4,
    kUPnPPlayMode_Intro = 5
};

class ONDEX_API UPnPPlayModes {
public:
    // The wanted mode upper-cased when an item of the comma-separated list
    // equals it exactly, else "NORMAL".
    static zoCString ValidatePlayMode(const zoCString& aList, const zoCString& aWanted);
    // The value of a mode text (NORMAL, REPEAT_ALL, REPEAT_ONE, RANDOM,
    // SHUFFLE, INTRO); NORMAL for any other text or none.
    static UPnPPlayMode GetPlayModeValue(const char* aText);
    // The text of a value (a pointer into the mode table); "NORMAL" for a
    // value out of the table.
    static const char* GetPlayModeStr(int aValue);
    // Validates the text of *aMode against the list, writes the value of the
    // resulting text back (a mode the list lacks becomes NORMAL) and returns
    // that text.
    static zoCString ValidatePlayMode(const zoCString& aList, UPnPPlayMode* aMode);
    // The list upper-cased with "NORMAL" in front (always present); the other
    // items follow in list order, untrimmed, duplicates kept.
    static zoCString GetSortedPlayModeList(const zoCString& aList);
};

#endif
