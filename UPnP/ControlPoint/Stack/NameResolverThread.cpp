#include "UPnP/ControlPoint/Stack/NameResolverThread.h"

#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/zoNameResolverQuery.h"

NameResolverThread::NameResolverThread() : zoStoppableThread("NameResolverThread", 0)
{
}

NameResolverThread::~NameResolverThread()
{
    Terminate();
}

int NameResolverThread::Setup()
{
    return ThreadCreate();
}

void NameResolverThread::Terminate()
{
    ThreadCancel();
    zoQueryManager::Stop();
    ThreadWaitTerminate();
}

void NameResolverThread::AddQuery(CmdResolveHostName* aCommand)
{
    zoQueryManager::AddQuery(
        new zoNameResolverQuery(aCommand->mUniqueID, aCommand->GetHostName(), aCommand->getStack()));
}

void NameResolverThread::OnRun()
{
    while (!TestExit()) {
        WaitForQuery(zoQueryManager::kInfinite);
        zoQuery* query = GetQuery();
        if (query == nullptr)
            continue;
        if (!TestExit())
            static_cast<zoNameResolverQuery*>(query)->Resolve();
        query->Done();
    }
}
