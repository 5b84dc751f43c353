/*
 * Checks the DIDL-Lite reader and writer declared in UPnPDIDL.h, using minidlna answers kept as
 * fixtures, hand-written documents and a live minidlna server. Text enters by two routes: ParseAll
 * walks an XML node list and calls UPnPDIDL_Parse for each item or container, while ParseElements
 * passes whole text to UPnPDIDL_ParseElements, which accepts exactly one object. Both routes end
 * in packed records, one for the object's fields and one with an entry per resource, which the
 * tests read by tag. Writer tests send the produced text back through ParseElements, so the reader
 * judges what the writer made. A SOAP answer must first pass through ResultOf, because its DIDL is
 * escaped inside the Result element.
 */
#include "platform/UPnPUtil/UPnPDIDL.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"

#include "support/MiniDlna.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Lets a unique_ptr own a packed record, so records are released even when an ASSERT leaves a test
// early. unique_ptr does not call the deleter for a null pointer, so an empty Data is fine.
struct DataDeleter {
    void operator()(zoPackedData_t* aData) const { zoPackedData_Free(aData); }
};
using Data = std::unique_ptr<zoPackedData_t, DataDeleter>;

// One parsed item or container. mEntry holds its fields in entry 0, and mResources holds one entry
// per kept res element, so a container without any has an entry count of 0.
struct Object {
    Data mEntry;
    Data mResources;
};

// Binary mode keeps media files byte for byte. A path that cannot be opened yields an empty string
// and no error, so a misplaced fixture shows up later as a failed parse or a wrong count.
std::string ReadFile(const std::string& aPath)
{
    std::ifstream f(aPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// aName is relative to the fixtures directory, for example "didl/minidlna-browse-root.xml".
// ONDEX_TESTS_DIR has to be a string literal supplied by the build.
std::string Fixture(const char* aName)
{
    return ReadFile(std::string(ONDEX_TESTS_DIR) + "/fixtures/" + aName);
}

// The Result text of a Browse or Search answer, unescaped.
std::string ResultOf(std::string anAnswer)
{
    // The answer is taken by value because the parser wants a writable char pointer, and because
    // the buffer has to stay alive until the node list is destroyed.
    ILibXMLNode* nodes = ILibParseXML(&anAnswer[0], 0, (int)anAnswer.size());
    std::string result;
    // ILibXMLNode_Is returns 0 on a match, like strcmp. Without a Result element the function
    // returns an empty string, which makes the expectations in ParseAll fail.
    for (ILibXMLNode* n = nodes; n != nullptr; n = n->Next)
        if (n->StartTag && ILibXMLNode_Is(n, "Result") == 0) {
            // Fetching the string removes one level of escaping, turning &lt;item&gt; into a real
            // tag. The returned text belongs to the caller, so it is copied into result before
            // zoFree.
            char* text = ILibXMLNode_GetString(n, 0, nullptr);
            result = text;
            zoFree(text);
            break;
        }
    ILibDestructXMLNodeList(nodes);
    return result;
}

// Reads every object of a DIDL-Lite text as a browse result does.
std::vector<Object> ParseAll(std::string aText, const char* aBaseURL = nullptr)
{
    std::vector<Object> objects;
    ILibXMLNode* nodes = ILibParseXML(&aText[0], 0, (int)aText.size());
    EXPECT_NE(nodes, nullptr);
    // This step checks the nesting of the node list and links the nodes, so it has to run before
    // the nodes are used as elements. A return of 0 means the tags match up.
    EXPECT_EQ(ILibProcessXMLNodeList(nodes), 0);
    // Next runs through the nodes in document order whatever their depth, so objects are found
    // without recursion. End tags are in the same list and must be skipped, or each object would
    // be parsed twice.
    for (ILibXMLNode* n = nodes; n != nullptr; n = n->Next) {
        if (!n->StartTag)
            continue;
        // A node name is a pointer and a length into the parsed text, not a terminated string, so
        // it is copied before strcasecmp sees it.
        std::string name(n->Name, (size_t)n->NameLength);
        bool item = strcasecmp(name.c_str(), "item") == 0;
        if (!item && strcasecmp(name.c_str(), "container") != 0)
            continue;
        ILibXMLAttribute* attributes = ILibGetXMLAttributes(n);
        zoPackedData_t* entry = nullptr;
        zoPackedData_t* resources = nullptr;
        // The fourth argument tells the parser which kind of object it has: 1 for an item, 0 for a
        // container. Both returned records pass to the Object built next, while the attribute list
        // stays with this loop and is destroyed on each round.
        EXPECT_EQ(UPnPDIDL_Parse(aBaseURL, n, attributes, item ? 1 : 0, &entry, &resources), 0);
        objects.push_back(Object{Data(entry), Data(resources)});
        ILibDestructXMLAttributeList(attributes);
    }
    ILibDestructXMLNodeList(nodes);
    return objects;
}

// Turns a missing field into "<absent>", so that a comparison can tell it from a field that is
// present but empty, and so that no std::string is built from a null pointer.
std::string Text(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag)
{
    const char* text = zoPackedData_GetData(aData, anEntry, aTag);
    return text != nullptr ? text : "<absent>";
}

uint32_t U32(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag)
{
    return zoPackedData_GetDataAsUInt32(aData, anEntry, aTag);
}

// Album art is stored in a single field as a flattened string array in which URI and DLNA profile
// alternate. One picture therefore gives two strings, and the second is empty when the element had
// no profileID.
std::vector<std::string> AlbumArt(const zoPackedData_t* anEntry)
{
    std::vector<std::string> out;
    zoArray_t* art = zoPackedData_GetDataArray(anEntry, 0, kUPnPDIDL_Entry_AlbumArt, zoStringArray_UnFlattenerFunc);
    for (uint32_t i = 0; i < zoArray_GetCount(art); ++i)
        out.push_back(static_cast<const char*>(zoArray_At(art, i)));
    // The strings in the array are copied into out first, since deleting the array ends the use of
    // its pointers.
    zoArray_Delete(art);
    return out;
}

// Every field of an entry, by tag.
std::map<int, std::string> Fields(const zoPackedData_t* aData, uint32_t anEntry)
{
    std::map<int, std::string> fields;
    // The loop index is a position, not a tag: GetTagAt translates it, because an entry stores
    // only the tags that were set.
    for (uint16_t i = 0; i < zoPackedData_GetTagCount(aData, anEntry); ++i) {
        int32_t tag = zoPackedData_GetTagAt(aData, anEntry, i);
        uint32_t length = 0;
        const char* bytes = zoPackedData_GetData(aData, anEntry, (uint16_t)tag, &length);
        // Keeps the raw bytes with their stored length. Two records thus compare equal only if
        // number widths match too, and a text field includes its terminating zero.
        fields[tag] = std::string(bytes, length);
    }
    return fields;
}

// Copies a text from UPnPDIDL_Get and releases it with zoFree. A null result becomes "<null>",
// which then shows up in the failure message of the parse that follows.
std::string Take(char* aText)
{
    std::string s = aText != nullptr ? aText : "<null>";
    zoFree(aText);
    return s;
}

// Outcome of UPnPDIDL_ParseElements. mKind is 1 for an item, 2 for a container and 0 when no
// object was found; it can be set even when mResult reports an error. The two records are filled
// only when mResult is 0.
struct Flat {
    int mResult;
    int mKind;
    Data mEntry;
    Data mResources;
};

Flat ParseElements(const std::string& aText)
{
    char* entry = nullptr;
    char* resources = nullptr;
    // Starts at -1, a value no case expects, so a call that forgets to set the kind is noticed.
    int kind = -1;
    int result = UPnPDIDL_ParseElements(aText.c_str(), &entry, &resources, &kind);
    Flat flat{result, kind, Data(), Data()};
    if (result == 0) {
        flat.mEntry.reset(zoPackedData_NewData(entry));
        flat.mResources.reset(zoPackedData_NewData(resources));
    } else {
        // On failure the outputs must still be null, otherwise a caller that checks only the
        // result would leave a buffer behind.
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(resources, nullptr);
    }
    return flat;
}

// Opening tag that declares the default, dc, upnp and dlna namespaces used by the bodies below.
// Didl adds the closing tag, so a body has to be balanced unless a test wants broken XML.
const char* kHead = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                    "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                    "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">";

std::string Didl(const std::string& aBody)
{
    return kHead + aBody + "</DIDL-Lite>";
}

// Expected content of the root listing fixture, in document order. The ASSERT returns only from
// this helper, but it protects the indexing below; titles and child counts are parallel arrays and
// have to be changed together with the fixture.
void ExpectMiniDlnaContainers(const std::vector<Object>& aObjects)
{
    ASSERT_EQ(aObjects.size(), 4u);
    const char* titles[] = {"Browse Folders", "Music", "Pictures", "Video"};
    const uint32_t children[] = {2, 7, 5, 3};
    for (size_t i = 0; i < 4; ++i) {
        const zoPackedData_t* e = aObjects[i].mEntry.get();
        EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Title), titles[i]);
        EXPECT_EQ(zoPackedData_GetDataAsUInt16(e, 0, kUPnPDIDL_Entry_Container), 1u);
        EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_ChildCount), children[i]);
        EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_ParentID), "0");
        EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Class), "object.container.storageFolder");
        EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_Restricted), 1u);
        EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_Searchable), 1u);
        // What has no fixed field is kept as an extra from tag FixedCount on, as pairs: the name
        // in one tag and its value in the next. Here storageUsed is the first extra, with the
        // value -1.
        EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_FixedCount), "upnp:storageUsed");
        EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_FixedCount + 1), "-1");
        EXPECT_EQ(zoPackedData_GetEntryCount(aObjects[i].mResources.get()), 0u);
    }
    EXPECT_EQ(Text(aObjects[1].mEntry.get(), 0, kUPnPDIDL_Entry_ID), "1");
}

} // namespace

