#ifndef UPNP_CONTROLPOINT_X_GROUPSERVICE_X_GROUPSERVICECONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_X_GROUPSERVICE_X_GROUPSERVICECONTROLPOINTMODULE_H

// The renderer-group module ("X_GroupService", range 0xE500..0xE5FF). It
// starts no control point: the group service is reached on the renderers the
// renderer module finds. It
// - performs the group-service commands on renderers;
// - keeps, from the renderer-added and renderer-removed commands the host
//   handles, every renderer object and, per capability, a manager with the
//   views of the groups the renderers describe;
// - commits a group a builder describes: the document goes to the master,
//   and once the master took it to every slave; the host receives only the
//   parent command, completed once for the whole commit.
// Host's thread only. A stop forgets every renderer and manager: the stack
// deletes its renderer objects then without removed commands.

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoExport.h"

class UPnPDeviceBase;
class UPnPGroupBuilder;
class UPnPGroupServiceManager;
class CmdXGroupServiceGroupInfoCommit;
class CmdXGroupServiceSetGroupInfoCommit;

class ONDEX_API X_GroupServiceControlPointModule : public UPnPControlPointModule {
public:
    // Adds itself to the stack.
    explicit X_GroupServiceControlPointModule(UPnPStack* aStack);
    ~X_GroupServiceControlPointModule() override;

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    // Both forget the renderers and managers of an earlier run.
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    void CommandCompleted(UPnPCommand* aCommand) override;

    // Starts the commit of a clone of the builder (which stays the caller's)
    // and answers its parent command. The parent completes with 0, -25 (empty
    // document), -26 (no master renderer), -27 (a slave without renderer) or
    // the first error of a member.
    CmdXGroupServiceGroupInfoCommit* Commit(UPnPStack* aStack, UPnPGroupBuilder* aBuilder);

    // The managers (UPnPGroupServiceManager*), owned by the module.
    zoPtrList* GetGroupServiceManagerList() { return mGroupServiceManagerList; }
    UPnPGroupServiceManager* GetGroupServiceManager(const zoCString& aCapability) const;
    // The first renderer whose grouped UDN within the capability is aUDN; null
    // for none (always for an empty UDN).
    UPnPDeviceBase* GetDeviceByGroupedUDN(const zoCString& aUDN, const zoCString& aCapability) const;
    // Every renderer announced and not removed, in order of announcement.
    unsigned int GetDeviceCount() const;
    UPnPDeviceBase* GetDeviceAt(unsigned int anIndex) const;

    void DeviceAdded(UPnPDeviceBase* aDevice);
    void DeviceRemoved(UPnPDeviceBase* aDevice);
    // The manager a renderer with group information was given to, else null.
    UPnPGroupServiceManager* AddDeviceToGroupService(UPnPDeviceBase* aDevice);
    void RemoveDeviceFromGroupService(UPnPDeviceBase* aDevice);

private:
    void MemberCompleted(CmdXGroupServiceSetGroupInfoCommit* aMember);
    void Forget();

    zoArray_t* mDevices;
    zoPtrList* mGroupServiceManagerList;
    bool mfStopped;
};

#endif
