#include "UPnP/ControlPoint/InternetPush/InternetPushParserFlickr.h"

#include <cstdio>
#include <cstring>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/zo/zoMD5.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 110, kMaxCredentialLength = 128 };

namespace {

const char* const kTokenKey = "Flickr";
const char* const kCredentialExtra = "_.-";

struct LabelRow {
    const char* label;
    const char* profile;
    bool video;
};

const LabelRow sLabels[] = {
    {"Square", "image/jpeg:DLNA.ORG_PN=JPEG_TN", false},
    {"Thumbnail", "image/jpeg:DLNA.ORG_PN=JPEG_TN", false},
    {"Small", "image/jpeg:DLNA.ORG_PN=JPEG_SM", false},
    {"Medium", "image/jpeg:DLNA.ORG_PN=JPEG_MED", false},
    {"Large", "image/jpeg:DLNA.ORG_PN=JPEG_LRG", false},
    {"Original", "image/jpeg:DLNA.ORG_PN=JPEG_LRG", false},
};
const LabelRow sVideoLabels[] = {
    {"Site MP4", "video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF30_AAC_940", true},
    {"Mobile MP4", "video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF30_AAC_940", true},
};
const char* const kOtherPhotoProfile = "image/jpeg:*";

// The text after the first `name="` up to the next double quote.
zoCString sQuoted(const zoCString& aText, const char* aName)
{
    zoCString marker(aName);
    marker += "=\"";
    unsigned at = aText.Find(marker);
    if (at == zoCString::kNotFound)
        return zoCString();
    unsigned start = at + marker.length();
    unsigned end = aText.Find('"', start);
    return aText.Mid(start, end == zoCString::kNotFound ? ~0u : end - start);
}

// The text between anOpen and the following aClose ("" when absent).
zoCString sElement(const zoCString& aText, const char* anOpen, const char* aClose)
{
    unsigned at = aText.Find(anOpen);
    if (at == zoCString::kNotFound)
        return zoCString();
    unsigned start = at + (unsigned)strlen(anOpen);
    unsigned end = aText.Find(aClose, start);
    return aText.Mid(start, end == zoCString::kNotFound ? ~0u : end - start);
}

// True when the answer's status is ok; logs status and reason otherwise.
bool sStatusOK(const zoCString& aText, const char* aFunction)
{
    zoCString status = sQuoted(aText, "stat");
    if (status == "ok")
        return true;
    zoCString reason = sQuoted(aText, "msg");
    zoLog(kzoLog_Error, kLogModule, "InternetPushParserFlickr::%s status:%s reason:%s\n", aFunction,
          InternetPushParserGeneric::TextForLog(status).c_str(),
          InternetPushParserGeneric::TextForLog(reason).c_str());
    return false;
}

} // namespace

InternetPushParserFlickr::InternetPushParserFlickr(UPnPStack* aStack, const zoCString& anAPIKey,
                                                   const zoCString& aSharedSecret, const zoCString& aToken,
                                                   const zoCString& aConfigFile)
    : InternetPushParserGeneric(aStack, aConfigFile),
      mAPIKey(anAPIKey),
      mSharedSecret(aSharedSecret),
      mAPIHost(GetConfigValueOr("FlickrAPIHost", "api.flickr.com")),
      mWebHost(GetConfigValueOr("FlickrWebHost", "www.flickr.com")),
      mHostPrefix(GetConfigValueOr("FlickrHostPrefix", "www.flickr.")),
      mScheme(GetConfigValueOr("Scheme", "http"))
{
    mHostPrefix.Lower();
    UpdateToken(aToken);
    mToken = GetConfigValue(kTokenKey);
}

InternetPushParserFlickr::~InternetPushParserFlickr()
{
}

bool InternetPushParserFlickr::CanParse(zoURI* aURI) const
{
    const char* host = aURI != nullptr ? zoURI_GetHostName(aURI) : nullptr;
    if (host == nullptr)
        return false;
    zoCString lower(host);
    lower.Lower();
    return lower.Contains(mHostPrefix);
}

zoCString InternetPushParserFlickr::GetPhotoID(zoURI* aURI)
{
    const char* path = aURI != nullptr ? zoURI_GetPath(aURI) : nullptr;
    zoCString rest(path != nullptr ? path : "");
    while (!rest.IsEmpty()) {
        unsigned slash = rest.FindLast('/');
        zoCString segment = slash == zoCString::kNotFound ? rest : rest.Mid(slash + 1, ~0u);
        rest = slash == zoCString::kNotFound ? zoCString() : rest.Left(slash);
        if (segment.HasOnlyNumbers())
            return segment;
    }
    return zoCString();
}