TEST(UPnPDIDL, MiniDlnaContainersLandInTheirFields)
{
    // Two layers of XML are undone here: ResultOf takes the DIDL text out of the SOAP answer, and
    // ParseAll reads that text as a document of its own.
    ExpectMiniDlnaContainers(ParseAll(ResultOf(Fixture("didl/minidlna-browse-root.xml"))));
}

TEST(UPnPDIDL, MiniDlnaItemsLandInTheirFields)
{
    std::vector<Object> objects = ParseAll(ResultOf(Fixture("didl/minidlna-search-items.xml")));
    ASSERT_EQ(objects.size(), 2u);

    const zoPackedData_t* song = objects[0].mEntry.get();
    // The ampersand and angle brackets were escaped once as DIDL text and again as part of the
    // Result string. Plain characters here show that each layer was undone exactly once.
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Title), "Rock & Roll <Live>");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Creator), "The Band");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Artist), "The Band");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Date), "2021-01-01");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Genre), "Rock");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Album), "Live & Loud");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_ID), "64$0$0");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_ParentID), "64$0");
    EXPECT_EQ(Text(song, 0, kUPnPDIDL_Entry_Class), "object.item.audioItem.musicTrack");
    EXPECT_EQ(zoPackedData_GetDataAsUInt16(song, 0, kUPnPDIDL_Entry_Container), 0u);
    EXPECT_EQ(U32(song, 0, kUPnPDIDL_Entry_Playable), 1u);
    // One picture, given as its URI followed by the profile name.
    EXPECT_EQ(AlbumArt(song), (std::vector<std::string>{"http://127.0.0.1:28215/AlbumArt/1-23.jpg", "JPEG_TN"}));
    const zoPackedData_t* res = objects[0].mResources.get();
    ASSERT_EQ(zoPackedData_GetEntryCount(res), 1u);
    EXPECT_EQ(Text(res, 0, kUPnPDIDL_Res_URI), "http://127.0.0.1:28215/MediaItems/23.mp3");
    EXPECT_EQ(Text(res, 0, kUPnPDIDL_Res_ProtocolInfo),
              "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;"
              "DLNA.ORG_FLAGS=01700000000000000000000000000000");
    EXPECT_EQ(U32(res, 0, kUPnPDIDL_Res_Size), 49552u);
    // Durations are stored as whole seconds.
    EXPECT_EQ(U32(res, 0, kUPnPDIDL_Res_Duration), 3u);
    EXPECT_EQ(U32(res, 0, kUPnPDIDL_Res_BitRate), 128000u);
    EXPECT_EQ(U32(res, 0, kUPnPDIDL_Res_AudioChannels), 2u);
    EXPECT_EQ(U32(res, 0, kUPnPDIDL_Res_SampleFrequency), 44100u);

    const zoPackedData_t* photo = objects[1].mEntry.get();
    EXPECT_EQ(Text(photo, 0, kUPnPDIDL_Entry_Class), "object.item.imageItem.photo");
    EXPECT_EQ(Text(photo, 0, kUPnPDIDL_Entry_Creator), "<absent>");
    const zoPackedData_t* photoRes = objects[1].mResources.get();
    ASSERT_EQ(zoPackedData_GetEntryCount(photoRes), 2u);
    EXPECT_EQ(Text(photoRes, 0, kUPnPDIDL_Res_Resolution), "640x480");
    EXPECT_EQ(Text(photoRes, 1, kUPnPDIDL_Res_Resolution), "160x120");
    EXPECT_EQ(Text(photoRes, 1, kUPnPDIDL_Res_URI), "http://127.0.0.1:28215/Resized/29.jpg?width=160,height=120");
    EXPECT_NE(Text(photoRes, 1, kUPnPDIDL_Res_ProtocolInfo).find("DLNA.ORG_PN=JPEG_TN"), std::string::npos);
    // The thumbnail resource gives no size, and the field must then be missing and not 0, so that
    // an unknown size stays distinguishable from an empty file.
    EXPECT_EQ(Text(photoRes, 1, kUPnPDIDL_Res_Size), "<absent>");
}

