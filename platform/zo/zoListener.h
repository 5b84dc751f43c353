#ifndef ZO_ZOLISTENER_H
#define ZO_ZOLISTENER_H

#include <vector>

#include "platform/zoLog/zoExport.h"

class zoBroadcaster;

// Receives the messages of the broadcasters it was added to. A listener
// that is destroyed leaves every broadcaster it listens to.
class ONDEX_API zoListener {
public:
    zoListener() {}
    virtual ~zoListener() { LeaveAll(); }

    virtual void ListenToMessage(long aMessage, void* aData) = 0;

    zoListener(const zoListener&) = delete;
    zoListener& operator=(const zoListener&) = delete;

private:
    friend class zoBroadcaster;
    void LeaveAll();
    std::vector<zoBroadcaster*> mBroadcasters;
};

#endif
