#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceCommands.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_GroupService/GroupBuilder.h"

CmdXGroupServiceGetGroupInfo::CmdXGroupServiceGetGroupInfo(UPnPDeviceBase* aDevice, const zoCString& aGroupID)
    : UPnPCommand(aDevice, kCmdXGroupServiceGetGroupInfo_ID, 0), mGroupID(aGroupID)
{
    performCommand();
}

CmdXGroupServiceSetGroupInfo::CmdXGroupServiceSetGroupInfo(UPnPDeviceBase* aDevice, const zoCString& aGroupID,
                                                           const zoCString& aGroupInfo)
    : UPnPCommand(aDevice, kCmdXGroupServiceSetGroupInfo_ID, 0), mGroupID(aGroupID), mGroupInfo(aGroupInfo)
{
    performCommand();
}

CmdXGroupServiceGetGroupCapabilities::CmdXGroupServiceGetGroupCapabilities(UPnPDeviceBase* aDevice,
                                                                           const zoCString& aGroupID)
    : UPnPCommand(aDevice, kCmdXGroupServiceGetGroupCapabilities_ID, 0), mGroupID(aGroupID)
{
    performCommand();
}

CmdXGroupServiceGroupInfoCommit::CmdXGroupServiceGroupInfoCommit(UPnPStack* aStack, UPnPGroupBuilder* aBuilder)
    : UPnPCommand(aStack, nullptr, kCmdXGroupServiceGroupInfoCommit_ID), mBuilder(aBuilder), mSlaveAnswerCount(0)
{
    pushCommand();
}

CmdXGroupServiceGroupInfoCommit::~CmdXGroupServiceGroupInfoCommit()
{
    delete mBuilder;
}

void CmdXGroupServiceGroupInfoCommit::CommitCompleted(int anError)
{
    mStack->GetOndexContext()->SetCommandCompletedNoDevice(this, anError, true);
}

void CmdXGroupServiceGroupInfoCommit::SlaveCompleted(int anError)
{
    if (mError == kOndexStatus_OK)
        mError = anError;
    ++mSlaveAnswerCount;
    unsigned long slaves = mBuilder != nullptr ? mBuilder->GetSlaveCount() : 0;
    if (mSlaveAnswerCount >= slaves)
        CommitCompleted(mError);
    else
        mStack->GetOndexContext()->Unlock();
}

CmdXGroupServiceSetGroupInfoCommit::CmdXGroupServiceSetGroupInfoCommit(UPnPDeviceBase* aDevice,
                                                                       UPnPGroupBuilder* aBuilder,
                                                                       const zoCString& aGroupInfo, bool aMaster,
                                                                       unsigned long aParentUniqueID)
    : UPnPCommand(aDevice, kCmdXGroupServiceSetGroupInfoCommit_ID, 0),
      mGroupInfo(aGroupInfo),
      mGroupID(aBuilder != nullptr ? aBuilder->GetCapability() : zoCString()),
      mBuilder(aBuilder),
      mfMaster(aMaster),
      mParentUniqueID(aParentUniqueID)
{
    mfNotify = 0;
    performCommand();
}