TEST(UPnPDIDL, OlderFixtureWithCDataAndNumericEntities)
{
    // This fixture is bare DIDL-Lite with no SOAP envelope, so it goes to ParseAll without
    // ResultOf.
    std::vector<Object> objects = ParseAll(Fixture("xml/didl-lite.xml"));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(U32(objects[0].mEntry.get(), 0, kUPnPDIDL_Entry_ChildCount), 12u);
    EXPECT_EQ(Text(objects[1].mEntry.get(), 0, kUPnPDIDL_Entry_Title), "Rock & Roll <Live>");
    EXPECT_EQ(Text(objects[1].mEntry.get(), 0, kUPnPDIDL_Entry_Album), "Live & Loud");
    // 225 seconds is 3 minutes 45 seconds, 3 * 60 + 45.
    EXPECT_EQ(U32(objects[1].mResources.get(), 0, kUPnPDIDL_Res_Duration), 225u);
}

TEST(UPnPDIDL, ParseElementsReadsOneObject)
{
    Flat photo = ParseElements(ResultOf(Fixture("didl/minidlna-metadata-photo.xml")));
    ASSERT_EQ(photo.mResult, 0);
    EXPECT_EQ(photo.mKind, 1);
    EXPECT_EQ(Text(photo.mEntry.get(), 0, kUPnPDIDL_Entry_Title), "photo");
    EXPECT_EQ(zoPackedData_GetEntryCount(photo.mResources.get()), 2u);

    Flat container = ParseElements(Didl("<container id=\"5\" parentID=\"0\" restricted=\"0\">"
                                        "<dc:title>Box</dc:title></container>"));
    ASSERT_EQ(container.mResult, 0);
    EXPECT_EQ(container.mKind, 2);
    EXPECT_EQ(U32(container.mEntry.get(), 0, kUPnPDIDL_Entry_Restricted), 0u);

    struct Case {
        std::string mText;
        int mResult;
        int mKind;
    };
    // The two error codes separate broken text from an unsuitable document. -5 means the text
    // could not be read as XML, and the kind is then 0. -2 means it was read but did not hold
    // exactly one object; the kind still tells what came first, or is 0 if there was none.
    const Case cases[] = {
        {Didl("<item id=\"1\"><dc:title>a</dc:title>"), -5, 0},   // not closed
        {"<DIDL-Lite><item id=\"1\"></itme></DIDL-Lite>", -5, 0}, // crossed tags
        {"", -5, 0},
        {"just text", -5, 0},
        {Didl(""), -2, 0},                                      // no object
        {Didl("<container id=\"1\"/><item id=\"2\"/>"), -2, 2}, // two: kind of the first
        {Didl("<item id=\"2\"/><item id=\"3\"/>"), -2, 1},
        {Didl("<item id=\"1\"/>"), 0, 1}, // self-closing
    };
    for (const Case& c : cases) {
        Flat f = ParseElements(c.mText);
        EXPECT_EQ(f.mResult, c.mResult) << c.mText;
        EXPECT_EQ(f.mKind, c.mKind) << c.mText;
    }
    // With all pointers null the call must return the same -5 as for unreadable text and must not
    // write through the output pointers.
    EXPECT_EQ(UPnPDIDL_ParseElements(nullptr, nullptr, nullptr, nullptr), -5);
}

