#ifndef UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADCONTROLLERMODULE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_DOWNLOADCONTROLLERMODULE_H

#include "UPnP/ControlPoint/MediaServer/CmdDownloadControllerItemState.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class zoMediaParserManager;

// Copies URLs into local files: CreateDownload makes a download item and
// announces it; the host then drives the item. The module completes its
// announcements (CmdDownloadControllerItemState) at once.
class ONDEX_API UPnPDownloadControllerModule : public UPnPControlPointModule {
public:
    // aManager (not owned, may be none) gives the items their extensions by
    // MIME type. The configuration file is not read.
    UPnPDownloadControllerModule(UPnPStack* aStack, zoMediaParserManager* aManager, const zoCString& aConfigFile);
    ~UPnPDownloadControllerModule() override;

    // A download of aURL (aSize bytes expected, 0 when unknown) into the
    // folder aDirectory, named from aTitle (empty: from the URL), with the
    // resource's protocolInfo; the creation command, already handed over.
    CmdDownloadControllerItemState* CreateDownload(UPnPStack* aStack, const zoCString& aURL, long long aSize,
                                                   const zoCString& aDirectory, const zoCString& aTitle,
                                                   const zoCString& aProtocolInfo);

    UPnPCommand* NewCommand(UPnPStack*, unsigned long, void*, bool*) override { return nullptr; }
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack*, ILibBaseChain_t*) override {}
    const char* GetCommandName(UPnPCommand* aCommand) override;

private:
    zoMediaParserManager* mMediaParserManager;
};

#endif
