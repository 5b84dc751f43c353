#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/zoLog/zoLog.h"

#include <cstring>

int GenericCP_HasAction(UPnPService* aService, const char* aAction)
{
    if (aService == nullptr || aAction == nullptr)
        return 0;
    for (UPnPAction* action = aService->mActions; action != nullptr; action = action->mNext)
        if (action->mName != nullptr && strcmp(action->mName, aAction) == 0)
            return -1;
    return 0;
}

int GenericCP_ValidateServiceAction(UPnPService* aService, const char* aAction)
{
    if (aService == nullptr)
        return kOndexStatus_NoSuchService;
    if (GenericCP_HasAction(aService, aAction) != 0)
        return kOndexStatus_OK;
    if (aAction != nullptr && strcmp(aAction, "GetSortCapabilitiesSpec") == 0)
        return kOndexStatus_OK;
    zoLog(kzoLog_Warning, kGenericCP_LogModule, "Function '%s' is not available in service '%s' of device '%s'\n",
          GenericCP_Text(aAction), GenericCP_Text(aService->mServiceType),
          aService->mDevice != nullptr ? GenericCP_Text(aService->mDevice->mFriendlyName) : "");
    return kOndexStatus_ActionNotInSCPD;
}