TEST(UPnPDIDL, NamesInOtherCaseAndEntitiesUnescapedOnce)
{
    // Element and attribute names, and the value TRUE, have to match in any case. The doubly
    // escaped parts show that only one level is removed: a&amp;amp;b must become a&amp;b, whereas
    // a second pass would give a&b.
    Flat f = ParseElements(
        "<DIDL-LITE><ITEM ID=\"a&amp;amp;b\" PARENTID=\"0\" Restricted=\"TRUE\">"
        "<DC:TITLE>Tom &amp; Jerry &amp;amp; more</DC:TITLE><UPNP:CLASS>object.item.videoItem</UPNP:CLASS>"
        "<upnp:Album>A&#38;B</upnp:Album><RES PROTOCOLINFO=\"http-get:*:video/mp4:*\" SIZE=\"10\">"
        "http://h/v.mp4?a=1&amp;b=2</RES></ITEM></DIDL-LITE>");
    ASSERT_EQ(f.mResult, 0);
    EXPECT_EQ(f.mKind, 1);
    const zoPackedData_t* e = f.mEntry.get();
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_ID), "a&amp;b");
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_ParentID), "0");
    EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_Restricted), 1u);
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Title), "Tom & Jerry &amp; more");
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Album), "A&B");
    EXPECT_EQ(Text(f.mResources.get(), 0, kUPnPDIDL_Res_URI), "http://h/v.mp4?a=1&b=2");
    EXPECT_EQ(Text(f.mResources.get(), 0, kUPnPDIDL_Res_ProtocolInfo), "http-get:*:video/mp4:*");
    EXPECT_EQ(U32(f.mResources.get(), 0, kUPnPDIDL_Res_Size), 10u);
}

TEST(UPnPDIDL, ResourceFieldsAndExtras)
{
    // One item that touches the less common fields. The base URL is given so that relative
    // addresses can be resolved: /art/1.jpg replaces the whole path, media/7.mpg replaces only
    // desc.xml and so lands under /dev/, and absolute addresses stay as they are.
    std::vector<Object> objects = ParseAll(
        Didl("<item id=\"7\" parentID=\"3\" restricted=\"0\" neverPlayable=\"1\" refID=\"9\" zolt:rating=\"5\">"
             "<dc:title>t</dc:title><upnp:artist role=\"Composer\">Bach</upnp:artist>"
             "<upnp:originalTrackNumber>4</upnp:originalTrackNumber><dc:description>d</dc:description>"
             "<upnp:icon>http://h/i.png</upnp:icon>"
             "<upnp:albumArtURI>/art/1.jpg</upnp:albumArtURI>"
             "<res protocolInfo=\"http-get:*:video/mpeg:*\" size=\"5000000000\" duration=\"1:02:03.5\" "
             "resolution=\"1920x1080\" bitrate=\"1000\" colorDepth=\"24\" nrAudioChannels=\"6\" "
             "bitsPerSample=\"16\" dlna:resumeUpload=\"1\" dlna:ifoFileURI=\"VTS_01_0.IFO\" "
             "importUri=\"http://h/import/7\" dlna:uploadedSize=\"4294967296\" subtitleType=\"srt\" "
             "xmlns:pv=\"urn:x\">media/7.mpg</res>"
             "<res protocolInfo=\"http-get:*:video/mpeg:*\" size=\"4294967295\">http://other/7.mpg</res>"
             "<res protocolInfo=\"http-get:*:video/mpeg:*\">http://h/bad&#10;uri</res>"
             "<res protocolInfo=\"http-get:*:video/mpeg:*\">http://h/bad&#127;uri</res>"
             "</item>"),
        "http://10.0.0.2:9000/dev/desc.xml");
    ASSERT_EQ(objects.size(), 1u);
    const zoPackedData_t* e = objects[0].mEntry.get();
    // The item has no dc:creator, so the creator comes from the upnp:artist element.
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Creator), "Bach");
    EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_Restricted), 0u);
    // Playable is the reverse of the neverPlayable attribute, so 1 in the document becomes 0 in
    // the record.
    EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_Playable), 0u);
    EXPECT_EQ(U32(e, 0, kUPnPDIDL_Entry_TrackNumber), 4u);
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_RefID), "9");
    EXPECT_EQ(Text(e, 0, kUPnPDIDL_Entry_Description), "d");
    EXPECT_EQ(AlbumArt(e), (std::vector<std::string>{"http://10.0.0.2:9000/art/1.jpg", ""}));
    // Extras taken from attributes of the object carry a leading @ in their name, while those from
    // child elements, such as upnp:icon below, do not. That mark lets the writer put each one back
    // in the right place.
    EXPECT_EQ(Text(e, 0, 20), "@zolt:rating");
    EXPECT_EQ(Text(e, 0, 21), "5");
    EXPECT_EQ(Text(e, 0, 22), "upnp:icon");
    EXPECT_EQ(Text(e, 0, 23), "http://h/i.png");

    const zoPackedData_t* r = objects[0].mResources.get();
    // The references &#10; and &#127; decode to a line feed and the delete character, so the check
    // has to look at the unescaped URI.
    ASSERT_EQ(zoPackedData_GetEntryCount(r), 2u); // the two with control characters are dropped
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_URI), "http://10.0.0.2:9000/dev/media/7.mpg");
    uint32_t length = 0;
    // A size is stored in the narrowest width that holds it. 5000000000 is above 4294967295 and
    // takes 8 bytes, while the second resource has exactly 4294967295, the largest value that
    // still fits in 4. Reading as 64 bits works for both.
    zoPackedData_GetData(r, 0, kUPnPDIDL_Res_Size, &length);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(zoPackedData_GetDataAsUInt64(r, 0, kUPnPDIDL_Res_Size), 5000000000ull);
    zoPackedData_GetData(r, 1, kUPnPDIDL_Res_Size, &length);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(zoPackedData_GetDataAsUInt64(r, 1, kUPnPDIDL_Res_Size), 4294967295ull);
    EXPECT_EQ(zoPackedData_GetDataAsUInt64(r, 0, kUPnPDIDL_Res_UploadedSize), 4294967296ull);
    // 1:02:03.5 is 3600 + 2 * 60 + 3 = 3723 seconds; the fraction is dropped.
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_Duration), 3723u);
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_Resolution), "1920x1080");
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_BitRate), 1000u);
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_ColorDepth), 24u);
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_AudioChannels), 6u);
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_BitsPerSample), 16u);
    EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_ResumeUpload), 1u);
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_IFOFileURI), "http://10.0.0.2:9000/dev/VTS_01_0.IFO");
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_ImportURI), "http://h/import/7");
    // Extras of a resource are stored under the plain attribute name with no @, because they can
    // only come from attributes.
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_FixedCount), "subtitleType");
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_FixedCount + 1), "srt");
    EXPECT_EQ(Text(r, 0, kUPnPDIDL_Res_FixedCount + 2), "<absent>"); // xmlns is no extra
    EXPECT_EQ(Text(r, 1, kUPnPDIDL_Res_URI), "http://other/7.mpg");
}

