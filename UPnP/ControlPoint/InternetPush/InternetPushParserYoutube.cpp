/*
 * Turns a video link into the resource and entry data of a push command with a single retrieval.
 * Parse takes the video ID from the link and requests the information text; HandleCommand gives
 * the answer to ParseFromVideoInfoXML, which checks the status, fills two parallel arrays (URLs
 * and resolutions, one slot per known format) and builds the resources from them. The answer is a
 * row of key=value fields joined by "&", so a field is cut from the raw text first and decoded
 * afterwards. The object itself holds only settings; progress is tracked per command through
 * GetStep and SetStep.
 */
#include "UPnP/ControlPoint/InternetPush/InternetPushParserYoutube.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

enum { kLogModule = 110, kMaxVideoIDLength = 64 };

namespace {

// The position in this table is the slot number used by the URL and resolution arrays and by
// ResourceRow. Format "18" is at index 2, so its data goes to slot 2 and is described by the first
// row of sResourceRows. Reordering the table means renumbering those rows.
const char* const sFormats[InternetPushParserYoutube::kFormatCount] = {"5", "6", "18", "34", "35"};

struct ResourceRow {
    int slot;
    const char* profile;
};

// Resources in the order made.
const ResourceRow sResourceRows[] = {
    {2, "video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520"},
    {3, "video/x-flv:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520"},
    {4, "video/x-flv:DLNA.ORG_PN=AVC_MP4_BL_CIF30_AAC_940"},
    {0, "video/x-flv:*"},
    {1, "video/x-flv:*"},
};

const char* const kThumbnailProfile = "image/jpeg:DLNA.ORG_PN=JPEG_TN";
const char* const kThumbnailResolution = "160x160";

// The text after the first "K=" up to the next "&" or the end.
zoCString sRawValue(const zoCString& aText, const char* aKey)
{
    // Works on text that is still encoded, where an "&" inside a value is escaped and cannot be
    // taken for a separator. For "status=ok&title=A" and the key "status", start is 7 and end is
    // 9, which gives "ok". A missing key and an empty value both give an empty string.
    zoCString marker(aKey);
    marker += "=";
    unsigned at = aText.Find(marker);
    if (at == zoCString::kNotFound)
        return zoCString();
    unsigned start = at + marker.length();
    unsigned end = aText.Find('&', start);
    return aText.Mid(start, end == zoCString::kNotFound ? ~0u : end - start);
}

zoCString sDecodedValue(const zoCString& aText, const char* aKey)
{
    return InternetPushParserYoutube::HTMLToText(sRawValue(aText, aKey));
}

zoCString sDecode(const zoCString& aText)
{
    // A null result from the decoder becomes an empty string, so callers need to test only for
    // emptiness.
    char* decoded = zoURI_S_Decode(aText.c_str());
    return decoded != nullptr ? zoCString::FromAllocatedString(decoded) : zoCString();
}

// The text after aMarker in anItem up to aStop (or the end).
zoCString sAfter(const zoCString& anItem, const char* aMarker, char aStop)
{
    unsigned at = anItem.Find(aMarker);
    if (at == zoCString::kNotFound)
        return zoCString();
    unsigned start = at + (unsigned)strlen(aMarker);
    // A stop of '\0' means that there is no stop character and the value runs to the end of the
    // item.
    unsigned end = aStop != '\0' ? anItem.Find(aStop, start) : zoCString::kNotFound;
    return anItem.Mid(start, end == zoCString::kNotFound ? ~0u : end - start);
}

// A short summary of an answer for error records: answers carry media URLs
// with queries.
zoCString sAnswerForLog(const zoCString& aDecoded)
{
    const unsigned kShown = 256;
    std::string head(aDecoded.c_str(), std::min(aDecoded.length(), kShown));
    if (aDecoded.length() > kShown) {
        // A URL authority the cut runs through may hold user information whose
        // end is not shown: drop it.
        std::string lower(head);
        for (char& c : lower)
            c = (char)tolower((unsigned char)c);
        size_t start = std::string::npos;
        // Looks for the last scheme separator in the shown part, either plain or percent-encoded,
        // and keeps the position just behind it. The search uses the lowercase copy so that
        // "%3A%2F%2F" is found too.
        for (const char* schemeEnd : {"://", "%3a%2f%2f"}) {
            size_t at = lower.rfind(schemeEnd);
            if (at != std::string::npos && (start == std::string::npos || at + strlen(schemeEnd) > start))
                start = at + strlen(schemeEnd);
        }
        if (start != std::string::npos && lower.find_first_of("/&, \t\r\n\"'<>", start) == std::string::npos &&
            lower.find("%2f", start) == std::string::npos)
            head.resize(start);
    }
    return zoCString::FromFormat("%u bytes: %s", aDecoded.length(),
                                 InternetPushParserGeneric::TextForLog(zoCString(head.c_str())).c_str());
}

} // namespace

