/*
 * Exercises a list of protocolInfo entries from parsing to choosing one: comma-separated text is
 * split into entries, which are then written back, edited, matched against a single entry, and
 * ranked by URL scheme and priority. The list owns the entries it holds, so pointers from GetAt
 * are borrowed, while texts returned by the GetStr functions belong to the caller and go through
 * Take. Each test builds its own lists, so no state passes from one to another.
 */
#include "platform/zo/zoDLNAProtocolInfoList.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

struct ListDeleter {
    void operator()(zoDLNAProtocolInfoList_t* aList) const { zoDLNAProtocolInfoList_Delete(aList); }
};
using List = std::unique_ptr<zoDLNAProtocolInfoList_t, ListDeleter>;
// For entries that no list owns, such as one taken out with DetachAt. An entry still inside a list
// would be deleted twice.
struct InfoDeleter {
    void operator()(zoDLNAProtocolInfo_t* anInfo) const { zoDLNAProtocolInfo_Delete(anInfo); }
};
using Info = std::unique_ptr<zoDLNAProtocolInfo_t, InfoDeleter>;

// Copies the text and frees the original, so a call can sit inside an expectation without leaking.
// Null turns into "<null>", which keeps it apart from an empty text.
std::string Take(char* aText)
{
    std::string s = aText != nullptr ? aText : "<null>";
    zoFree(aText);
    return s;
}

// Strips the line ends at the end of the file, because the text is compared exactly with what the
// list writes. A file that cannot be opened gives an empty string.
std::string Fixture(const char* aName)
{
    std::ifstream f(std::string(ONDEX_TESTS_DIR) + "/fixtures/protocolinfo/" + aName);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int Best(const zoDLNAProtocolInfoList_t* aList, const char* aSchemes, const char* aSupported)
{
    return zoDLNAProtocolInfoList_GetBestIndexForScheme(aList, aSchemes, aSupported);
}

} // namespace

TEST(zoDLNAProtocolInfoList, RealListsComeBackUnchanged)
{
    for (const char* name : {"minidlna-source.txt", "gmediarender-sink.txt"}) {
        std::string text = Fixture(name);
        ASSERT_FALSE(text.empty()) << name;
        List list(zoDLNAProtocolInfoList_New(text.c_str()));
        EXPECT_GT(zoDLNAProtocolInfoList_GetCount(list.get()), 50u);
        EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetStr(list.get())), text) << name;
    }
    List sink(zoDLNAProtocolInfoList_New(Fixture("gmediarender-sink.txt").c_str()));
    // More than 50 entries give one name, so a protocol is listed once however many entries use
    // it.
    EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetSupportedProtocolList(sink.get())), "http-get");
}

TEST(zoDLNAProtocolInfoList, SplitsAtUnescapedCommas)
{
    // The text falls into five pieces: two real entries, one without the four fields, and two
    // empty ones, from the double and the last comma. Only the two real ones are kept. The escaped
    // comma inside the DLNA.ORG_PS value does not split.
    List list(zoDLNAProtocolInfoList_New(
        " http-get:*:video/mp4:DLNA.ORG_PN=AVC;DLNA.ORG_PS=-2\\,2 ,not-an-entry,,rtsp-rtp-udp:*:video/mp4:*,"));
    ASSERT_EQ(zoDLNAProtocolInfoList_GetCount(list.get()), 2u);
    // An entry holds the plain comma; the escape belongs to the list form and is put back when the
    // list is written.
    EXPECT_EQ(Take(zoDLNAProtocolInfo_GetStr(zoDLNAProtocolInfoList_GetAt(list.get(), 0))),
              "http-get:*:video/mp4:DLNA.ORG_PN=AVC;DLNA.ORG_PS=-2,2");
    EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetStr(list.get())),
              "http-get:*:video/mp4:DLNA.ORG_PN=AVC;DLNA.ORG_PS=-2\\,2,rtsp-rtp-udp:*:video/mp4:*");
    EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetSupportedProtocolList(list.get())), "http-get,rtsp-rtp-udp");
    EXPECT_EQ(zoDLNAProtocolInfoList_GetAt(list.get(), 2), nullptr);

    List empty(zoDLNAProtocolInfoList_New(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(empty.get()), 0u);
    EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetStr(empty.get())), "");
    List none(zoDLNAProtocolInfoList_New(nullptr));
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(none.get()), 0u);
}

TEST(zoDLNAProtocolInfoList, UpdateReplacesInPlaceAndEntriesCanBeRemoved)
{
    List list(zoDLNAProtocolInfoList_New("http-get:*:audio/mpeg:*"));
    zoDLNAProtocolInfoList_t* same = list.get();
    zoDLNAProtocolInfoList_Update(list.get(), "http-get:*:image/png:*,http-get:*:image/jpeg:*,http-get:*:audio/L16:*");
    EXPECT_EQ(list.get(), same);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(list.get()), 3u);
    // Drops image/jpeg, so audio/L16 moves from index 2 to 1; DetachAt then hands it to the
    // caller, who must delete it.
    EXPECT_TRUE(zoDLNAProtocolInfoList_RemoveAt(list.get(), 1));
    EXPECT_FALSE(zoDLNAProtocolInfoList_RemoveAt(list.get(), 5));
    Info detached(zoDLNAProtocolInfoList_DetachAt(list.get(), 1));
    EXPECT_STREQ(zoDLNAProtocolInfo_GetMimeType(detached.get()), "audio/L16");
    EXPECT_EQ(Take(zoDLNAProtocolInfoList_GetStr(list.get())), "http-get:*:image/png:*");
    // Add takes over the new entry and returns its index, 1 here because one entry is left.
    // Entries parsed from text have priority -1, and a null entry is refused with -1.
    EXPECT_EQ(zoDLNAProtocolInfoList_Add(list.get(), zoDLNAProtocolInfo_New("http-get:*:a/b:*"), 4), 1);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetPriorityAt(list.get(), 1), 4);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetPriorityAt(list.get(), 0), -1);
    EXPECT_EQ(zoDLNAProtocolInfoList_Add(list.get(), nullptr, 0), -1);
}