TEST(UPnPDIDL, HostileDocumentsStayBounded)
{
    // Thousands of objects: no object is chosen.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "<item id=\"" + std::to_string(i) + "\"><dc:title>x</dc:title></item>";
    EXPECT_EQ(ParseElements(Didl(many)).mResult, -2);

    // Thousands of resources and attributes in one object.
    std::string body = "<item id=\"1\"";
    // The names a0 to a4999 are all different, so none of them can be dropped as a duplicate; only
    // a limit can stop them.
    for (int i = 0; i < 5000; ++i)
        body += " a" + std::to_string(i) + "=\"v\"";
    body += ">";
    for (int i = 0; i < 5000; ++i)
        body += "<res protocolInfo=\"http-get:*:audio/mpeg:*\" x" + std::to_string(i) + "=\"1\">http://h/" +
                std::to_string(i) + "</res><upnp:albumArtURI>http://h/a" + std::to_string(i) +
                "</upnp:albumArtURI><upnp:x" + std::to_string(i) + ">v</upnp:x" + std::to_string(i) + ">";
    body += "</item>";
    Flat big = ParseElements(Didl(body));
    ASSERT_EQ(big.mResult, 0);
    // 5000 resources go in and the record stops at kUPnPDIDL_MaxResources. The surplus is left out
    // while the parse itself still succeeds.
    EXPECT_EQ(zoPackedData_GetEntryCount(big.mResources.get()), (uint32_t)kUPnPDIDL_MaxResources);
    // The same limit holds for album art, doubled because each picture takes two strings.
    EXPECT_EQ(AlbumArt(big.mEntry.get()).size(), 2u * kUPnPDIDL_MaxResources);
    // Five fixed fields plus two tags, name and value, for each extra pair up to the limit.
    EXPECT_EQ(zoPackedData_GetTagCount(big.mEntry.get(), 0), 5 + 2 * kUPnPDIDL_MaxExtraPairs);
    // The first res has a protocolInfo, a URI and the attribute x0, yet only two tags are stored.
    // The object's own attributes had already used up the extras, so the limit covers the object
    // together with its resources.
    EXPECT_EQ(zoPackedData_GetTagCount(big.mResources.get(), 0), 2u); // the extra budget is spent

    // A very long title.
    std::string longTitle(1 << 20, 'x');
    Flat tall = ParseElements(Didl("<item id=\"1\"><dc:title>" + longTitle + "</dc:title></item>"));
    ASSERT_EQ(tall.mResult, 0);
    // The title is 1 << 20 = 1048576 characters, more than a 16-bit length could describe, and it
    // has to come back uncut.
    EXPECT_EQ(Text(tall.mEntry.get(), 0, kUPnPDIDL_Entry_Title).size(), longTitle.size());

    // Deep nesting is refused by the reader.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    deep += "<item id=\"1\"/>";
    for (int i = 0; i < 10000; ++i)
        deep += "</a>";
    // This text is well formed and contains exactly one item, so -5 can only come from the depth
    // of 10000 levels.
    EXPECT_EQ(ParseElements(Didl(deep)).mResult, -5);
}

TEST(UPnPDIDL, WrittenDocumentsReadBackWithEveryField)
{
    std::vector<Object> objects = ParseAll(ResultOf(Fixture("didl/minidlna-search-items.xml")));
    // Hand-written item for what the fixtures do not cover: quotes and escaped markup in the
    // title, a size above 32 bits, an extra attribute on the object and on its resource, and an
    // ampersand in a URI.
    std::vector<Object> more = ParseAll(
        Didl("<item id=\"7\" parentID=\"3\" restricted=\"0\" neverPlayable=\"1\" refID=\"9\" rating=\"5\" "
             "searchable=\"0\"><dc:title>A \"quoted\" &amp; &lt;tagged&gt; 'title'</dc:title>"
             "<upnp:originalTrackNumber>4</upnp:originalTrackNumber><dc:description>d</dc:description>"
             "<upnp:icon>http://h/i.png</upnp:icon><upnp:albumArtURI dlna:profileID=\"PNG_TN\">http://h/a.png"
             "</upnp:albumArtURI><res protocolInfo=\"http-get:*:video/mpeg:*\" size=\"5000000000\" "
             "duration=\"1:02:03\" dlna:resumeUpload=\"1\" dlna:ifoFileURI=\"http://h/VTS.IFO\" "
             "importUri=\"http://h/import/7\" dlna:uploadedSize=\"12\" subtitleType=\"srt\">http://h/7.mpg?a=1&amp;b=2"
             "</res></item>"));
    // The records are owned by unique_ptr, so they are moved and not copied; the source vector
    // holds empty objects afterwards.
    for (Object& o : objects)
        more.push_back(std::move(o));
    std::vector<Object> containers = ParseAll(ResultOf(Fixture("didl/minidlna-browse-root.xml")));
    for (Object& o : containers)
        more.push_back(std::move(o));
    ASSERT_GE(more.size(), 3u);
    for (const Object& o : more) {
        // The writer puts the resource with the given URI first. Passing the URI of the first
        // resource keeps the original order, which the comparison by index below relies on.
        // Containers have no resource and pass an empty string, which must not add one.
        std::string uri = Text(o.mResources.get(), 0, kUPnPDIDL_Res_URI);
        if (uri == "<absent>")
            uri.clear();
        std::string text = Take(UPnPDIDL_Get(o.mEntry.get(), o.mResources.get(), 1, 1, uri.c_str()));
        Flat back = ParseElements(text);
        ASSERT_EQ(back.mResult, 0) << text;
        // The writer adds only the class an object without one gets.
        std::map<int, std::string> expected = Fields(o.mEntry.get(), 0);
        // sizeof counts the terminating zero, 12 bytes for these 11 characters, because Fields
        // returns stored text with its terminator. A plain string literal would compare unequal.
        if (expected.count(kUPnPDIDL_Entry_Class) == 0)
            expected[kUPnPDIDL_Entry_Class] = std::string("object.item", sizeof "object.item");
        EXPECT_EQ(Fields(back.mEntry.get(), 0), expected) << text;
        // Has to be an ASSERT, since the loop below reads the same entry numbers from both
        // records.
        ASSERT_EQ(zoPackedData_GetEntryCount(back.mResources.get()), zoPackedData_GetEntryCount(o.mResources.get()));
        for (uint32_t r = 0; r < zoPackedData_GetEntryCount(o.mResources.get()); ++r)
            EXPECT_EQ(Fields(back.mResources.get(), r), Fields(o.mResources.get(), r)) << text;
    }
}

