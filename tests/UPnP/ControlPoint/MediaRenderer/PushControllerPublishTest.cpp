// Publication through a push controller: URIs, protocol information, the
// entry and resource records and the renderer match code.
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoStringArray.h"
#include "support/LogCapture.h"
#include "support/PushControllerHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ONDEX_TESTS_DIR is a string literal set at build time, so the fixture is found from whatever
// working directory the test runs in.
std::string Media(const std::string& aName)
{
    return std::string(ONDEX_TESTS_DIR) + "/fixtures/media/" + aName;
}

// Reads a whole fixture as text. A file that can't be opened gives an empty string, not a failure;
// in MatchCodes the gmediarender case would then report 2, the code of an empty list, instead of
// 3.
std::string Fixture(const std::string& aName)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/" + aName);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Trailing line ends must go because the text is used as one protocol information list and is
    // also spliced into a JSON string by SinkSpec, where a raw line break is not allowed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A null field becomes "<absent>", because a std::string can't be built from null and because the
// tests tell a missing field from an empty one: Searchable must be "<absent>", Resolution must be
// "".
std::string Str(zoPackedData_t* aData, uint32_t anEntry, uint16_t aField)
{
    const char* s = zoPackedData_GetData(aData, anEntry, aField);
    return s != nullptr ? s : "<absent>";
}