InternetPushParserYoutube::InternetPushParserYoutube(UPnPStack* aStack, const zoCString& aConfigFile)
    : InternetPushParserGeneric(aStack, aConfigFile),
      mHost(GetConfigValueOr("YoutubeHost", "www.youtube.com")),
      mDomainLabel(GetConfigValueOr("YoutubeDomainLabel", "youtube")),
      mShortLinkDomain(GetConfigValueOr("YoutubeShortLinkDomain", "youtu.be")),
      mScheme(GetConfigValueOr("Scheme", "http"))
{
    mDomainLabel.Lower();
    mDomainLabel += ".";
    mShortLinkDomain.Lower();
}

InternetPushParserYoutube::~InternetPushParserYoutube()
{
}

bool InternetPushParserYoutube::CanParse(zoURI* aURI) const
{
    const char* host = aURI != nullptr ? zoURI_GetHostName(aURI) : nullptr;
    if (host == nullptr)
        return false;
    zoCString lower(host);
    lower.Lower();
    return lower.Contains(mDomainLabel) || lower.Contains(mShortLinkDomain);
}

zoCString InternetPushParserYoutube::GetVideoID(zoURI* aURI) const
{
    zoCString id;
    const char* host = zoURI_GetHostName(aURI);
    zoCString lower(host != nullptr ? host : "");
    lower.Lower();
    // Must use the same host tests as CanParse. The domain label is tried first, so a host that
    // matches both settings is read through its "v" query value and not through its path.
    if (lower.Contains(mDomainLabel)) {
        char* value = zoURI_GetQueryPart(aURI, "v");
        if (value != nullptr)
            id = zoCString::FromAllocatedString(value);
    } else if (lower.Contains(mShortLinkDomain)) {
        // The last path segment, without query or fragment.
        const char* path = zoURI_GetPath(aURI);
        zoCString segment(path != nullptr ? path : "");
        // For the path "/abc_1" the last slash is at 0 and the segment is "abc_1". A path without
        // a slash is used whole.
        unsigned slash = segment.FindLast('/');
        if (slash != zoCString::kNotFound)
            segment = segment.Mid(slash + 1, ~0u);
        id = sDecode(segment);
    }
    // Checked after decoding, so that escaped characters are judged by what they stand for. An ID
    // that fails is treated like a missing one, and Parse then fails the command.
    if (!HasOnlyTokenCharacters(id, kMaxVideoIDLength, "_-"))
        return zoCString();
    return id;
}

void InternetPushParserYoutube::Parse(zoURI* aURI, UPnPCommand* aPushCommand)
{
    zoCString id = GetVideoID(aURI);
    // Without a usable ID the command fails here and no request is sent.
    if (id.IsEmpty()) {
        CommandFailed(aPushCommand, kInternetPush_BadURI);
        return;
    }
    zoCString url = zoCString::FromFormat("%s://%s/get_video_info?video_id=%s&el=embedded&ps=default&eurl=",
                                          mScheme.c_str(), mHost.c_str(), EncodeQueryValue(id).c_str());
    // The step is set before the retrieval starts, because HandleCommand reads it when the answer
    // is handled.
    SetStep(aPushCommand, 1);
    RetrieveURL(url, aPushCommand);
}

bool InternetPushParserYoutube::HandleCommand(UPnPCommand* aPushCommand, const zoCString& aText, int& anError)
{
    anError = kInternetPush_Success;
    int step = GetStep(aPushCommand);
    zoAssertText(step == 0 || step == 1, "InternetPushParserYoutube Unknown step !", __FILE__, __LINE__);
    anError = ParseFromVideoInfoXML(aPushCommand, aText);
    return true;
}

