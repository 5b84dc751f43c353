#ifndef UPNP_CONTROLPOINT_MEDIASERVER_BROWSESEARCHCOMMANDS_H
#define UPNP_CONTROLPOINT_MEDIASERVER_BROWSESEARCHCOMMANDS_H

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;

// Browse (0x4005) of the first existing container of a candidate list, as a
// content server gives for its shortcuts (GetShortcutList): candidates are
// separated by ',' and '\' makes the next character literal. Each candidate
// that the server answers with 701 is replaced by the next one under the same
// unique ID; short pages of the candidate that answers are continued by
// CmdBrowse2 continuations. Performs itself when made.
class ONDEX_API CmdBrowseShortcutList : public CmdBrowse2 {
public:
    CmdBrowseShortcutList(UPnPContentServer* aServer, const zoCString& aCandidates, unsigned long aStartIndex,
                          unsigned long aRequestedCount, const zoCString& aFilter, const zoCString& aSortCriteria);
    // The retry of aPrevious on the first candidate of aCandidates.
    CmdBrowseShortcutList(CmdBrowseShortcutList* aPrevious, const zoCString& aCandidates);

    void completed() override;

    // Takes the first candidate out of the object ID into the object ID; the
    // rest goes to the remaining list. Empty candidates are skipped.
    void SplitObjectID();

    // The candidates not tried yet, still escaped.
    zoCString mRemaining;
};

#endif
