/*
 * Browses the containers of a candidate list in turn, moving on as long as the server answers that
 * the object does not exist. Each constructor splits off the first candidate before it performs
 * the command, and completed makes a new command from the rest, which does the same. Any other
 * outcome, or an exhausted list, goes to the base class.
 */
#include "UPnP/ControlPoint/MediaServer/BrowseSearchCommands.h"

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 73 };
} // namespace

CmdBrowseShortcutList::CmdBrowseShortcutList(UPnPContentServer* aServer, const zoCString& aCandidates,
                                             unsigned long aStartIndex, unsigned long aRequestedCount,
                                             const zoCString& aFilter, const zoCString& aSortCriteria)
    : CmdBrowse2(aServer, aStartIndex, aRequestedCount, aFilter, aSortCriteria)
{
    mObjectID = aCandidates;
    SplitObjectID();
    PerformOrRefuse();
}

CmdBrowseShortcutList::CmdBrowseShortcutList(CmdBrowseShortcutList* aPrevious, const zoCString& aCandidates)
    : CmdBrowse2(aPrevious, aCandidates)
{
    SplitObjectID();
    PerformOrRefuse();
}

void CmdBrowseShortcutList::SplitObjectID()
{
    zoCString text = mObjectID;
    for (;;) {
        zoCString candidate;
        const char* p = text.c_str();
        const char* end = p + text.length();
        while (p < end && *p != ',') {
            // An escaped comma stays in the candidate: a\,b,c gives a,b and leaves c.
            if (*p == '\\') {
                ++p;
                if (p == end)
                    break;
            }
            candidate += *p;
            ++p;
        }
        // The rest keeps its escapes, because the command for the next candidate splits it again.
        mRemaining = p < end ? zoCString(p + 1) : zoCString("");
        mObjectID = candidate;
        if (!candidate.IsEmpty() || mRemaining.IsEmpty())
            return;
        text = mRemaining;
        mRemaining = "";
    }
}

void CmdBrowseShortcutList::completed()
{
    if (mError == kOndexStatus_UPnPNoSuchObject && !mfSubRequest && !mRemaining.IsEmpty() &&
        getDevice(kUPnPDevice_ContentServer) != nullptr) {
        zoLog(kzoLog_Debug, kLogModule, "Shortcut list: no object '%s', trying the next candidate (unique ID = %lu)\n",
              mObjectID.c_str(), (unsigned long)mUniqueID);
        new CmdBrowseShortcutList(this, mRemaining);
        // The replacement completes under the same unique ID, so this command must not notify the
        // host as well.
        mfNotify = 0;
        return;
    }
    CmdBrowseSearch::completed();
}
