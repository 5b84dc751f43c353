#ifndef UPNP_CONTROLPOINT_X_GROUPSERVICE_X_GROUPSERVICECOMMANDS_H
#define UPNP_CONTROLPOINT_X_GROUPSERVICE_X_GROUPSERVICECOMMANDS_H

// Commands of the renderer-group service module (range 0xE500..0xE5FF). The
// device commands perform themselves when made; the host reads their out
// fields after completion. They complete with the codes of a SOAP action
// (Command.h), -3 and -7 as every command; the commit's codes are below.

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPDeviceBase;
class UPnPGroupBuilder;

// GetGroupInfo (0xE500): the renderer's group document for a capability.
class ONDEX_API CmdXGroupServiceGetGroupInfo : public UPnPCommand {
public:
    CmdXGroupServiceGetGroupInfo(UPnPDeviceBase* aDevice, const zoCString& aGroupID);

    zoCString mGroupID;
    zoCString mGroupInfo;   // the answer, when it carried one
};

// SetGroupInfo (0xE501) on one renderer.
class ONDEX_API CmdXGroupServiceSetGroupInfo : public UPnPCommand {
public:
    CmdXGroupServiceSetGroupInfo(UPnPDeviceBase* aDevice, const zoCString& aGroupID, const zoCString& aGroupInfo);

    zoCString mGroupID;
    zoCString mGroupInfo;
};

// GetGroupCapabilities (0xE502).
class ONDEX_API CmdXGroupServiceGetGroupCapabilities : public UPnPCommand {
public:
    CmdXGroupServiceGetGroupCapabilities(UPnPDeviceBase* aDevice, const zoCString& aGroupID);

    zoCString mGroupID;
    zoCString mCapabilities;   // the answer, when it carried one
};

// The commit of one group (0xE503), what the host receives. It has no device
// and is never performed: it waits in the command list until the commit
// protocol of X_GroupServiceControlPointModule completes it: 0, -25 for an
// empty document, -26 without the master renderer, -27 for a slave without
// renderer, or the first member's SetGroupInfo error; -7 when still waiting
// as the stack stops.
class ONDEX_API CmdXGroupServiceGroupInfoCommit : public UPnPCommand {
public:
    // Takes the builder (the commit's own clone); pushes itself.
    CmdXGroupServiceGroupInfoCommit(UPnPStack* aStack, UPnPGroupBuilder* aBuilder);
    ~CmdXGroupServiceGroupInfoCommit() override;

    // Both are called with the command-list lock held once (as a look-up by
    // unique ID leaves it) and give it back.
    // Completes the commit with the error.
    void CommitCompleted(int anError);
    // Counts one slave's answer; the first non-zero one is kept. The last
    // answer completes the commit.
    void SlaveCompleted(int anError);

    UPnPGroupBuilder* mBuilder;
    unsigned long mSlaveAnswerCount;
};

// SetGroupInfo sent to one member of a commit (0xE504). Not notified: only
// the modules see its completion.
class ONDEX_API CmdXGroupServiceSetGroupInfoCommit : public UPnPCommand {
public:
    CmdXGroupServiceSetGroupInfoCommit(UPnPDeviceBase* aDevice, UPnPGroupBuilder* aBuilder,
                                       const zoCString& aGroupInfo, bool aMaster, unsigned long aParentUniqueID);

    zoCString mGroupInfo;   // the group document
    zoCString mGroupID;     // the builder's capability
    UPnPGroupBuilder* mBuilder;   // the parent's, not owned
    bool mfMaster;
    unsigned long mParentUniqueID;
};

#endif
