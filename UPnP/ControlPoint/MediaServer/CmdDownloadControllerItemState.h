#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CMDDOWNLOADCONTROLLERITEMSTATE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CMDDOWNLOADCONTROLLERITEMSTATE_H

#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

class UPnPStack;
class zoMediaParserManager;

// Carries a download item to the host (0x20009000): once when it is made,
// and again each time its download ends in Error, Downloaded or Failed. The
// download module completes it at once with 0.
class ONDEX_API CmdDownloadControllerItemState : public UPnPCommand {
public:
    // Creation: builds a new Ready item from these arguments and holds it.
    CmdDownloadControllerItemState(UPnPStack* aStack, zoMediaParserManager* aManager, const zoCString& aURL,
                                   long long aSize, const zoPathName& aPath, const zoCString& aTitle,
                                   const zoCString& aProtocolInfo);
    // End notice for anItem; performed even while the stack is stopped.
    CmdDownloadControllerItemState(UPnPStack* aStack, const zoRef<UPnPDownloadControllerItem>& anItem);
    ~CmdDownloadControllerItemState() override;

    zoRef<UPnPDownloadControllerItem> mItem;
};

#endif
