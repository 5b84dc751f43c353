#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CMDDOWNLOADURL_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CMDDOWNLOADURL_H

#include "UPnP/ControlPoint/MediaServer/DownloadState.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

// The transfer of one run of a download: a URL retrieval whose data callback
// writes into the file of the state record it was started with. Its
// completion never reaches the host.
class CmdDownloadURL : public CmdRetrieveURL {
public:
    CmdDownloadURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback,
                   const zoRef<UPnPDownloadState>& aState, CmdRetrieveURLExtraInfo* aSettings);
    ~CmdDownloadURL() override;

    // A retrieval that ends with an error while its record is still
    // Downloading (it never ran: the stack was stopped) ends it in Error 4.
    void completed() override;

    zoRef<UPnPDownloadState> mState;
};

#endif