zoCString InternetPushParserFlickr::RestURL(const zoCString& aQuery) const
{
    return zoCString::FromFormat("%s://%s/services/rest/?%s", mScheme.c_str(), mAPIHost.c_str(), aQuery.c_str());
}

zoCString InternetPushParserFlickr::SizesURL(const zoCString& aPhotoID, bool aWithToken) const
{
    zoCString key = EncodeQueryValue(mAPIKey);
    zoCString photo = EncodeQueryValue(aPhotoID);
    if (!aWithToken)
        return RestURL(zoCString::FromFormat("method=flickr.photos.getSizes&api_key=%s&photo_id=%s", key.c_str(),
                                             photo.c_str()));
    return RestURL(zoCString::FromFormat("api_key=%s&auth_token=%s&method=flickr.photos.getSizes&photo_id=%s",
                                         key.c_str(), EncodeQueryValue(mToken).c_str(), photo.c_str()));
}

zoCString InternetPushParserFlickr::FrobURL() const
{
    return RestURL(zoCString::FromFormat("api_key=%s&method=flickr.auth.getFrob", EncodeQueryValue(mAPIKey).c_str()));
}

zoCString InternetPushParserFlickr::TokenURL() const
{
    return RestURL(zoCString::FromFormat("api_key=%s&frob=%s&method=flickr.auth.getToken",
                                         EncodeQueryValue(mAPIKey).c_str(), EncodeQueryValue(mFrob).c_str()));
}

zoCString InternetPushParserFlickr::CheckTokenURL() const
{
    return RestURL(zoCString::FromFormat("api_key=%s&auth_token=%s&method=flickr.auth.checkToken",
                                         EncodeQueryValue(mAPIKey).c_str(), EncodeQueryValue(mToken).c_str()));
}

zoCString InternetPushParserFlickr::AuthenticationPageURL() const
{
    return AddSignature(zoCString::FromFormat("%s://%s/services/auth/?api_key=%s&frob=%s&perms=read", mScheme.c_str(),
                                              mWebHost.c_str(), EncodeQueryValue(mAPIKey).c_str(),
                                              EncodeQueryValue(mFrob).c_str()));
}

zoCString InternetPushParserFlickr::AddSignature(const zoCString& anURL) const
{
    zoCString query = anURL.AfterFirst('?');
    query.Replace("=", "");
    query.Replace("&", "");
    zoCString text = mSharedSecret;
    text += query;
    zoMD5 md5;
    zoMD5_Init(&md5);
    zoMD5_Add(&md5, text.c_str(), text.length());
    uint8_t digest[kzoMD5_DigestLength];
    zoMD5_Get(&md5, digest);
    zoCString signed_(anURL);
    signed_ += "&api_sig=";
    for (unsigned i = 0; i < kzoMD5_DigestLength; i++)
        signed_.AppendFormat("%02hhx", digest[i]);
    return signed_;
}

bool InternetPushParserFlickr::RetrieveURLNotSigned(UPnPCommand* aPushCommand, const zoCString& anURL)
{
    return RetrieveURL(anURL, aPushCommand);
}

bool InternetPushParserFlickr::RetrieveURLSigned(UPnPCommand* aPushCommand, const zoCString& anURL)
{
    return RetrieveURL(AddSignature(anURL), aPushCommand);
}

void InternetPushParserFlickr::UpdateToken(const zoCString& aToken)
{
    if (aToken.IsEmpty())
        return;
    mToken = aToken;
    SetConfigValue(kTokenKey, aToken);
}

void InternetPushParserFlickr::Parse(zoURI* aURI, UPnPCommand* aPushCommand)
{
    zoCString photo = GetPhotoID(aURI);
    if (photo.IsEmpty()) {
        CommandFailed(aPushCommand, kInternetPush_BadURI);
        return;
    }
    if (!mToken.IsEmpty()) {
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: parse authenticated\n");
        SetStep(aPushCommand, 1);
        RetrieveURLSigned(aPushCommand, SizesURL(photo, true));
    } else if (!mFrob.IsEmpty()) {
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: parse authentication step 2\n");
        SetStep(aPushCommand, 3);
        RetrieveURLSigned(aPushCommand, TokenURL());
    } else {
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: not authenticated\n");
        SetStep(aPushCommand, 0);
        RetrieveURLNotSigned(aPushCommand, SizesURL(photo, false));
    }
}

