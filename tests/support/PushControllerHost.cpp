#include "support/PushControllerHost.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoMemory.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

PushControllerHost::PushControllerHost(const std::string& aModuleIni, unsigned aCapacity, bool aStart,
                                       const std::string& aStackIni)
    : mFolder(aStackIni), mModuleIni(mFolder.Path() + "/Push.ini")
{
    std::ofstream(mModuleIni) << aModuleIni;
    mStack = new UPnPStack("Stack.ini");
    mModule = new PushControllerModule(mStack, nullptr, nullptr, "Push.ini", aCapacity, "PushController");
    if (aStart)
        Start();
}

PushControllerHost::~PushControllerHost()
{
    mStack->stop();
    delete mStack;
    zoPackedData_Free(mEntry);
    zoPackedData_Free(mResources);
    unlink(mModuleIni.c_str());
}

bool PushControllerHost::Start()
{
    return mStack->start();
}

void PushControllerHost::Stop()
{
    mStack->stop();
}

std::string PushControllerHost::Publish(const std::string& aPath, zoMediaInfo* aMediaInfo, long long aTotalSize,
                                        const std::string& anIFOPath, int* aCode, zoDLNAProtocolInfoList_t* aSinks,
                                        PushControllerModule::resource_type aType, const std::string& aStreamID)
{
    if (aType == PushControllerModule::resource_item || mEntry == nullptr) {
        zoPackedData_Free(mEntry);
        zoPackedData_Free(mResources);
        mEntry = zoPackedData_New(1);
        mResources = zoPackedData_New(0);
    }
    zoCString uri = mModule->CreateResourceURI(aType, "127.0.0.1", 0x0100007Fu, aSinks, aPath.c_str(),
                                               aStreamID.c_str(), anIFOPath.c_str(), mEntry, mResources, aCode,
                                               aMediaInfo, aTotalSize);
    return uri.c_str();
}

int PushControllerHost::UseCount(const std::string& aURI)
{
    mModule->LockTable();
    unsigned long index;
    int count = -1;
    if (mModule->GetInfoForURIPath(aURI.c_str(), &index))
        count = mModule->GetEntryAt(index)->mUseCount;
    mModule->UnlockTable();
    return count;
}

bool PushControllerHost::WaitUseCount(const std::string& aURI, int aCount, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (UseCount(aURI) != aCount) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string PushControllerHost::ProtocolInfo(const std::string& aURI)
{
    mModule->LockTable();
    unsigned long index;
    std::string text;
    if (mModule->GetInfoForURIPath(aURI.c_str(), &index)) {
        char* s = zoDLNAProtocolInfo_GetStr(mModule->GetProtocolInfo(index));
        if (s != nullptr)
            text = s;
        zoFree(s);
    }
    mModule->UnlockTable();
    return text;
}

std::string PushControllerHost::PathOf(const std::string& aURI)
{
    size_t scheme = aURI.find("://");
    if (scheme == std::string::npos)
        return aURI;
    size_t slash = aURI.find('/', scheme + 3);
    return slash == std::string::npos ? "/" : aURI.substr(slash);
}