TEST(UPnPDIDL, WriterChoosesResourcesAndDLNAAttributes)
{
    std::vector<Object> objects = ParseAll(ResultOf(Fixture("didl/minidlna-search-items.xml")));
    const Object& photo = objects[1];
    const char* thumb = "http://127.0.0.1:28215/Resized/29.jpg?width=160,height=120";

    // The URI's resource first, then the others.
    Flat all = ParseElements(Take(UPnPDIDL_Get(photo.mEntry.get(), photo.mResources.get(), 1, 1, thumb)));
    // The thumbnail is the second resource in the fixture, so finding it in front proves that it
    // was moved and not merely kept.
    ASSERT_EQ(all.mResult, 0);
    ASSERT_EQ(zoPackedData_GetEntryCount(all.mResources.get()), 2u);
    EXPECT_EQ(Text(all.mResources.get(), 0, kUPnPDIDL_Res_URI), thumb);
    EXPECT_EQ(Text(all.mResources.get(), 0, kUPnPDIDL_Res_Resolution), "160x120");

    // Only that one.
    Flat one = ParseElements(Take(UPnPDIDL_Get(photo.mEntry.get(), photo.mResources.get(), 0, 1, thumb)));
    // The third argument decides whether the other resources are written as well; 0 leaves only
    // the one matching the URI.
    ASSERT_EQ(zoPackedData_GetEntryCount(one.mResources.get()), 1u);
    EXPECT_EQ(Text(one.mResources.get(), 0, kUPnPDIDL_Res_URI), thumb);

    // A URI that no resource has comes first with a plain protocolInfo.
    Flat other = ParseElements(Take(UPnPDIDL_Get(photo.mEntry.get(), photo.mResources.get(), 1, 1, "http://x/y.jpg")));
    // One resource made up for the unknown URI plus the two from the record.
    ASSERT_EQ(zoPackedData_GetEntryCount(other.mResources.get()), 3u);
    EXPECT_EQ(Text(other.mResources.get(), 0, kUPnPDIDL_Res_URI), "http://x/y.jpg");
    EXPECT_EQ(Text(other.mResources.get(), 0, kUPnPDIDL_Res_ProtocolInfo), "http-get:*:*:*");

    // Flag 0 leaves out the dlna: attributes.
    const Object& song = objects[0];
    std::string withDLNA = Take(UPnPDIDL_Get(song.mEntry.get(), song.mResources.get(), 1, 1, nullptr));
    std::string without = Take(UPnPDIDL_Get(song.mEntry.get(), song.mResources.get(), 1, 0, nullptr));
    EXPECT_NE(withDLNA.find("dlna:profileID=\"JPEG_TN\""), std::string::npos);
    EXPECT_EQ(without.find("dlna:"), std::string::npos) << without;
    // A separate search is needed because the declaration reads xmlns:dlna= with no colon after
    // dlna, so the search for "dlna:" would miss it.
    EXPECT_EQ(without.find("xmlns:dlna"), std::string::npos);
    Flat plain = ParseElements(without);
    ASSERT_EQ(plain.mResult, 0);
    // Without the attribute the profile is lost, but its empty string remains, so the array still
    // holds pairs.
    EXPECT_EQ(AlbumArt(plain.mEntry.get()), (std::vector<std::string>{"http://127.0.0.1:28215/AlbumArt/1-23.jpg", ""}));
}

TEST(UPnPDIDL, MinimalItemWithoutRecords)
{
    // With no records the title is derived from the URI: the last path segment is My%20Song.mp3,
    // the query is cut off and %20 becomes a space. The resource itself must keep the URI
    // unchanged.
    std::string text = Take(UPnPDIDL_Get(nullptr, nullptr, 1, 1, "http://192.168.1.5:8080/music/My%20Song.mp3?x=1"));
    Flat f = ParseElements(text);
    ASSERT_EQ(f.mResult, 0) << text;
    EXPECT_EQ(f.mKind, 1);
    EXPECT_EQ(Text(f.mEntry.get(), 0, kUPnPDIDL_Entry_Title), "My Song.mp3");
    EXPECT_EQ(Text(f.mEntry.get(), 0, kUPnPDIDL_Entry_Class), "object.item");
    ASSERT_EQ(zoPackedData_GetEntryCount(f.mResources.get()), 1u);
    EXPECT_EQ(Text(f.mResources.get(), 0, kUPnPDIDL_Res_URI), "http://192.168.1.5:8080/music/My%20Song.mp3?x=1");
    EXPECT_EQ(Text(f.mResources.get(), 0, kUPnPDIDL_Res_ProtocolInfo), "http-get:*:*:*");

    // Everything is escaped; control characters XML cannot carry are dropped.
    zoPackedData_t* entry = zoPackedData_New();
    // A new record has no entries, and entry 0 must exist before fields can be set in it.
    zoPackedData_AddNewEntry(entry);
    const char title[] = "a<b>&\"c'\x01\x1b";
    // The size includes the terminating zero, as it does for the literal lengths below: "@bad
    // name" is 9 characters and is passed as 10.
    zoPackedData_SetData(entry, 0, kUPnPDIDL_Entry_Title, title, sizeof title);
    // Two extras whose names cannot be written: one contains a space, which XML does not allow in
    // a name, and the other uses the prefix x, which is not among the declared ones. Writing
    // either would make the document unreadable or ill-formed for namespaces.
    zoPackedData_SetData(entry, 0, 20, "@bad name", 10);
    zoPackedData_SetData(entry, 0, 21, "v", 2);
    zoPackedData_SetData(entry, 0, 22, "x:unknown", 10);
    zoPackedData_SetData(entry, 0, 23, "v", 2);
    std::string escaped = Take(UPnPDIDL_Get(entry, nullptr, 1, 1, "http://h/a&b.mp3"));
    Flat back = ParseElements(escaped);
    ASSERT_EQ(back.mResult, 0) << escaped;
    EXPECT_EQ(Text(back.mEntry.get(), 0, kUPnPDIDL_Entry_Title), "a<b>&\"c'");
    EXPECT_EQ(Text(back.mResources.get(), 0, kUPnPDIDL_Res_URI), "http://h/a&b.mp3");
    EXPECT_EQ(Text(back.mEntry.get(), 0, 20), "<absent>"); // names that are not writable are left out
    zoPackedData_Free(entry);
}