// Returns the result code that HandleCommand passes on. The infos are set on the command only on
// the success path; each error return comes before SetInfos. The command must be a
// CmdInternetPushInfo, since it is cast without a check.
int InternetPushParserYoutube::ParseFromVideoInfoXML(UPnPCommand* aPushCommand, const zoCString& aText)
{
    CmdInternetPushInfo* push = static_cast<CmdInternetPushInfo*>(aPushCommand);
    // This decoded copy of the whole answer serves only the error logs. Fields are read from
    // aText, because decoding everything at once would turn escaped "&" characters inside values
    // into separators.
    zoCString decoded = HTMLToText(aText);
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserYoutube: parsing URI '%s'\n",
          Ondex_Stack_URLForLog(push->mURI.c_str()).c_str());
    zoCString status = sRawValue(aText, "status");
    // An answer without a status field gives an empty string and takes this branch as well. Error
    // codes other than 150 and 100, or none at all, end as a status error.
    if (status != "ok") {
        zoCString reason = sDecodedValue(aText, "reason");
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserYoutube: status:%s reason:%s\n",
              TextForLog(status).c_str(), TextForLog(reason).c_str());
        zoCString code = sRawValue(aText, "errorcode");
        if (code == "150")
            return kInternetPush_PrivateMedia;
        if (code == "100")
            return kInternetPush_MediaNotFound;
        return kInternetPush_StatusError;
    }
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserYoutube: getting URL map...\n");
    zoCString streamMap = sDecodedValue(aText, "url_encoded_fmt_stream_map");
    if (streamMap.IsEmpty()) {
        zoLog(kzoLog_Error, kLogModule,
              "InternetPushParserYoutube: invalid format (url_encoded_fmt_stream_map not found): %s\n",
              sAnswerForLog(decoded).c_str());
        return kInternetPush_InvalidFormat;
    }
    // Tested before the URLs are extracted, so that such media is reported as protected and not as
    // an invalid format.
    if (streamMap.Contains("conn=rtmpe")) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserYoutube: protected media: %s\n",
              sAnswerForLog(decoded).c_str());
        return kInternetPush_MediaProtected;
    }
    zoCString urls[kFormatCount];
    zoCString resolutions[kFormatCount];
    if (!ExtractDataMap(streamMap, urls, 1)) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserYoutube: invalid xml format: %s\n",
              sAnswerForLog(decoded).c_str());
        return kInternetPush_InvalidFormat;
    }
    zoLog(kzoLog_Info, kLogModule, "InternetPushParserYoutube: getting resolution map...\n");
    // At least one known format must have a resolution, or the whole answer is refused even though
    // URLs were found. A single slot may still have a URL and no resolution; its resource is then
    // added with an empty resolution.
    if (!ExtractDataMap(sDecodedValue(aText, "fmt_list"), resolutions, 2)) {
        zoLog(kzoLog_Error, kLogModule, "InternetPushParserYoutube: can't get resolution: %s\n",
              sAnswerForLog(decoded).c_str());
        return kInternetPush_InvalidFormat;
    }
    zoCString title = sDecodedValue(aText, "title");
    zoCString thumbnail = sDecodedValue(aText, "thumbnail_url");
    zoCString author = sDecodedValue(aText, "author");
    // An unacceptable thumbnail is dropped and the push goes on without it, since the video
    // resources do not depend on it.
    if (!thumbnail.IsEmpty() && !IsAcceptableMediaURL(thumbnail))
        thumbnail.clear();

    zoLog(kzoLog_Info, kLogModule, "InternetPushParserYoutube: creating resource info...\n");
    // Starts at one to leave room for the thumbnail. With three URLs found the count is 4.
    unsigned long count = 1;
    for (int i = 0; i < kFormatCount; i++)
        if (!urls[i].IsEmpty())
            count++;
    zoPackedData_t* resources = CreateResourceInfo(count);
    // Goes by the row table and not by slot number, so the resource order is slots 2, 3, 4, 0, 1,
    // with empty slots left out.
    for (const ResourceRow& row : sResourceRows)
        if (!urls[row.slot].IsEmpty())
            AddResource(resources, urls[row.slot], resolutions[row.slot], row.profile, 0, 0, 0, 0);
    if (!thumbnail.IsEmpty())
        AddResource(resources, thumbnail, kThumbnailResolution, kThumbnailProfile, 0, 0, 0, 0);

    zoLog(kzoLog_Info, kLogModule, "InternetPushParserYoutube: creating entry info...\n");
    zoPackedData_t* entry = CreateEntryInfo(push->mURI, title, author, "object.item.videoItem");
    SetInfos(aPushCommand, entry, resources);
    // Both packs still belong to this method after SetInfos and are released here.
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
    return kInternetPush_Success;
}

