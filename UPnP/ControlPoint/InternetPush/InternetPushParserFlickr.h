#ifndef UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERFLICKR_H
#define UPNP_CONTROLPOINT_INTERNETPUSH_INTERNETPUSHPARSERFLICKR_H

#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"
#include "platform/zo/zoCustomHashTable.h"
#include "zo/zo/List.h"

// The photo-site parser: the photo's sizes through the site's REST
// interface, with the site's frob and token authorisation. Steps: 0 sizes
// without token, 1 sizes with token, 2 frob, 3 token, 4 token check. The
// token is kept under "InternetPush"/"Flickr". Settings: "FlickrAPIHost",
// "FlickrWebHost", "FlickrHostPrefix" and "Scheme". The shared secret, the
// frob and the token are never logged.
class ONDEX_API InternetPushParserFlickr : public InternetPushParserGeneric {
public:
    InternetPushParserFlickr(UPnPStack* aStack, const zoCString& anAPIKey, const zoCString& aSharedSecret,
                             const zoCString& aToken, const zoCString& aConfigFile);
    ~InternetPushParserFlickr() override;

    bool CanParse(zoURI* aURI) const override;
    void Parse(zoURI* aURI, UPnPCommand* aPushCommand) override;
    const char* GetParserName() const override { return "Flickr"; }
    bool HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError) override;

    bool RetrieveURLNotSigned(UPnPCommand* aPushCommand, const zoCString& anURL);
    bool RetrieveURLSigned(UPnPCommand* aPushCommand, const zoCString& anURL);
    zoCString AddSignature(const zoCString& anURL) const;
    void UpdateToken(const zoCString& aToken);

    int ParsePhotoGetSizeXML(UPnPCommand* aPushCommand, const zoCString& aText);
    int ParseFrobXML(UPnPCommand* aPushCommand, const zoCString& aText);
    int ParseTokenXML(UPnPCommand* aPushCommand, const zoCString& aText);
    int ParseCheckTokenXML(UPnPCommand* aPushCommand, const zoCString& aText);
    static bool ExtractDataMap(const zoCString& aText, zoList<zoCustomHashTable_t*>& aSizes, bool& aVideo);
    static bool ExtractData(const zoCString& aFullData, zoList<zoCustomHashTable_t*>& aSizes, bool& aVideo);
    int HashTableToPackedData(zoList<zoCustomHashTable_t*>& aSizes, UPnPCommand* aPushCommand, bool aVideo);

    // The last all-digit segment of the link's path; "" when none.
    static zoCString GetPhotoID(zoURI* aURI);
    const zoCString& GetFrob() const { return mFrob; }
    const zoCString& GetToken() const { return mToken; }

    // The signed request URLs of each step.
    zoCString SizesURL(const zoCString& aPhotoID, bool aWithToken) const;
    zoCString FrobURL() const;
    zoCString TokenURL() const;
    zoCString CheckTokenURL() const;
    zoCString AuthenticationPageURL() const;

private:
    zoCString RestURL(const zoCString& aQuery) const;

    zoCString mAPIKey;
    zoCString mSharedSecret;
    zoCString mFrob;
    zoCString mToken;
    zoCString mAPIHost;
    zoCString mWebHost;
    zoCString mHostPrefix;
    zoCString mScheme;
};

#endif
