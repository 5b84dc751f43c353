#include "platform/UPnPUtil/UPnPConfig.h"

#include "platform/ILib/ILibHTTPLimits.h"
#include "platform/ILib/ILibSSDPMessage.h"
#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>

#ifndef ONDEX_VERSION
#define ONDEX_VERSION "0"
#endif

namespace {

const char* GetString(zoConfigFile_t* aFile, const char* aSection, const char* aKey, const char* aDefault)
{
    if (aFile == nullptr || aSection == nullptr)
        return aDefault;
    return zoConfigFile_GetString(aFile, aSection, aKey, aDefault);
}

uint32_t GetUInt32(zoConfigFile_t* aFile, const char* aSection, const char* aKey, uint32_t aDefault, uint32_t aMin,
                   uint32_t aMax)
{
    uint32_t value = aDefault;
    if (aFile != nullptr && aSection != nullptr)
        value = zoConfigFile_GetUInt32(aFile, aSection, aKey, aDefault);
    if (value < aMin)
        return aMin;
    if (value > aMax)
        return aMax;
    return value;
}

uint32_t GetFlag(zoConfigFile_t* aFile, const char* aSection, const char* aKey, bool aDefault)
{
    if (aFile == nullptr || aSection == nullptr)
        return aDefault ? 1 : 0;
    return zoConfigFile_OptionIsSet(aFile, aSection, aKey, aDefault) ? 1 : 0;
}

// A text without control characters (it goes into protocol headers).
bool IsHeaderSafe(const char* aText)
{
    for (const char* p = aText; *p != '\0'; ++p)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

const char kDefaultUserAgent[] = "Linux/1.0 UPnP/1.0 Ondex/" ONDEX_VERSION;

} // namespace

void UPnPConfig_FetchControlPointConfig(UPnPControlPointConfig* aConfig, zoConfigFile_t* aConfigFile,
                                        const char* aSection, zoSocketPolicy_t* aPolicy, UPnPHook* aHook)
{
    if (aConfig == nullptr)
        return;
    memset(aConfig, 0, sizeof(*aConfig));
    aConfig->mSocketPolicy = aPolicy;
    aConfig->mHook = aHook;
    const char* userAgent = GetString(aConfigFile, aSection, "UserAgent", kDefaultUserAgent);
    if (userAgent[0] == '\0' || !IsHeaderSafe(userAgent))
        userAgent = kDefaultUserAgent;
    aConfig->mUserAgent = zoStrdup(userAgent);
    aConfig->mfNoSSDP = GetFlag(aConfigFile, aSection, "DisableSSDP", false);
    aConfig->mfSearcherInfo = GetFlag(aConfigFile, aSection, "SearcherInfo", false);
    aConfig->mfNoNoSSDP = GetFlag(aConfigFile, aSection, "DisableManualDiscovery", false);
    aConfig->mfStackOwnsDiscovery = GetFlag(aConfigFile, aSection, "StackOwnsDiscovery", false);
}

void UPnPConfig_FreeControlPointConfig(UPnPControlPointConfig* aConfig)
{
    if (aConfig == nullptr)
        return;
    zoFree(aConfig->mUserAgent);
    aConfig->mUserAgent = nullptr;
}

void UPnPConfig_FetchSSDPConfig(UPnPSSDPConfig* aConfig, zoConfigFile_t* aConfigFile, const char* aSection,
                                zoSocketPolicy_t* aPolicy)
{
    if (aConfig == nullptr)
        return;
    memset(aConfig, 0, sizeof(*aConfig));
    aConfig->mSocketPolicy = aPolicy;
    const char* group = GetString(aConfigFile, aSection, "MulticastAddress", ILibSSDP_MulticastAddress);
    aConfig->mMulticastAddress = zoStrdup(group);
    aConfig->mPort = (uint16_t)GetUInt32(aConfigFile, aSection, "Port", ILibSSDP_Port, 1, 65535);
    aConfig->mMX = GetUInt32(aConfigFile, aSection, "MX", 3, 1, 5);
    aConfig->mSearchCount = GetUInt32(aConfigFile, aSection, "SearchCount", 2, 1, 5);
    aConfig->mSearchSpacing = GetUInt32(aConfigFile, aSection, "SearchSpacing", 200, 0, 5000);
    aConfig->mTTL = GetUInt32(aConfigFile, aSection, "TTL", 4, 1, 255);
    aConfig->mMaxDevices = GetUInt32(aConfigFile, aSection, "MaxDevices", 0, 0, 0xFFFFFFFFu);
    aConfig->mMaxUDNs = GetUInt32(aConfigFile, aSection, "MaxUDNs", 256, 1, 65536);
    aConfig->mMaxPacketsPerPass = GetUInt32(aConfigFile, aSection, "MaxPacketsPerPass", 64, 1, 4096);
    aConfig->mMaxAgeLimit = GetUInt32(aConfigFile, aSection, "MaxAgeLimit", 86400, 1, 0x7FFFFFFFu);
    aConfig->mfKind1Refresh = GetFlag(aConfigFile, aSection, "SearchResponseRefresh", true);
}

void UPnPConfig_FreeSSDPConfig(UPnPSSDPConfig* aConfig)
{
    if (aConfig == nullptr)
        return;
    zoFree(aConfig->mMulticastAddress);
    aConfig->mMulticastAddress = nullptr;
}

void UPnPConfig_FetchNoSSDPConfig(UPnPNoSSDPConfig* aConfig, zoConfigFile_t* aConfigFile, const char* aSection,
                                  zoSocketPolicy_t* /*aPolicy*/)
{
    if (aConfig == nullptr)
        return;
    aConfig->mMaxAge = GetUInt32(aConfigFile, aSection, "MaxAge", ILibSSDP_DefaultMaxAge, 2, 0x7FFFFFFFu);
}

void UPnPConfig_FetchWebClientConfig(ILibWebClient_Config* aConfig, zoConfigFile_t* aConfigFile,
                                     const char* aSection, zoSocketPolicy_t* aPolicy)
{
    if (aConfig == nullptr)
        return;
    memset(aConfig, 0, sizeof(*aConfig));
    const uint32_t kMax = 0xFFFFFFFFu;
    aConfig->connectTimeoutMs =
        GetUInt32(aConfigFile, aSection, "ConnectTimeout", ILibWebClient_DefaultConnectTimeoutMs, 1, kMax);
    aConfig->answerTimeoutSeconds =
        GetUInt32(aConfigFile, aSection, "AnswerTimeout", ILibWebClient_DefaultAnswerTimeoutSeconds, 1, kMax);
    aConfig->idleTimeoutMs =
        GetUInt32(aConfigFile, aSection, "IdleTimeout", ILibWebClient_DefaultIdleTimeoutMs, 1, kMax);
    aConfig->retries = GetUInt32(aConfigFile, aSection, "Retries", ILibWebClient_DefaultRetries, 0, 10);
    aConfig->descriptionTimeout =
        GetUInt32(aConfigFile, aSection, "DescriptionTimeout", ILibWebClient_DefaultDescriptionTimeoutSeconds, 1, 3600);
    aConfig->maxHeaderBytes =
        GetUInt32(aConfigFile, aSection, "MaxHeaderBytes", ILibHTTP_DefaultMaxHeaderBytes, 1024, kMax);
    aConfig->maxHeaderCount =
        GetUInt32(aConfigFile, aSection, "MaxHeaderCount", ILibHTTP_DefaultMaxHeaderCount, 8, kMax);
    aConfig->maxBodyBytes = GetUInt32(aConfigFile, aSection, "MaxBodyBytes", ILibHTTP_DefaultMaxBodyBytes, 1024, kMax);
    aConfig->maxActionBodyBytes =
        GetUInt32(aConfigFile, aSection, "MaxActionBodyBytes", aConfig->maxBodyBytes, 1024, kMax);
    aConfig->maxConnections =
        GetUInt32(aConfigFile, aSection, "MaxConnections", ILibWebClient_DefaultMaxConnections, 1, kMax);
    aConfig->sendBufferSize = GetUInt32(aConfigFile, aSection, "SendBufferSize", 0, 0, kMax);
    aConfig->userAgent = nullptr;
    aConfig->socketPolicy = aPolicy;
}

void UPnPConfig_FetchWebServerConfig(ILibWebServer_Config* aConfig, zoConfigFile_t* aConfigFile,
                                     const char* aSection, zoSocketPolicy_t* aPolicy, UPnPHook* aHook,
                                     void* /*aOwner*/, int /*aFlags*/)
{
    if (aConfig == nullptr)
        return;
    memset(aConfig, 0, sizeof(*aConfig));
    const uint32_t kMax = 0xFFFFFFFFu;
    aConfig->port = (uint16_t)GetUInt32(aConfigFile, aSection, "Port", 0, 0, 65535);
    uint32_t* addresses = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aPolicy, &addresses, 0);
    if (count > 0) {
        aConfig->bindAddressCount = (uint32_t)count;
        aConfig->bindAddresses = addresses;
    } else {
        zoFree(addresses);
    }
    aConfig->socketPolicy = aPolicy;
    aConfig->maxSessions = GetUInt32(aConfigFile, aSection, "MaxSessions", ILibWebServer_DefaultMaxSessions, 1, kMax);
    aConfig->maxSessionsPerPeer =
        GetUInt32(aConfigFile, aSection, "MaxSessionsPerPeer", ILibWebServer_DefaultMaxSessionsPerPeer, 1, kMax);
    aConfig->maxHeaderBytes =
        GetUInt32(aConfigFile, aSection, "MaxHeaderBytes", ILibHTTP_DefaultMaxHeaderBytes, 1024, kMax);
    aConfig->maxHeaderCount =
        GetUInt32(aConfigFile, aSection, "MaxHeaderCount", ILibHTTP_DefaultMaxHeaderCount, 8, kMax);
    aConfig->maxBodyBytes = GetUInt32(aConfigFile, aSection, "MaxBodyBytes", ILibHTTP_DefaultMaxBodyBytes, 1024, kMax);
    aConfig->headTimeoutMs =
        GetUInt32(aConfigFile, aSection, "HeadTimeout", ILibWebServer_DefaultHeadTimeoutMs, 1, kMax);
    aConfig->idleTimeoutMs =
        GetUInt32(aConfigFile, aSection, "IdleTimeout", ILibWebServer_DefaultIdleTimeoutMs, 1, kMax);
    aConfig->sendBufferSize = GetUInt32(aConfigFile, aSection, "SendBufferSize", 0, 0, kMax);
    aConfig->stalling = (int)GetUInt32(aConfigFile, aSection, "HTTPStalling", 1, 0, 1);
    const char* name = GetString(aConfigFile, aSection, "ServerName", kDefaultUserAgent);
    if (name[0] == '\0' || !IsHeaderSafe(name))
        name = kDefaultUserAgent;
    aConfig->serverUserAgent = zoStrdup(name);
    aConfig->upnpHook = aHook;
}

void UPnPConfig_FreeWebServerConfig(ILibWebServer_Config* aConfig)
{
    if (aConfig == nullptr)
        return;
    zoFree(const_cast<uint32_t*>(aConfig->bindAddresses));
    zoFree(const_cast<char*>(aConfig->serverUserAgent));
    aConfig->bindAddresses = nullptr;
    aConfig->bindAddressCount = 0;
    aConfig->serverUserAgent = nullptr;
}
