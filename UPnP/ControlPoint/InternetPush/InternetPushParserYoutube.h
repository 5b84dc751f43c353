#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERYOUTUBE_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERYOUTUBE_H

#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"

// The video-site parser: one retrieval of the video-information endpoint,
// whose form-encoded answer gives up to five video resources and a
// thumbnail. Settings (section "InternetPush"): "YoutubeHost" (request host),
// "YoutubeDomainLabel", "YoutubeShortLinkDomain" and "Scheme".
class ONDEX_API InternetPushParserYoutube : public InternetPushParserGeneric {
public:
    enum { kFormatCount = 5 };

    InternetPushParserYoutube(UPnPStack* aStack, const zoCString& aConfigFile);
    ~InternetPushParserYoutube() override;

    bool CanParse(zoURI* aURI) const override;
    void Parse(zoURI* aURI, UPnPCommand* aPushCommand) override;
    const char* GetParserName() const override { return "Youtube"; }
    bool HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError) override;

    int ParseFromVideoInfoXML(UPnPCommand* aPushCommand, const zoCString& aText);
    static bool ExtractDataMap(const zoCString& aData, zoCString* aSlots, int aMode);
    static bool ExtractURL(const zoCString& aFullData, zoCString& aFormat, zoCString& anURL);
    static bool ExtractResolution(const zoCString& aFullData, zoCString& aFormat, zoCString& aResolution);
    static bool AddToArray(zoCString* aSlots, const zoCString& aFormat, const zoCString& aData);
    static zoCString HTMLToText(const zoCString& aText);

    // The video identifier of a link this parser accepts; "" when none.
    zoCString GetVideoID(zoURI* aURI) const;

private:
    zoCString mHost;
    zoCString mDomainLabel;
    zoCString mShortLinkDomain;
    zoCString mScheme;
};

#endif