TEST(zoDLNAProtocolInfoList, Match)
{
    // An offer matches when protocol and MIME type fit and the profiles do not contradict: they
    // are compared only if both sides have one. The image/jpeg entry therefore takes JPEG_TN,
    // while MP3X fails against MP3.
    List sink(
        zoDLNAProtocolInfoList_New("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3,http-get:*:image/jpeg:*,"
                                   "rtsp-rtp-udp:*:*:*,http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520"));
    struct Case {
        const char* mText;
        int mExpected;
    };
    const Case cases[] = {
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", 1},
        {"http-get:*:audio/mpeg:*", 1},                         // no profile of its own
        {"http-get:*:AUDIO/MPEG:DLNA.ORG_PN=MP3", 1},           // MIME type case
        {"http-get:*:audio/mpeg;charset=x:DLNA.ORG_PN=MP3", 1}, // MIME parameters
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3X", 0},          // other profile
        {"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", 1},       // the entry has none
        {"http-get:*:image/png:*", 0},
        {"rtsp-rtp-udp:*:video/anything:*", 1}, // "*" MIME type
        {"http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520", 1},
        {"http-get:*:video/mp4:DLNA.ORG_PN=AVC_TS_HD_50_AC3_ISO", 0},
        {"internal:*:audio/mpeg:*", 0},
    };
    for (const Case& c : cases) {
        Info info(zoDLNAProtocolInfo_New(c.mText));
        EXPECT_EQ(zoDLNAProtocolInfoList_Match(sink.get(), info.get()), c.mExpected) << c.mText;
    }
    EXPECT_EQ(zoDLNAProtocolInfoList_Match(nullptr, zoDLNAProtocolInfoList_GetAt(sink.get(), 0)), 0);

    // The MP3 entry has a profile: the "*" entry answers.
    EXPECT_EQ(zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(sink.get(), "audio/mpeg"),
              zoDLNAProtocolInfoList_GetAt(sink.get(), 2));
    List profiled(zoDLNAProtocolInfoList_New("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"));
    EXPECT_EQ(zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(profiled.get(), "audio/mpeg"), nullptr);
    EXPECT_EQ(zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(sink.get(), "image/JPEG"),
              zoDLNAProtocolInfoList_GetAt(sink.get(), 1));
    EXPECT_EQ(zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(sink.get(), "video/x"),
              zoDLNAProtocolInfoList_GetAt(sink.get(), 2));
}

TEST(zoDLNAProtocolInfoList, BestIndexForScheme)
{
    List list(zoDLNAProtocolInfoList_New(nullptr));
    const char* texts[] = {"rtsp-rtp-udp:*:video/mp4:*", "http-get:*:video/mp4:*", "http-get:*:audio/mpeg:*",
                           "internal:*:audio/mpeg:*", "http-get:*:image/jpeg:*"};
    // Runs parallel to texts. The entries are added one by one because parsed ones would all get
    // -1.
    const int priorities[] = {0, -1, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        zoDLNAProtocolInfoList_Add(list.get(), zoDLNAProtocolInfo_New(texts[i]), priorities[i]);
    // http first; of the http entries the lowest priority, -1 last.
    EXPECT_EQ(Best(list.get(), "http;rtp;rtsp;udp", nullptr), 4);
    // An empty supported list filters nothing, like null. The scheme order counts before priority,
    // so the rtsp entry wins although image/jpeg also has priority 0.
    EXPECT_EQ(Best(list.get(), "rtsp;http", ""), 0);
    // The supported protocols pass over the others.
    EXPECT_EQ(Best(list.get(), "rtsp;http", "http-get"), 4);
    EXPECT_EQ(Best(list.get(), "http;rtsp", "rtsp-rtp-udp"), 0);
    // udp is only the tail of rtsp-rtp-udp, and that does not make it match.
    EXPECT_EQ(Best(list.get(), "udp", nullptr), -1);
    EXPECT_EQ(Best(list.get(), "", nullptr), -1);

    // Removing the best each time gives the full order of preference.
    std::string order;
    int index;
    // Indexes shift after a removal, so the best is looked up afresh on each pass. The picks are
    // 4, 2, 1 and 0: http with priorities 0, 1 and -1, then rtsp.
    while ((index = Best(list.get(), "http;rtp;rtsp;udp", nullptr)) >= 0) {
        order += zoDLNAProtocolInfo_GetMimeType(zoDLNAProtocolInfoList_GetAt(list.get(), (uint32_t)index));
        order += ' ';
        zoDLNAProtocolInfoList_RemoveAt(list.get(), (uint32_t)index);
    }
    EXPECT_EQ(order, "image/jpeg audio/mpeg video/mp4 video/mp4 ");
    EXPECT_EQ(zoDLNAProtocolInfoList_GetCount(list.get()), 1u); // "internal" is no scheme of the order

    // Equal priorities keep insertion order.
    List plain(zoDLNAProtocolInfoList_New("http-get:*:a/1:*,http-get:*:a/2:*"));
    EXPECT_EQ(Best(plain.get(), "http", nullptr), 0);
}
