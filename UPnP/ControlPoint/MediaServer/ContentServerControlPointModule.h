#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVERCONTROLPOINTMODULE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVERCONTROLPOINTMODULE_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoExport.h"

struct Ondex_DMS_ChainObject;

// The module of media servers ("ContentServer", commands 0x4000 to 0x41FF):
// starts the media-server control point, makes the servers' event commands
// and performs the content-server commands through the AV access layer.
class ONDEX_API UPnPContentServerControlPointModule : public UPnPControlPointModule {
public:
    UPnPContentServerControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile);
    ~UPnPContentServerControlPointModule() override;

    void AddDependenciesModules(UPnPStack* aStack) override;
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDevice, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    // Rebuilds the container rules: for each key of "DeviceMatchingRules",
    // the "music", "video" and "picture" texts of the section of that name.
    void LoadContainerRules(UPnPStack* aStack);
    // The stored text of a rule's shortcut; empty for an empty rule name or
    // when nothing is stored.
    zoCString GetShortcutList(const zoCString& aMatchingRuleName, const char* aShortcut);

    // Objects one browse or search collects over its continuations before it
    // completes ("MaxObjectsPerCommand", read by Start).
    enum { kDefaultMaxObjectsPerCommand = 65536 };
    uint32_t GetMaxObjectsPerCommand() const { return mMaxObjectsPerCommand; }

    // The chain object of the media-server control point; none before Start.
    Ondex_DMS_ChainObject* GetChainObject() const { return mChainObject; }

private:
    Ondex_DMS_ChainObject* mChainObject;
    zoCustomHashTable_t* mContainerRules;  // "rule\tshortcut" to its container list
    uint32_t mMaxObjectsPerCommand;
};

#endif
