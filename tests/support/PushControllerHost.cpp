/*
 * Publishes files through a real push controller module and inspects what the module holds for
 * them. Publish yields a URI; UseCount, WaitUseCount and ProtocolInfo look that resource up in the
 * module's table, holding the table lock during each look. PathOf, SplitURI and Header are plain
 * text helpers for taking apart URIs and HTTP heads.
 */
#include "support/PushControllerHost.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoMemory.h"

#include <cctype>
#include <chrono>
#include <strings.h>
#include <fstream>
#include <thread>
#include <unistd.h>

PushControllerHost::PushControllerHost(const std::string& aModuleIni, unsigned aCapacity, bool aStart,
                                       const std::string& aStackIni)
    : mFolder(aStackIni), mModuleIni(mFolder.Path() + "/Push.ini")
{
    // Written and closed before the module below is made with this file's name. With aStart false
    // the stack stays idle until Start() is called.
    std::ofstream(mModuleIni) << aModuleIni;
    mStack = new UPnPStack("Stack.ini");
    mModule = new PushControllerModule(mStack, nullptr, nullptr, "Push.ini", aCapacity, "PushController");
    if (aStart)
        Start();
}

// The stack is stopped before it is deleted, and the packed data is freed only after that.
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
    // An item begins a fresh entry and resource list, as does the first call of any type. Later
    // calls of other types reuse both, so their resources gather under the item published before
    // them; the order of calls matters.
    if (aType == PushControllerModule::resource_item || mEntry == nullptr) {
        zoPackedData_Free(mEntry);
        zoPackedData_Free(mResources);
        mEntry = zoPackedData_New(1);
        mResources = zoPackedData_New(0);
    }
    // The number is the same address as the text before it: on a little-endian machine its bytes
    // in memory are 7F 00 00 01, or 127.0.0.1.
    zoCString uri = mModule->CreateResourceURI(aType, "127.0.0.1", 0x0100007Fu, aSinks, aPath.c_str(),
                                               aStreamID.c_str(), anIFOPath.c_str(), mEntry, mResources, aCode,
                                               aMediaInfo, aTotalSize);
    return uri.c_str();
}

// Gives -1 for a URI that is not in the table, which keeps it apart from a known one with no
// users. The index is used only while the lock is held.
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

// The lock is released between polls so that other threads can change the count. The count is
// tested before the deadline, so one that already matches succeeds even with a timeout of 0.
// Waiting for -1 waits until the URI has left the table.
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
        // Copied into the string before the C text is freed. An unknown URI and one without
        // protocol info both give "".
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

namespace {

bool sAllOf(const std::string& aText, const char* aSet)
{
    return !aText.empty() && aText.find_first_not_of(aSet) == std::string::npos;
}

} // namespace

bool PushControllerHost::SplitURI(const std::string& aURI, URIParts* aParts)
{
    const std::string scheme = "http://";
    if (aURI.compare(0, scheme.size(), scheme) != 0)
        return false;
    size_t colon = aURI.find(':', scheme.size());
    size_t slash = aURI.find('/', scheme.size());
    if (colon == std::string::npos || slash == std::string::npos || colon > slash)
        return false;
    aParts->host = aURI.substr(scheme.size(), colon - scheme.size());
    aParts->port = aURI.substr(colon + 1, slash - colon - 1);
    std::string path = aURI.substr(slash + 1);
    size_t s1 = path.find('/'), s2 = path.find('/', s1 == std::string::npos ? 0 : s1 + 1);
    if (s1 == std::string::npos || s2 == std::string::npos || path.find('/', s2 + 1) != std::string::npos)
        return false;
    std::string prefix = path.substr(0, s1);
    aParts->id = path.substr(s1 + 1, s2 - s1 - 1);
    std::string last = path.substr(s2 + 1);
    // Searching from 3 skips the underscore that begins "_pc" and finds the one between the two
    // numbers.
    size_t under = prefix.find('_', 3);
    if (prefix.compare(0, 3, "_pc") != 0 || under == std::string::npos)
        return false;
    aParts->milliseconds = prefix.substr(3, under - 3);
    aParts->pid = prefix.substr(under + 1);
    aParts->token = last.substr(0, 16);
    aParts->extension = last.size() > 17 && last[16] == '.' ? last.substr(17) : "";
    const char* digits = "0123456789";
    // A dot with nothing after it (17 characters) is refused, as is any empty number, because
    // sAllOf fails on empty text.
    return sAllOf(aParts->port, digits) && sAllOf(aParts->milliseconds, digits) && sAllOf(aParts->pid, digits) &&
           sAllOf(aParts->id, digits) && aParts->token.size() == 16 && sAllOf(aParts->token, "0123456789abcdef") &&
           (last.size() == 16 || (last.size() > 17 && last[16] == '.'));
}

std::string PushControllerHost::Header(const std::string& aHead, const std::string& aName)
{
    size_t p = 0;
    while (p < aHead.size()) {
        size_t end = aHead.find("\r\n", p);
        if (end == std::string::npos)
            end = aHead.size();
        std::string line = aHead.substr(p, end - p);
        // The colon must follow the name directly, so "Content" does not match "Content-Length";
        // case is ignored, and the first match wins.
        if (line.size() > aName.size() && line[aName.size()] == ':' &&
            strncasecmp(line.c_str(), aName.c_str(), aName.size()) == 0) {
            size_t v = aName.size() + 1;
            while (v < line.size() && line[v] == ' ')
                v++;
            return line.substr(v);
        }
        p = end + 2;
    }
    // Differs from "", which is the result for a header that is present but has no value.
    return "<absent>";
}