bool InternetPushParserFlickr::HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError)
{
    CmdInternetPushInfo* push = static_cast<CmdInternetPushInfo*>(aPushCommand);
    anError = kInternetPush_Success;
    int step = GetStep(aPushCommand);
    switch (step) {
    case 0:
    case 1: {
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: Handling Step0 GetPhotoDetails...\n");
        int result = ParsePhotoGetSizeXML(aPushCommand, aText);
        if (result == kInternetPush_StatusError && step == 0) {
            zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: status error, maybe need authentication\n");
            SetStep(aPushCommand, 2);
            RetrieveURLSigned(aPushCommand, FrobURL());
            return false;
        }
        if (result == kInternetPush_StatusError && step == 1) {
            zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: status error, maybe token has expired\n");
            SetStep(aPushCommand, 4);
            RetrieveURLSigned(aPushCommand, CheckTokenURL());
            return false;
        }
        anError = result;
        return true;
    }
    case 2:
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: Handling Step1 NeedAuth...\n");
        if (ParseFrobXML(aPushCommand, aText) != kInternetPush_Success) {
            anError = kInternetPush_AuthenticationError;
            return true;
        }
        push->mAuthenticationPageURI = AuthenticationPageURL();
        anError = kInternetPush_NeedAuthentication;
        return true;
    case 3: {
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: Handling Step2 NeedAuth...\n");
        if (ParseTokenXML(aPushCommand, aText) != kInternetPush_Success) {
            anError = kInternetPush_AuthenticationError;
            return true;
        }
        zoURI* uri = zoURI_NewFromStr(push->mURI.c_str());
        Parse(uri, aPushCommand);
        zoURI_Delete(uri);
        return false;
    }
    case 4:
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: Handling Step1 CheckToken...\n");
        if (ParseCheckTokenXML(aPushCommand, aText) == kInternetPush_Success) {
            anError = kInternetPush_StatusError;
            return true;
        }
        zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: token not valid, need authentication\n");
        mToken.clear();
        SetStep(aPushCommand, 2);
        RetrieveURLSigned(aPushCommand, FrobURL());
        return false;
    default:
        zoAssertText(false, "InternetPushParserFlickr Unknown step !", __FILE__, __LINE__);
    }
    return true;
}

int InternetPushParserFlickr::ParsePhotoGetSizeXML(UPnPCommand* aPushCommand, const zoCString& aText)
{
    CmdInternetPushInfo* push = static_cast<CmdInternetPushInfo*>(aPushCommand);
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr::ParsePhotoGetSizeXML parsing URI '%s'\n",
          Ondex_Stack_URLForLog(push->mURI.c_str()).c_str());
    if (!sStatusOK(aText, "ParsePhotoGetSizeXML"))
        return kInternetPush_StatusError;
    zoList<zoCustomHashTable_t*> sizes;
    bool video = false;
    if (!ExtractDataMap(aText, sizes, video)) {
        for (; !sizes.empty(); sizes.pop_back())
            zoCustomHashTable_Delete(sizes.back());
        return kInternetPush_InvalidFormat;
    }
    return HashTableToPackedData(sizes, aPushCommand, video);
}

int InternetPushParserFlickr::ParseFrobXML(UPnPCommand*, const zoCString& aText)
{
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr::ParseFrobXML parsing a frob answer\n");
    if (!sStatusOK(aText, "ParseFrobXML"))
        return kInternetPush_StatusError;
    zoCString frob = sElement(aText, "<frob>", "</frob>");
    if (!HasOnlyTokenCharacters(frob, kMaxCredentialLength, kCredentialExtra)) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserFlickr::ParseFrobXML no usable frob in the answer\n");
        return kInternetPush_StatusError;
    }
    mFrob = frob;
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr::ParseFrobXML frob received\n");
    return kInternetPush_Success;
}

int InternetPushParserFlickr::ParseTokenXML(UPnPCommand*, const zoCString& aText)
{
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr::ParseTokenXML parsing a token answer\n");
    if (!sStatusOK(aText, "ParseTokenXML"))
        return kInternetPush_StatusError;
    zoCString token = sElement(aText, "<token>", "</token>");
    if (!HasOnlyTokenCharacters(token, kMaxCredentialLength, kCredentialExtra)) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserFlickr::ParseTokenXML no usable token in the answer\n");
        return kInternetPush_StatusError;
    }
    UpdateToken(token);
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr::ParseTokenXML token received\n");
    return kInternetPush_Success;
}

