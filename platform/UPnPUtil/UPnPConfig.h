#ifndef UPNPUTIL_UPNPCONFIG_H
#define UPNPUTIL_UPNPCONFIG_H

#include <cstdint>

#include "platform/zoLog/zoConfigFile.h"

#include "platform/zo/zoSocketPolicy.h"

struct UPnPHook;
struct ILibWebClient_Config;
struct ILibWebServer_Config;

// Configuration records of the protocol components, read from a section of a
// configuration file (the handle that zoConfig::GetConfigFile gives). Every
// key has a default, used when the key, the section or the file is absent.
// A Fetch fills the whole record; numbers outside a field's range are
// moved to its nearest end; records with a Free own memory.

// Section "ControlPoint".
struct UPnPControlPointConfig {
    zoSocketPolicy_t* mSocketPolicy; // given to Fetch; not owned
    UPnPHook* mHook;                 // given to Fetch; not owned
    char* mUserAgent;      // "UserAgent", default "Linux/1.0 UPnP/1.0 Ondex/<version>"; owned
    uint32_t mfNoSSDP;     // "DisableSSDP", default 0
    uint32_t mfSearcherInfo; // "SearcherInfo", default 0: report M-SEARCHes of other control points
    uint32_t mfNoNoSSDP;   // "DisableManualDiscovery", default 0
    uint32_t mfStackOwnsDiscovery; // "StackOwnsDiscovery", default 0
};
void UPnPConfig_FetchControlPointConfig(UPnPControlPointConfig* aConfig, zoConfigFile_t* aConfigFile,
                                        const char* aSection, zoSocketPolicy_t* aPolicy, UPnPHook* aHook);
void UPnPConfig_FreeControlPointConfig(UPnPControlPointConfig* aConfig);

// Section "SSDP": the SSDP client.
struct UPnPSSDPConfig {
    zoSocketPolicy_t* mSocketPolicy; // given to Fetch; not owned
    char* mMulticastAddress; // "MulticastAddress", default "239.255.255.250"; owned
    uint16_t mPort;          // "Port", default 1900
    uint32_t mMX;            // "MX", default 3 (seconds, 1 to 5)
    uint32_t mSearchCount;   // "SearchCount", default 2: M-SEARCHes per search (1 to 5)
    uint32_t mSearchSpacing; // "SearchSpacing", default 200 (ms between them, up to 5000)
    uint32_t mTTL;           // "TTL", default 4 (multicast hops, 1 to 255)
    uint32_t mMaxDevices;    // "MaxDevices", default 0 (no limit)
    uint32_t mMaxUDNs;       // "MaxUDNs", default 256: distinct UDNs tracked at once (1 to 65536)
    uint32_t mMaxPacketsPerPass; // "MaxPacketsPerPass", default 64 per socket and pass (1 to 4096)
    uint32_t mMaxAgeLimit;   // "MaxAgeLimit", default 86400: larger max-ages are cut to it
    uint32_t mfKind1Refresh; // "SearchResponseRefresh", default 1: search responses refresh known devices
};
void UPnPConfig_FetchSSDPConfig(UPnPSSDPConfig* aConfig, zoConfigFile_t* aConfigFile, const char* aSection,
                                zoSocketPolicy_t* aPolicy);
void UPnPConfig_FreeSSDPConfig(UPnPSSDPConfig* aConfig);

// Section "NOSSDP": the manual (no-SSDP) client. Owns nothing: no Free.
struct UPnPNoSSDPConfig {
    uint32_t mMaxAge; // "MaxAge", default 1800 (at least 2): seconds reported for a
                      // manual device, re-reported after half of it
};
void UPnPConfig_FetchNoSSDPConfig(UPnPNoSSDPConfig* aConfig, zoConfigFile_t* aConfigFile, const char* aSection,
                                  zoSocketPolicy_t* aPolicy);

// Section "WebClient": the HTTP client's record. Owns nothing: no Free.
//   "ConnectTimeout" ms, default 10000     "AnswerTimeout" s, default 30
//   "IdleTimeout" ms, default 15000        "Retries" default 2 (description fetches)
//   "DescriptionTimeout" s, default 5      "MaxHeaderBytes" default 16384
//   "MaxHeaderCount" default 100           "MaxBodyBytes" default 4194304
//   "MaxActionBodyBytes" default MaxBodyBytes
//   "MaxConnections" default 32            "SendBufferSize" default 0 (system)
void UPnPConfig_FetchWebClientConfig(ILibWebClient_Config* aConfig, zoConfigFile_t* aConfigFile,
                                     const char* aSection, zoSocketPolicy_t* aPolicy);

// Section "WebServer": the HTTP server's record, bound to the socket policy's
// current addresses (all addresses when the list is empty).
//   "Port" default 0 (ephemeral)           "MaxSessions" default 64
//   "MaxSessionsPerPeer" default 16        "MaxHeaderBytes" default 16384
//   "MaxHeaderCount" default 100           "MaxBodyBytes" default 4194304
//   "HeadTimeout" ms, default 30000        "IdleTimeout" ms, default 60000
//   "SendBufferSize" default 0 (system)    "HTTPStalling" 0 or 1, default 1 (stalling)
//   "ServerName" default "Linux/1.0 UPnP/1.0 Ondex/<version>"
// aOwner and aFlags are accepted for the callers' sake and not used.
void UPnPConfig_FetchWebServerConfig(ILibWebServer_Config* aConfig, zoConfigFile_t* aConfigFile,
                                     const char* aSection, zoSocketPolicy_t* aPolicy, UPnPHook* aHook,
                                     void* aOwner, int aFlags);
void UPnPConfig_FreeWebServerConfig(ILibWebServer_Config* aConfig);

#endif
