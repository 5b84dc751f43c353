#include "UPnP/ControlPoint/Stack/zoNameResolverQuery.h"

#include <cstring>

#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoSocket.h"

enum { kLogModule = 5, kMaxHostNameLength = 253 };

zoNameResolverQuery::zoNameResolverQuery(unsigned long aUniqueID, const zoCString& aHostName, UPnPStack* aStack)
    : mUniqueID((uint32_t)aUniqueID), mHostName(aHostName), mStack(aStack), mIPAddress(0)
{
}

zoNameResolverQuery::~zoNameResolverQuery()
{
}

bool zoNameResolverQuery::IsHostName(const char* aHostName)
{
    size_t length = aHostName != nullptr ? strlen(aHostName) : 0;
    if (length == 0 || length > kMaxHostNameLength)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = aHostName[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

void zoNameResolverQuery::Resolve()
{
    if (!IsHostName(mHostName.c_str())) {
        zoLog(kzoLog_Warning, kLogModule, "Name resolver: refusing a host name that is not one (%u characters)\n",
              mHostName.length());
        return;
    }
    zoSocketGetAddressInfo_Debug(mHostName.c_str(), &mIPAddress, "NameResolverThread::HandleQuery");
}

void zoNameResolverQuery::Done()
{
    OndexContext* context = mStack->GetOndexContext();
    UPnPCommand* command = context != nullptr ? context->GetEntryByUniqueID(mUniqueID, kCmdResolveHostName_ID)
                                              : nullptr;
    if (command != nullptr) {
        static_cast<CmdResolveHostName*>(command)->mIPAddress = mIPAddress;
        context->SetCommandCompletedNoDevice(command, mIPAddress != 0 ? kOndexStatus_OK : kOndexStatus_UnresolvedHost,
                                             true);
    }
    zoQuery::Done();
}