// Fresh answers from a running minidlna, fetched with curl.
TEST(UPnPDIDL, FreshMiniDlnaAnswersFetchedWithCurl)
{
    // The shell returns nonzero when curl is not found. The test is then skipped, as it is when
    // the server cannot start, so a machine without these tools does not report a failure.
    if (system("command -v curl > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    MiniDlna::Options options;
    options.mediaFiles = {{"Music/song.mp3", Fixture("media/song.mp3")}, {"photo.jpg", Fixture("media/photo.jpg")}};
    MiniDlna server;
    if (!server.Start(options))
        GTEST_SKIP() << server.Error();
    // The server fills its database by scanning the media directory, so queries sent before the
    // scan ends could miss files.
    ASSERT_TRUE(server.WaitForScan());
    // Sends one ContentDirectory action and returns the unescaped DIDL text. If curl cannot be
    // started or gives no output, the answer is empty, and so is the result.
    auto fetch = [&](const std::string& anAction, const std::string& aBody) {
        std::string body = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
                           anAction + " xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">" + aBody +
                           "</u:" + anAction + "></s:Body></s:Envelope>";
        std::string path = server.MediaDir() + "/../soap.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before curl opens the file. Going through a file also keeps the XML and its quotes out
        // of the shell command.
        std::ofstream(path) << body;
        // The single quotes are for the shell, while the double quotes inside belong to the header
        // values; SOAPACTION has to be sent with them. --data-binary posts the file without
        // altering its line ends.
        std::string command = "curl -s --max-time 5 -H 'Content-Type: text/xml; charset=\"utf-8\"' "
                              "-H 'SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#" +
                              anAction + "\"' --data-binary @" + path + " " + server.BaseUrl() + "/ctl/ContentDir";
        std::string answer;
        FILE* p = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        while (p != nullptr && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
            answer.append(buffer, n);
        if (p != nullptr)
            pclose(p);
        return ResultOf(answer);
    };
    // Arguments shared by Browse and Search. They are appended last because both actions take the
    // filter, paging and sort order after their own arguments.
    const std::string paging = "<Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>100</RequestedCount>"
                               "<SortCriteria></SortCriteria>";
    std::vector<Object> root =
        ParseAll(fetch("Browse", "<ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag>" + paging));
    ASSERT_EQ(root.size(), 4u);
    for (const Object& o : root)
        EXPECT_EQ(zoPackedData_GetDataAsUInt16(o.mEntry.get(), 0, kUPnPDIDL_Entry_Container), 1u);

    // The quotes in the search criteria are written as &quot; because the text is placed inside
    // the XML body.
    std::vector<Object> items = ParseAll(
        fetch("Search", "<ContainerID>0</ContainerID><SearchCriteria>upnp:class derivedfrom &quot;object.item&quot;"
                        "</SearchCriteria>" +
                            paging));
    // The items are recognised by title, since the order of the answer is not fixed. The flags
    // make the test fail if an expected one never appears; otherwise an empty answer would pass
    // without a single check.
    bool song = false, jpeg = false, wav = false;
    for (const Object& o : items) {
        std::string title = Text(o.mEntry.get(), 0, kUPnPDIDL_Entry_Title);
        const zoPackedData_t* r = o.mResources.get();
        if (title == "Rock & Roll <Live>") {
            song = true;
            EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_Size), 49552u);
            EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_Duration), 3u);
            EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_BitRate), 128000u);
            EXPECT_EQ(U32(r, 0, kUPnPDIDL_Res_AudioChannels), 2u);
            std::vector<std::string> art = AlbumArt(o.mEntry.get());
            ASSERT_EQ(art.size(), 2u);
            // rfind with position 0 can match only at the start, so a result of 0 means the
            // address begins with the server's own base URL. The number after AlbumArt/ is left
            // unchecked.
            EXPECT_EQ(art[0].rfind(server.BaseUrl() + "/AlbumArt/", 0), 0u) << art[0];
            EXPECT_EQ(art[1], "JPEG_TN");
        } else if (title == "photo") {
            jpeg = true;
            ASSERT_EQ(zoPackedData_GetEntryCount(r), 2u);
            EXPECT_NE(Text(r, 1, kUPnPDIDL_Res_ProtocolInfo).find("DLNA.ORG_PN=JPEG_TN"), std::string::npos);
            EXPECT_EQ(Text(r, 1, kUPnPDIDL_Res_Resolution), "160x120");
        } else if (title == "tone") {
            wav = true;
            EXPECT_NE(U32(r, 0, kUPnPDIDL_Res_Size), 0u);
        }
    }
    EXPECT_TRUE(song);
    EXPECT_TRUE(jpeg);
    EXPECT_TRUE(wav);
}

