#ifndef ZO_ZOBROADCASTER_H
#define ZO_ZOBROADCASTER_H

#include <memory>
#include <vector>

#include "platform/zoLog/zoExport.h"

class zoListener;

// Sends messages to its listeners, in the order they were added. A listener
// is added once; listeners may be added or removed, or may destroy
// themselves, while a message is being sent: a removed listener receives
// nothing more, an added one receives the next message. A listener may even
// destroy the broadcaster: the sending stops there. Destroying the
// broadcaster detaches its listeners.
class ONDEX_API zoBroadcaster {
public:
    zoBroadcaster() : mAlive(std::make_shared<bool>(true)), mNextSerial(0) {}
    virtual ~zoBroadcaster() { DetachAll(); }

    virtual void AddListener(zoListener* aListener) { DoAddListener(aListener); }
    virtual void RemoveListener(zoListener* aListener) { DoRemoveListener(aListener); }
    virtual void BroadcastMessage(long aMessage, void* aData) { DoBroadcastMessage(aMessage, aData); }

    bool HasListener(const zoListener* aListener) const;
    unsigned GetListenerCount() const { return (unsigned)mListeners.size(); }

    zoBroadcaster(const zoBroadcaster&) = delete;
    zoBroadcaster& operator=(const zoBroadcaster&) = delete;

private:
    friend class zoListener;
    void DetachAll();
    void DoAddListener(zoListener* aListener);
    void DoRemoveListener(zoListener* aListener);
    void DoBroadcastMessage(long aMessage, void* aData);

    std::vector<zoListener*> mListeners;
    // Per listener, the number of its joining: tells a listener from a new
    // one at the same address.
    std::vector<unsigned long long> mSerials;
    std::shared_ptr<bool> mAlive;
    unsigned long long mNextSerial;
};

#endif
