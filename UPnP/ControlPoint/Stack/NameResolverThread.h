#ifndef UPNP_CONTROLPOINT_STACK_NAMERESOLVERTHREAD_H
#define UPNP_CONTROLPOINT_STACK_NAMERESOLVERTHREAD_H

#include "platform/zo/zoQueryManager.h"
#include "platform/zo/zoStoppableThread.h"

class CmdResolveHostName;

// The thread "NameResolverThread": resolves queued names one after another,
// in arrival order, and completes each query's command.
class NameResolverThread : public zoStoppableThread, public zoQueryManager {
public:
    NameResolverThread();
    ~NameResolverThread() override;

    // Creates the system thread; 0 on success.
    int Setup();
    // Stops the thread and waits for it; queries left in the queue end with
    // -22 when the thread object is deleted.
    void Terminate();
    // Queues a look-up of the command's host (any thread).
    void AddQuery(CmdResolveHostName* aCommand);

    void OnRun() override;
};

#endif