namespace {
// Counterpart of Take for the create-request functions: it releases the text with free and not
// zoFree. The choice depends on the function that made the text, so the two helpers must not be
// swapped.
std::string Taken(char* aText)
{
    std::string out = aText != nullptr ? aText : "<null>";
    free(aText);
    return out;
}

// Exact start expected from the create-request functions, compared character by character. It is
// kept apart from kHead, which only feeds the reader, although both hold the same text today.
const char kCreateHead[] = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                           "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">";
} // namespace

TEST(UPnPDIDL, CreateItemRequestIsOneEscapedItemWithItsFullSize)
{
    // The size is 5 * 1024 * 1024 * 1024 = 5368709120, too large for 32 bits, so a narrowed value
    // would show in the text. The number 0 after the title means no track number, and the expected
    // text has no such element.
    std::string text = Taken(UPnPDIDL_GetForCreateItemRequest("DLNA.ORG_AnyContainer", "Tom & \"Jerry\" <1>", 0,
                                                              "object.item.audioItem.musicTrack",
                                                              "*:*:audio/mpeg:DLNA.ORG_PN=MP3", 5368709120LL));
    // The whole text is compared, so the order of elements and attributes matters too. The id is
    // empty because the server assigns it when it creates the object, and the res element is empty
    // because there is no address yet.
    EXPECT_EQ(text, std::string(kCreateHead) +
                        "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\">"
                        "<dc:title>Tom &amp; &quot;Jerry&quot; &lt;1&gt;</dc:title>"
                        "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                        "<res protocolInfo=\"*:*:audio/mpeg:DLNA.ORG_PN=MP3\" size=\"5368709120\"></res>"
                        "</item></DIDL-Lite>");

    // It reads back as what was asked, the size above 4 GiB included.
    Flat flat = ParseElements(text);
    ASSERT_EQ(flat.mResult, 0);
    EXPECT_EQ(flat.mKind, 1);
    EXPECT_EQ(Text(flat.mEntry.get(), 0, kUPnPDIDL_Entry_Title), "Tom & \"Jerry\" <1>");
    EXPECT_EQ(Text(flat.mEntry.get(), 0, kUPnPDIDL_Entry_ParentID), "DLNA.ORG_AnyContainer");
    EXPECT_EQ(Text(flat.mResources.get(), 0, kUPnPDIDL_Res_ProtocolInfo), "*:*:audio/mpeg:DLNA.ORG_PN=MP3");
    EXPECT_EQ(zoPackedData_GetDataAsUInt64(flat.mResources.get(), 0, kUPnPDIDL_Res_Size, nullptr), 5368709120ULL);

    // A number becomes the track number; a negative size writes none; a
    // parent ID cannot break out of its attribute.
    std::string numbered = Taken(UPnPDIDL_GetForCreateItemRequest("a\"b", "t", 7, "object.item", "*:*:*:*", -1));
    EXPECT_NE(numbered.find("parentID=\"a&quot;b\""), std::string::npos) << numbered;
    EXPECT_NE(numbered.find("<upnp:originalTrackNumber>7</upnp:originalTrackNumber>"), std::string::npos);
    // With the size -1 the res element has no size attribute at all.
    EXPECT_NE(numbered.find("<res protocolInfo=\"*:*:*:*\"></res>"), std::string::npos) << numbered;
    Flat back = ParseElements(numbered);
    ASSERT_EQ(back.mResult, 0);
    EXPECT_EQ(U32(back.mEntry.get(), 0, kUPnPDIDL_Entry_TrackNumber), 7u);
    // Null texts are empty ones.
    Flat empty = ParseElements(Taken(UPnPDIDL_GetForCreateItemRequest(nullptr, nullptr, 0, nullptr, nullptr, 0)));
    EXPECT_EQ(empty.mResult, 0);
}

TEST(UPnPDIDL, CreateContainerRequestCarriesOneCreateClassPerEntry)
{
    struct Case {
        const char* mList;
        const char* mClasses;
    };
    // Entries are separated by semicolons, and a comma splits the class from its includeDerived
    // flag. A flag that is missing or empty counts as 0. Empty entries are skipped, so ";a<b,1;;"
    // gives a single createClass, with the class name escaped. An empty list gives none.
    const Case cases[] = {
        {"object.item.audioItem,1;object.item.imageItem,1;object.item.videoItem,1",
         "<upnp:createClass includeDerived=\"1\">object.item.audioItem</upnp:createClass>"
         "<upnp:createClass includeDerived=\"1\">object.item.imageItem</upnp:createClass>"
         "<upnp:createClass includeDerived=\"1\">object.item.videoItem</upnp:createClass>"},
        {"object.item.videoItem,0", "<upnp:createClass includeDerived=\"0\">object.item.videoItem</upnp:createClass>"},
        {"object.item.videoItem", "<upnp:createClass includeDerived=\"0\">object.item.videoItem</upnp:createClass>"},
        {"object.item,", "<upnp:createClass includeDerived=\"0\">object.item</upnp:createClass>"},
        {";a<b,1;;", "<upnp:createClass includeDerived=\"1\">a&lt;b</upnp:createClass>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = Taken(UPnPDIDL_GetForCreateContainerRequest("0", "Box", 0, "object.container", c.mList));
        EXPECT_EQ(text, std::string(kCreateHead) +
                            "<container id=\"\" parentID=\"0\" restricted=\"0\"><dc:title>Box</dc:title>"
                            "<upnp:class>object.container</upnp:class>" +
                            c.mClasses + "</container></DIDL-Lite>")
            << c.mList;
        // Reading the text back shows that the createClass elements do not disturb the parser,
        // which must still see one object of kind 2, a container.
        Flat flat = ParseElements(text);
        EXPECT_EQ(flat.mResult, 0) << c.mList;
        EXPECT_EQ(flat.mKind, 2) << c.mList;
    }
}
