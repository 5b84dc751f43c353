#ifndef UPNP_CONTROLPOINT_AVTRANSPORT_UPNPPLAYSTATE_H
#define UPNP_CONTROLPOINT_AVTRANSPORT_UPNPPLAYSTATE_H

// The TransportState texts as numbers.
enum UPnPPlayState {
    kUPnPPlayState_Playing = 0,
    kUPnPPlayState_Stopped = 1,
    kUPnPPlayState_PausedPlayback = 2,
    kUPnPPlayState_PausedRecording = 3,
    kUPnPPlayState_Recording = 4,
    kUPnPPlayState_Transitioning = 5,
    kUPnPPlayState_NoMediaPresent = 6,
    kUPnPPlayState_Other = 7
};

#endif