// Splits the data at commas and stores what it can read from each item; aSlots must have
// kFormatCount entries. Mode 1 reads stream items and mode 2 resolution items; with another mode
// nothing is stored. Items that cannot be read or have an unknown format are skipped, and the
// result is true as soon as one was stored.
bool InternetPushParserYoutube::ExtractDataMap(const zoCString& aData, zoCString* aSlots, int aMode)
{
    bool stored = false;
    // Walked by position: copying the rest once per item is quadratic.
    unsigned at = 0;
    while (at < aData.length()) {
        unsigned comma = aData.Find(',', at);
        unsigned end = comma == zoCString::kNotFound ? aData.length() : comma;
        zoCString item = aData.Mid(at, end - at);
        if (!item.IsEmpty()) {
            zoCString format;
            zoCString value;
            bool read = false;
            if (aMode == 1)
                read = ExtractURL(item, format, value);
            else if (aMode == 2)
                read = ExtractResolution(item, format, value);
            if (read && AddToArray(aSlots, format, value))
                stored = true;
        }
        // Steps over the comma. After the last item this puts the position past the length, which
        // ends the loop. An empty item, as in "a,,b", only moves it on by one.
        at = end + 1;
    }
    return stored;
}

bool InternetPushParserYoutube::ExtractURL(const zoCString& aFullData, zoCString& aFormat, zoCString& anURL)
{
    zoCString format = sAfter(aFullData, "itag=", '\0');
    zoCString url = sAfter(aFullData, "url=", '&');
    if (format.IsEmpty() || url.IsEmpty())
        return false;
    // The second decoding of this text. The first one, on the whole map, exposed the commas and
    // "&" between fields but left the URL escaped, so its own separators could not break the
    // splitting.
    zoCString decoded = sDecode(url);
    // A media URL that may not become a resource is not an item.
    if (!IsAcceptableMediaURL(decoded))
        return false;
    aFormat = format;
    anURL = decoded;
    return true;
}

bool InternetPushParserYoutube::ExtractResolution(const zoCString& aFullData, zoCString& aFormat,
                                                  zoCString& aResolution)
{
    unsigned first = aFullData.Find('/');
    if (first == zoCString::kNotFound)
        return false;
    // For "34/640x360/9" the slashes are at 2 and 10, which gives the format "34" and, from
    // position 3 with length 7, the resolution "640x360". Without a second slash the resolution
    // runs to the end. The outputs are written only on success.
    zoCString format = aFullData.Left(first);
    unsigned second = aFullData.Find('/', first + 1);
    zoCString resolution = aFullData.Mid(first + 1, second == zoCString::kNotFound ? ~0u : second - first - 1);
    if (format.IsEmpty() || resolution.IsEmpty())
        return false;
    aFormat = format;
    aResolution = resolution;
    return true;
}

bool InternetPushParserYoutube::AddToArray(zoCString* aSlots, const zoCString& aFormat, const zoCString& aData)
{
    zoLog(kzoLog_Debug, kLogModule, "InternetPushParserYoutube: AddToArray format:%s data:%s\n",
          TextForLog(aFormat).c_str(), Ondex_Stack_URLForLog(aData.c_str()).c_str());
    for (int i = 0; i < kFormatCount; i++)
        if (aFormat == sFormats[i]) {
            // A format that occurs twice keeps the data of its last item.
            aSlots[i] = aData;
            return true;
        }
    return false;
}

zoCString InternetPushParserYoutube::HTMLToText(const zoCString& aText)
{
    // One pass for the replacements, one for the markup: answers are large.
    zoCString decoded = sDecode(aText);
    const char* in = decoded.c_str();
    size_t length = decoded.length();
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (in[i] == '+') {
            text += ' ';
        } else if (in[i] == '<' && strncmp(in + i, "<br/>", 5) == 0) {
            text += '\n';
            // Together with the loop's own increment this passes the five characters of the tag.
            // Line breaks have to be converted in this pass, because the next one removes whatever
            // stands between "<" and ">".
            i += 4;
        } else {
            text += in[i];
        }
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out += text[i];
            continue;
        }
        // Drops the tag with its brackets, so "x<b>y</b>" becomes "xy". A ">" without an opening
        // bracket before it is kept as text.
        size_t close = text.find('>', i);
        if (close == std::string::npos)
            break; // an unclosed tag cuts the text
        i = close;
    }
    return zoCString(out.c_str(), (unsigned)out.size());
}
