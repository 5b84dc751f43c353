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
    // The text of a value; "NORMAL" for a value out of the table.
    static const char* GetPlayModeText(int aValue);
};

#endif