int InternetPushParserFlickr::ParseCheckTokenXML(UPnPCommand*, const zoCString& aText)
{
    return sStatusOK(aText, "ParseCheckTokenXML") ? kInternetPush_Success : kInternetPush_StatusError;
}

bool InternetPushParserFlickr::ExtractDataMap(const zoCString& aText, zoList<zoCustomHashTable_t*>& aSizes,
                                              bool& aVideo)
{
    aVideo = false;
    bool read = false;
    const char* marker = "<size ";
    unsigned at = aText.Find(marker);
    while (at != zoCString::kNotFound) {
        unsigned start = at + (unsigned)strlen(marker);
        unsigned end = aText.Find('>', start);
        zoCString element = aText.Mid(start, end == zoCString::kNotFound ? ~0u : end - start);
        if (ExtractData(element, aSizes, aVideo))
            read = true;
        at = aText.Find(marker, start);
    }
    return read;
}

bool InternetPushParserFlickr::ExtractData(const zoCString& aFullData, zoList<zoCustomHashTable_t*>& aSizes,
                                           bool& aVideo)
{
    zoCString label = sQuoted(aFullData, "label");
    zoCString source = sQuoted(aFullData, "source");
    zoCString height = sQuoted(aFullData, "height");
    zoCString width = sQuoted(aFullData, "width");
    zoCString media = sQuoted(aFullData, "media");
    if (label.IsEmpty() || source.IsEmpty() || height.IsEmpty() || width.IsEmpty()) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserFlickr::ExtractData false: %s\n",
              TextForLog(aFullData).c_str());
        return false;
    }
    zoLog(kzoLog_Debug, kLogModule, "InternetPushParserFlickr: ExtractData format:%s\n", TextForLog(label).c_str());
    const char* profile = nullptr;
    bool video = false;
    for (const LabelRow& row : sLabels)
        if (label == row.label) {
            profile = row.profile;
            break;
        }
    if (profile == nullptr && media == "photo")
        profile = kOtherPhotoProfile;
    if (profile == nullptr)
        for (const LabelRow& row : sVideoLabels)
            if (label == row.label) {
                profile = row.profile;
                video = true;
                break;
            }
    if (profile == nullptr || !IsAcceptableMediaURL(source))
        return true;
    zoCustomHashTable_t* table = zoCustomHashTable_New_String_String();
    zoCustomHashTable_Add(table, "height", height.c_str());
    zoCustomHashTable_Add(table, "width", width.c_str());
    zoCustomHashTable_Add(table, "source", source.c_str());
    zoCustomHashTable_Add(table, "profiledlna", profile);
    if (video)
        aVideo = true;
    aSizes.push_back(table);
    return true;
}

int InternetPushParserFlickr::HashTableToPackedData(zoList<zoCustomHashTable_t*>& aSizes, UPnPCommand* aPushCommand,
                                                    bool aVideo)
{
    if (aSizes.empty())
        return kInternetPush_InvalidFormat;
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr: creating resource info...\n");
    zoPackedData_t* resources = CreateResourceInfo(aSizes.size());
    while (!aSizes.empty()) {
        zoCustomHashTable_t* table = aSizes.back();
        aSizes.pop_back();
        zoCString source(static_cast<const char*>(zoCustomHashTable_Get(table, "source")));
        zoCString width(static_cast<const char*>(zoCustomHashTable_Get(table, "width")));
        zoCString height(static_cast<const char*>(zoCustomHashTable_Get(table, "height")));
        zoCString profile(static_cast<const char*>(zoCustomHashTable_Get(table, "profiledlna")));
        zoCString resolution = width;
        resolution += "x";
        resolution += height;
        AddResource(resources, source, resolution, profile, 0, 0, 0, 0);
        zoLog(kzoLog_Info, kLogModule,
              "InternetPushParserFlickr: Resource added: resolution:%sx%s dlna_profile:%s url:%s \n",
              TextForLog(width).c_str(), TextForLog(height).c_str(), profile.c_str(),
              Ondex_Stack_URLForLog(source.c_str()).c_str());
        zoCustomHashTable_Delete(table);
    }
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr creating entry info...\n");
    zoPackedData_t* entry =
        CreateEntryInfo("0", "Flick", "", aVideo ? "object.item.videoItem" : "object.item.imageItem");
    SetInfos(aPushCommand, entry, resources);
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserFlickr success\n");
    return kInternetPush_Success;
}
