#ifndef UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERMODULE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERMODULE_H

#include <cstdint>

#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;
class zoMediaParserManager;
class zoPathName;
struct UPnPDevice;

// The module through which the host puts content onto media servers
// ("UPnPUploadControllerModule", commands 0x4200 to 0x43FF): containers
// (CreateObject), object removal (DestroyObject) and uploads of local files
// (UPnPUploadControllerItem). It must be in the stack for uploads to work:
// its Perform completes the item-state commands and sends the items'
// creation requests.
//
// Create-class list: entries separated by ";", each a class or a class, ","
// and a flag ("object.item.audioItem,1"); a flag that does not begin with
// "0" admits the classes derived from the entry's class too. An empty list
// puts no local restriction on an item's class: the server decides.
//
// Configuration: section "Upload", key "SocketSendBufferSize" (bytes,
// default 131072), handed to every upload's POST.
class ONDEX_API UPnPUploadControllerModule : public UPnPControlPointModule {
public:
    enum { kDefaultSocketSendBufferSize = 0x20000 };

    // Keeps aParserManager (not owned, required) and adds the module to the
    // stack.
    UPnPUploadControllerModule(UPnPStack* aStack, zoMediaParserManager* aParserManager,
                               const zoCString& aConfigFile);
    ~UPnPUploadControllerModule() override;

    void LoadConfig(UPnPStack* aStack);

    // The creation command of a new upload item for the local file (already
    // handed to the stack): the host takes the item from it and starts it.
    // An empty container ID becomes "DLNA.ORG_AnyContainer", and only then
    // an empty list the default list.
    CmdUploadControllerItemState* CreateChildItem(UPnPContentServer* aServer, const zoCString& aFilePath,
                                                  unsigned long aNumber, const zoCString& aContainerID,
                                                  const zoCString& aCreateClassList);
    CmdUploadControllerCreateContainer* CreateChildContainer(UPnPContentServer* aServer, const zoCString& aTitle,
                                                             unsigned long aNumber, const zoCString& aContainerID,
                                                             const zoCString& aCreateClassList);
    CmdUploadControllerDestroyObject* DestroyObject(UPnPContentServer* aServer, const zoCString& anObjectID);

    // What the media parsers tell of the file: true when one recognised it.
    // Otherwise the texts are empty and the size 0.
    bool GetFileInfo(const zoPathName& aFile, zoCString& anObjectClass, zoCString& aTitle, zoCString& aProtocolInfo,
                     long long* aSize);

    void Create1Item(UPnPStack* aStack, UPnPDevice* aDevice, CmdUploadControllerCreate1Item* aCommand);

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aDevice, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;

    uint32_t GetSocketSendBufferSize() const { return mSocketSendBufferSize; }

    static const char* const kDefaultCreateClassList;
    static const char* const kAnyContainer;

    // Whether the list admits the class (see above; the empty list admits
    // nothing here, the caller decides what an empty list means).
    static bool IsClassInCreateClassList(const zoCString& aCreateClassList, const zoCString& anObjectClass);

private:
    zoMediaParserManager* mMediaParserManager;
    uint32_t mSocketSendBufferSize;
};

#endif
