#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_UPNPPLAYSPEED_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_UPNPPLAYSPEED_H

// Play-speed lists of a renderer's AVTransport (TransportPlaySpeed allowed
// values, DLNA play-speed lists): comma-separated speed texts such as
// "-2,1/2,1,2". Speeds convert with zoConvert_strtodouble (decimals and
// numerator/denominator ratios; no NaN or infinities).

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class ONDEX_API UPnPPlaySpeed {
public:
    enum {
        kFlag_AddNormal = 1,    // "1" is added before sorting
        kFlag_RemoveNormal = 2, // every entry of value 1.0 is removed
        kFlag_Escape = 4        // the result's commas are written "\,"
    };

    // The list ("\," read as ",") sorted by value, ascending, one entry per
    // value; items that are not numbers are dropped, texts are kept as given.
    static zoCString GetSortedPlaySpeedList(const zoCString& aList, int aFlags);
    // The neighbour of aCurrent in a sorted list, upwards or (aPrevious)
    // downwards; "1" when aCurrent or an item reached is not a number.
    static zoCString GetNextPrevPlaySpeed(const zoCString& aList, const zoCString& aCurrent, bool aPrevious);
    static zoCString GetNextPlaySpeed(const zoCString& aList, const zoCString& aCurrent);
    static zoCString GetPreviousPlaySpeed(const zoCString& aList, const zoCString& aCurrent);

private:
    UPnPPlaySpeed() = delete;
};

#endif