// The album-art pairs of entry 0.
std::vector<std::string> AlbumArt(zoPackedData_t* anEntry)
{
    std::vector<std::string> out;
    // The pairs are read from the last entry, which is entry 0 in a record of one. The record must
    // hold at least one entry, since 0 - 1 wraps to 4294967295 in an unsigned index.
    uint32_t last = zoPackedData_GetEntryCount(anEntry) - 1;
    // The field holds a flattened string array that is rebuilt here into a new one. Its strings
    // alternate between a URI and its profile, so one published picture gives two elements. A null
    // array leaves the result empty.
    zoArray_t* pairs = zoPackedData_GetDataArray(anEntry, last, kUPnPDIDL_Entry_AlbumArt, zoStringArray_UnFlattenerFunc);
    for (uint32_t i = 0; pairs != nullptr && i < zoArray_GetCount(pairs); ++i)
        out.push_back(static_cast<const char*>(zoArray_At(pairs, i)));
    zoArray_Delete(pairs);
    return out;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own host and an
// unused table. The expected IDs 0 and 1 below depend on that.
class PushControllerPublishTest : public ::testing::Test {
protected:
    PushControllerHost mHost;
};

TEST_F(PushControllerPublishTest, AnMP3GetsTheWireFormsOfItsURIAndProtocolInfo)
{
    ASSERT_NE(0, mHost.Port());
    std::string uri = mHost.Publish(Media("mp3_5s.mp3"));
    PushControllerHost::URIParts parts;
    ASSERT_TRUE(PushControllerHost::SplitURI(uri, &parts)) << uri;
    EXPECT_EQ("127.0.0.1", parts.host);
    EXPECT_EQ(std::to_string(mHost.Port()), parts.port);
    EXPECT_EQ(std::to_string(getpid()), parts.pid);
    // This is the first publication of a fresh host, so its unique ID is 0. Publishing anything
    // earlier in this test would shift it.
    EXPECT_EQ("0", parts.id);
    EXPECT_EQ("mp3", parts.extension);
    // In DLNA.ORG_OP the first digit stands for time seek and the second for byte ranges, so 01
    // offers byte ranges alone. The same text must appear both in the answer of ProtocolInfo and
    // in the resource record.
    const char* pi = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    EXPECT_EQ(pi, mHost.ProtocolInfo(uri));
    zoPackedData_t* res = mHost.Resources();
    ASSERT_EQ(1u, zoPackedData_GetEntryCount(res));
    EXPECT_EQ(uri, Str(res, 0, kUPnPDIDL_Res_URI));
    EXPECT_EQ(pi, Str(res, 0, kUPnPDIDL_Res_ProtocolInfo));
    EXPECT_EQ(5u, zoPackedData_GetDataAsUInt32(res, 0, kUPnPDIDL_Res_Duration));
    // This is the byte size of the fixture file, so replacing mp3_5s.mp3 means changing this
    // number too.
    EXPECT_EQ(20385u, zoPackedData_GetDataAsUInt64(res, 0, kUPnPDIDL_Res_Size));
    // Resolution and IFO URI are present but empty. Str would give "<absent>" had the fields been
    // left out.
    EXPECT_EQ("", Str(res, 0, kUPnPDIDL_Res_Resolution));
    EXPECT_EQ("", Str(res, 0, kUPnPDIDL_Res_IFOFileURI));
    zoPackedData_t* entry = mHost.Entry();
    ASSERT_EQ(1u, zoPackedData_GetEntryCount(entry));
    EXPECT_EQ("0", Str(entry, 0, kUPnPDIDL_Entry_ID));
    EXPECT_EQ("-1", Str(entry, 0, kUPnPDIDL_Entry_ParentID));
    EXPECT_EQ("object.item.audioItem.musicTrack", Str(entry, 0, kUPnPDIDL_Entry_Class));
    EXPECT_EQ(0u, zoPackedData_GetDataAsUInt16(entry, 0, kUPnPDIDL_Entry_Container));
    EXPECT_EQ(1u, zoPackedData_GetDataAsUInt32(entry, 0, kUPnPDIDL_Entry_Restricted));
    EXPECT_EQ(1u, zoPackedData_GetDataAsUInt32(entry, 0, kUPnPDIDL_Entry_Playable));
    EXPECT_EQ("<absent>", Str(entry, 0, kUPnPDIDL_Entry_Searchable));
}

// Each case publishes an MP3 first, because album art and thumbnails are added to the records of
// an item. The art goes into the entry record and the thumbnail becomes a further resource.
TEST_F(PushControllerPublishTest, AlbumArtAndThumbnailProfilesBySize)
{
    // The sizes sit on both sides of the profile limits: 160x160 is still JPEG_TN, 161 wide is
    // JPEG_SM, 1024x768 is JPEG_MED, and 1025x1 is JPEG_LRG because one side over the limit is
    // enough. A PNG of 161x161 goes straight to PNG_LRG.
    struct Case {
        const char* file;
        const char* albumArt; // nullptr: refused
        bool thumbnail;
        // Text that the refused thumbnail must log exactly once; null where the thumbnail is
        // accepted.
        const char* refusal;
        bool given; // the parsers know no GIF: the test describes it
    } cases[] = {
        {"jpeg_160x160.jpg", "JPEG_TN", true, nullptr, false},
        {"jpeg_161x100.jpg", "JPEG_SM", false, "width unknown or too big: 161", false},
        {"jpeg_640x480.jpg", "JPEG_SM", false, "width unknown or too big: 640", false},
        {"jpeg_1024x768.jpg", "JPEG_MED", false, "width unknown or too big: 1024", false},
        {"jpeg_1025x1.jpg", "JPEG_LRG", false, "width unknown or too big: 1025", false},
        {"png_161x161.png", "PNG_LRG", false, "width unknown or too big: 161", false},
        {"gif_32x32.gif", nullptr, false, "wrong mimetype 'image/gif'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The capture lives for one case, so the counts below start again from zero each time.
        LogCapture log;
        zoMediaInfo gif;
        gif.Set("mt", "image/gif");
        gif.Set("wi", (uint32_t)32);
        gif.Set("he", (uint32_t)32);
        // A null pointer makes the module parse the file for itself; the GIF alone is described by
        // hand.
        zoMediaInfo* given = c.given ? &gif : nullptr;
        mHost.Publish(Media("mp3_5s.mp3"));
        // Starting from -1 proves that the call writes the code: it must be 0 afterwards, whether
        // the art was accepted or refused.
        int code = -1;
        std::string art = mHost.Publish(Media(c.file), given, 0, "", &code, nullptr,
                                        PushControllerModule::resource_albumart);
        if (c.albumArt == nullptr) {
            EXPECT_EQ("", art);
            EXPECT_EQ(1u, log.Count("(Invalid mimetype: image/gif)"));
            EXPECT_TRUE(AlbumArt(mHost.Entry()).empty());
        } else {
            ASSERT_NE("", art);
            std::vector<std::string> pair = AlbumArt(mHost.Entry());
            ASSERT_EQ(2u, pair.size());
            EXPECT_EQ(art, pair[0]);
            EXPECT_EQ(c.albumArt, pair[1]);
        }
        EXPECT_EQ(0, code);
        std::string thumb = mHost.Publish(Media(c.file), given, 0, "", nullptr, nullptr,
                                          PushControllerModule::resource_thumbnail);
        EXPECT_EQ(c.thumbnail, !thumb.empty());
        if (c.thumbnail) {
            // Resource 0 is the MP3 and the thumbnail is appended as resource 1. A refused
            // thumbnail must leave the count at 1.
            ASSERT_EQ(2u, zoPackedData_GetEntryCount(mHost.Resources()));
            EXPECT_EQ(thumb, Str(mHost.Resources(), 1, kUPnPDIDL_Res_URI));
            EXPECT_NE(std::string::npos,
                      Str(mHost.Resources(), 1, kUPnPDIDL_Res_ProtocolInfo).find("image/jpeg:DLNA.ORG_PN=JPEG_TN;"));
            EXPECT_EQ("160x160", Str(mHost.Resources(), 1, kUPnPDIDL_Res_Resolution));
        } else {
            EXPECT_EQ(1u, zoPackedData_GetEntryCount(mHost.Resources()));
            EXPECT_EQ(1u, log.Count(c.refusal)) << c.refusal;
            // The GIF is refused twice under the same capture, once as album art and once as
            // thumbnail. The other refused cases fail as thumbnail alone, which gives one line.
            EXPECT_EQ(c.given ? 2u : 1u, log.Count("URI generated successfully but unable to process it"));
        }
    }
}

TEST_F(PushControllerPublishTest, GivenMediaInformationWithoutSizesOrClass)
{
    // With no "wi" or "he" the size counts as 0. Album art then falls into the smallest profile,
    // JPEG_TN, while a thumbnail must know its width and is refused with "too big: 0".
    zoMediaInfo jpeg;
    jpeg.Set("mt", "image/jpeg");
    mHost.Publish(Media("mp3_5s.mp3"));
    std::string art = mHost.Publish(Media("photo.jpg"), &jpeg, 0, "", nullptr, nullptr,
                                    PushControllerModule::resource_albumart);
    ASSERT_NE("", art);
    EXPECT_EQ("JPEG_TN", AlbumArt(mHost.Entry()).at(1));
    LogCapture log;
    EXPECT_EQ("", mHost.Publish(Media("photo.jpg"), &jpeg, 0, "", nullptr, nullptr,
                                PushControllerModule::resource_thumbnail));
    EXPECT_EQ(1u, log.Count("width unknown or too big: 0"));

    zoMediaInfo png;
    png.Set("mt", "image/png");
    // 100x160 touches the thumbnail limit in height without passing it, so the PNG is PNG_TN and
    // is accepted in both roles.
    png.Set("wi", (uint32_t)100);
    png.Set("he", (uint32_t)160);
    mHost.Publish(Media("mp3_5s.mp3"));
    ASSERT_NE("", mHost.Publish(Media("photo.jpg"), &png, 0, "", nullptr, nullptr,
                                PushControllerModule::resource_albumart));
    EXPECT_EQ("PNG_TN", AlbumArt(mHost.Entry()).at(1));
    std::string thumb = mHost.Publish(Media("photo.jpg"), &png, 0, "", nullptr, nullptr,
                                      PushControllerModule::resource_thumbnail);
    ASSERT_NE("", thumb);
    EXPECT_NE(std::string::npos, mHost.ProtocolInfo(thumb).find("image/png:DLNA.ORG_PN=PNG_TN;"));

    // No class: an empty class text. An empty profile is taken as "*".
    zoMediaInfo plain;
    plain.Set("mt", "audio/L16");
    plain.Set("dl", "");
    std::string uri = mHost.Publish(Media("wav_5s.wav"), &plain);
    ASSERT_NE("", uri);
    EXPECT_EQ("", Str(mHost.Entry(), 0, kUPnPDIDL_Entry_Class));
    // OP follows the MIME type directly, which shows that no DLNA.ORG_PN part is written when the
    // profile is "*".
    EXPECT_EQ(0u, mHost.ProtocolInfo(uri).find("http-get:*:audio/L16:DLNA.ORG_OP=01;"));
    EXPECT_EQ(uri.size() - 4, uri.find(".wav")) << "no \"fe\" in the media information: the path's extension";
}

TEST_F(PushControllerPublishTest, ATotalSizeBeyondFourGiBKeepsAllBits)
{
    // 5 GiB is 5368709120 bytes and needs 33 bits; cut to 32 bits it would read as 1073741824. The
    // LL suffix matters, because 5 << 30 does not fit an int.
    const long long five = 5LL << 30;
    std::string uri = mHost.Publish(Media("mp3_5s.mp3"), nullptr, five);
    ASSERT_NE("", uri);
    uint32_t length = 0;
    zoPackedData_GetData(mHost.Resources(), 0, kUPnPDIDL_Res_Size, &length);
    EXPECT_EQ(8u, length);
    EXPECT_EQ((uint64_t)five, zoPackedData_GetDataAsUInt64(mHost.Resources(), 0, kUPnPDIDL_Res_Size));
    // The lock covers both the lookup and the reads, since the index refers to a place in a table
    // that other threads may change.
    mHost.Module().LockTable();
    unsigned long index;
    ASSERT_TRUE(mHost.Module().GetInfoForURIPath(uri.c_str(), &index));
    EXPECT_EQ(five, mHost.Module().GetTotalSize(index));
    EXPECT_EQ(0, mHost.Module().GetDownloadedSize(index));
    mHost.Module().UnlockTable();
}

// Code 0 means there was no list to compare with, 1 that the list names profiles but none fits, 2
// that the list is empty, and 3 that the item matches.
TEST_F(PushControllerPublishTest, MatchCodes)
{
    std::string gmediarender = Fixture("protocolinfo/gmediarender-sink.txt");
    struct Case {
        const char* name;
        // The dash is needed as a marker because an empty string is a case of its own: it makes a
        // real list without entries.
        std::string sinks; // "-" for no list
        int code;
    } cases[] = {
        {"no list (not a renderer)", "-", 0},
        {"empty list", "", 2},
        {"gmediarender", gmediarender, 3},
        {"profiles, MP3 among them", "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL,http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", 3},
        {"profiles, none for MP3", "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL,http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zoDLNAProtocolInfoList_t* list = c.sinks == "-" ? nullptr : zoDLNAProtocolInfoList_New(c.sinks.c_str());
        int code = -1;
        // The URI must come back for each code, even 1. The match code informs the caller and does
        // not block the publication.
        EXPECT_NE("", mHost.Publish(Media("mp3_5s.mp3"), nullptr, 0, "", &code, list));
        EXPECT_EQ(c.code, code);
        zoDLNAProtocolInfoList_Delete(list);
    }
}

// The IFO is published before its movie, so it takes ID 0 and the movie gets ID 1. The movie's
// table entry then points back to the IFO through that ID.
TEST_F(PushControllerPublishTest, IFOPair)
{
    std::string ifo = mHost.Dir().Write("movie.ifo", std::string(2048, 'i'));
    std::string uri = mHost.Publish(Media("mp4_3s.mp4"), nullptr, 0, ifo);
    ASSERT_NE("", uri);
    std::string ifoURI = Str(mHost.Resources(), 0, kUPnPDIDL_Res_IFOFileURI);
    PushControllerHost::URIParts ifoParts, parts;
    ASSERT_TRUE(PushControllerHost::SplitURI(ifoURI, &ifoParts)) << ifoURI;
    EXPECT_EQ("0", ifoParts.id);
    EXPECT_EQ("ifo", ifoParts.extension);
    ASSERT_TRUE(PushControllerHost::SplitURI(uri, &parts)) << uri;
    EXPECT_EQ("1", parts.id);
    EXPECT_EQ("mp4", parts.extension);
    EXPECT_EQ(0u, mHost.ProtocolInfo(ifoURI).find("http-get:*:application/octet-stream:"));
    mHost.Module().LockTable();
    unsigned long index;
    ASSERT_TRUE(mHost.Module().GetInfoForURIPath(uri.c_str(), &index));
    EXPECT_EQ(0u, mHost.Module().GetIFOUniqueID(index));
    mHost.Module().UnlockTable();
}

TEST_F(PushControllerPublishTest, UriOnlyAndTheFlagBits)
{
    // An empty description is enough to skip parsing, so a path that does not exist can still get
    // a URI. The unknown MIME type becomes "*", and resource_uri leaves both records without
    // entries.
    zoMediaInfo none;
    std::string uri = mHost.Publish("/nonexistent/stream.ts", &none, 0, "", nullptr, nullptr,
                                    PushControllerModule::resource_uri);
    ASSERT_NE("", uri);
    EXPECT_EQ(0u, mHost.ProtocolInfo(uri).find("http-get:*:*:")) << mHost.ProtocolInfo(uri);
    EXPECT_EQ(0u, zoPackedData_GetEntryCount(mHost.Resources()));
    EXPECT_EQ(0u, zoPackedData_GetEntryCount(mHost.Entry()));

    struct Case {
        // "hr" is a set of bits. Bits 2 and 4 take something away, byte seek and stalling, while
        // 8, 16 and 32 each switch on one DLNA flag. With 0, byte seek and stalling are both on.
        uint32_t hr;
        int byteSeek, stalling;
        uint32_t flag; // the flag the bit sets (0: none)
    } cases[] = {
        {0, 1, 1, 0},
        {2, 0, 1, 0},
        {4, 1, 0, 0},
        {8, 1, 1, kzoDLNAFlag_S0Increasing},
        {16, 1, 1, kzoDLNAFlag_SNIncreasing},
        {32, 1, 1, kzoDLNAFlag_SenderPaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hr);
        zoMediaInfo info;
        info.Set("mt", "audio/mpeg");
        info.Set("dl", "DLNA.ORG_PN=MP3");
        info.Set("hr", c.hr);
        std::string u = mHost.Publish(Media("mp3_5s.mp3"), &info);
        // Parsing the text back lets the checks read single properties without depending on the
        // order of the parts in the string.
        zoDLNAProtocolInfo_t* pi = zoDLNAProtocolInfo_New(mHost.ProtocolInfo(u).c_str());
        ASSERT_NE(nullptr, pi);
        EXPECT_EQ(c.byteSeek, zoDLNAProtocolInfo_GetByteBasedSeek(pi));
        EXPECT_EQ(0, zoDLNAProtocolInfo_GetTimeBasedSeek(pi));
        EXPECT_EQ(c.stalling, zoDLNAProtocolInfo_GetHTTPStalling(pi));
        // The mask drops the other flag bits, so the comparison sees just the three that "hr" can
        // switch on.
        uint32_t optional = kzoDLNAFlag_S0Increasing | kzoDLNAFlag_SNIncreasing | kzoDLNAFlag_SenderPaced;
        EXPECT_EQ(c.flag, zoDLNAProtocolInfo_GetFlags(pi) & optional);
        zoDLNAProtocolInfo_Delete(pi);
    }
}

TEST_F(PushControllerPublishTest, WhatIsNotPublished)
{
    LogCapture log;
    // The count is compared at the end: none of the five refused publications may leave an entry
    // in the table.
    unsigned before = mHost.Module().GetURICount();
    EXPECT_EQ("", mHost.Publish(mHost.Dir().Path() + "/missing.mp3"));
    EXPECT_EQ(1u, log.Count("does not exists (Either provide an zoMediaInfo OR provide a valid file path)"));
    EXPECT_EQ("", mHost.Publish(mHost.Dir().Write("noise.bin", "not media at all")));
    EXPECT_EQ(1u, log.Count("Unable to parse file"));
    // The folder has a media extension and comes with a MIME type, so neither the name nor a
    // failed parse can be the reason for its refusal. /dev/null below tests the same for a device.
    mkdir(mHost.Dir().File("folder.mp3").c_str(), 0700);
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    EXPECT_EQ("", mHost.Publish(mHost.Dir().File("folder.mp3"), &info));
    EXPECT_EQ("", mHost.Publish("/dev/null", &info));
    EXPECT_EQ("", mHost.Publish("", nullptr));
    EXPECT_EQ(before, mHost.Module().GetURICount());
    rmdir(mHost.Dir().File("folder.mp3").c_str());
}

TEST(PushControllerNoServer, AModuleWithoutPortMakesNoURI)
{
    PushControllerHost host("", 16, false);
    LogCapture log;
    int code = -1;
    // A successful publication against an empty list gives code 2, so the 0 below shows that a
    // failed one reports no match result.
    zoDLNAProtocolInfoList_t* empty = zoDLNAProtocolInfoList_New("");
    EXPECT_EQ("", host.Publish(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/mp3_5s.mp3", nullptr, 0, "", &code,
                               empty));
    EXPECT_EQ(0, code);
    EXPECT_EQ(1u, log.Count("URI generated successfully but unable to process it"));
    std::string ifo = host.Dir().Write("a.ifo", "x");
    // With an IFO the failure already shows at the IFO's own URI, which has a different log line
    // from the item's.
    EXPECT_EQ("", host.Publish(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/mp3_5s.mp3", nullptr, 0, ifo));
    EXPECT_EQ(1u, log.Count("Unable to generate IFO URI for IFO file"));
    zoDLNAProtocolInfoList_Delete(empty);
}

} // namespace

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "support/RendererStack.h"

namespace {

// Builds a renderer description whose connection manager answers GetProtocolInfo with the given
// sinks. The text goes into JSON without escaping, so it must hold no quotes, backslashes or line
// breaks.
std::string SinkSpec(const std::string& aSink)
{
    return RendererSpec("\"" + std::string(kCMControl) +
                        "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"" + aSink +
                        "\"}}], \"GetCurrentConnectionInfo\": [{\"response\": [[\"RcsID\", \"0\"], "
                        "[\"AVTransportID\", \"0\"], [\"ProtocolInfo\", \"\"], [\"PeerConnectionManager\", \"\"], "
                        "[\"PeerConnectionID\", \"-1\"], [\"Direction\", \"Input\"], [\"Status\", \"OK\"]]}]}");
}

TEST(PushControllerForARenderer, TheRenderersSinksAndInterfaceDecide)
{
    struct Case {
        std::string sink;
        int code;
    } cases[] = {{Fixture("protocolinfo/gmediarender-sink.txt"), 3}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PushControllerModule* push = nullptr;
        // The module needs the stack that RendererStack creates, so it is built in the callback
        // that receives it, and push is set before the checks below use it.
        RendererStack stack(SinkSpec(c.sink), "", true, "", [&](UPnPStack* s) {
            push = new PushControllerModule(s, nullptr, nullptr, s->getConfigFile(), 8, "PushController");
        });
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        // The renderer is found asynchronously, so the stack is pumped until it shows up.
        ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
        UPnPRenderer* renderer = stack.Renderer();
        zoPackedData_t* entry = nullptr;
        zoPackedData_t* resources = nullptr;
        int code = -1;
        // GetURI creates both records and hands them to the caller. AddAlbumArt and AddThumbnail
        // then extend the same two, and the test frees them at the end.
        zoCString uri = push->GetURI(renderer, Media("mp3_5s.mp3").c_str(), &entry, &resources, &code);
        ASSERT_FALSE(uri.IsEmpty());
        // The host part comes from the renderer's mLocalInterface, not from a fixed address.
        EXPECT_EQ(0u, std::string(uri.c_str()).find("http://" + std::string(renderer->mLocalInterface.c_str()) + ":" +
                                                     std::to_string(push->GetPort()) + "/_pc"));
        EXPECT_EQ(c.code, code);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, resources);
        EXPECT_EQ(std::string(uri.c_str()), Str(resources, 0, kUPnPDIDL_Res_URI));
        zoCString art = push->AddAlbumArt(renderer, Media("jpeg_640x480.jpg").c_str(), entry, resources, &code);
        EXPECT_FALSE(art.IsEmpty());
        EXPECT_EQ("JPEG_SM", AlbumArt(entry).at(1));
        zoCString thumb = push->AddThumbnail(renderer, Media("jpeg_160x160.jpg").c_str(), entry, resources, &code);
        EXPECT_FALSE(thumb.IsEmpty());
        EXPECT_EQ(2u, zoPackedData_GetEntryCount(resources));
        zoPackedData_Free(entry);
        zoPackedData_Free(resources);

        // A failed publication hands out no record.
        entry = resources = reinterpret_cast<zoPackedData_t*>(1);
        // Both pointers come in as the value 1, so the null checks pass only if the failing call
        // overwrites them.
        EXPECT_TRUE(push->GetURI(renderer, "/no/such/file.mp3", &entry, &resources, &code).IsEmpty());
        EXPECT_EQ(nullptr, entry);
        EXPECT_EQ(nullptr, resources);
        EXPECT_EQ(0, code);
    }
}

TEST(PushControllerForARenderer, ADeviceThatIsNoRendererGetsCodeZero)
{
    PushControllerHost host;
    TestDevice server(&host.Stack(), kUPnPDevice_ContentServer, nullptr, "uuid-server");
    server.mLocalInterface = "127.0.0.1";
    int code = -1;
    zoPackedData_t* entry = zoPackedData_New(1);
    zoPackedData_t* resources = zoPackedData_New(0);
    zoCString uri = host.Module().CreateResourceURI(PushControllerModule::resource_item, &server, Media("mp3_5s.mp3").c_str(),
                                                    "", "", entry, resources, &code, nullptr, 0);
    EXPECT_FALSE(uri.IsEmpty());
    EXPECT_EQ(0, code);
    EXPECT_EQ(0u, std::string(uri.c_str()).find("http://127.0.0.1:"));
    zoPackedData_Free(entry);
    zoPackedData_Free(resources);
}

} // namespace

namespace {

TEST(PushControllerStalling, TheServersStallingSettingReachesTheProtocolInformation)
{
    // Against the default text the flags change from 017 to 015 at the front. That clears the
    // single bit 0x00200000, which announces stalling, and leaves the rest as it was.
    PushControllerHost host("[WebServer]\nHTTPStalling=0\n");
    ASSERT_NE(0, host.Port());
    EXPECT_FALSE(host.Module().GetHTTPStalling());
    std::string uri = host.Publish(Media("mp3_5s.mp3"));
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01500000000000000000000000000000",
              host.ProtocolInfo(uri));
}

} // namespace
