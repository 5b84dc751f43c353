/*
 * Exercises CDSEntryInfo and CDSResourceInfo over packed data that the helpers below assemble
 * field by field, so that the tests control which fields exist and how wide they are. It covers
 * field and extra-pair access, cloning, shrinking to a byte budget, and the choice of a resource,
 * thumbnail or album-art URI for a sink, a profile list and a local address. Album art lives in
 * the entry data and reaches a resource record as the second constructor argument. Data passed as
 * a record's own is not freed by the tests, while entry data passed for its album art is.
 */
#include "UPnP/Utilities/CDSResourceInfo.h"

#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stores the terminating zero as well, so "x" takes 2 bytes and can be read back as a C string.
// The text must not be null, because strlen reads it.
void SetText(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const char* aText)
{
    zoPackedData_SetData(aData, anEntry, aTag, aText, (uint32_t)strlen(aText) + 1);
}

// Stores exactly 4 bytes in host byte order. The width matters to the readers: the tests also
// store 2-byte and 8-byte values directly where a field calls for them.
void SetU32(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint32_t aValue)
{
    zoPackedData_SetData(aData, anEntry, aTag, &aValue, sizeof aValue);
}

// Resources from (URI, protocolInfo) pairs; a null text leaves the field out.
zoPackedData_t* Resources(const std::vector<std::pair<const char*, const char*>>& aList)
{
    zoPackedData_t* data = zoPackedData_New();
    for (const auto& r : aList) {
        // An entry is added even when both texts are null, so the resource index always equals the
        // position in the list.
        uint32_t e = zoPackedData_AddNewEntry(data);
        if (r.first != nullptr)
            SetText(data, e, kUPnPDIDL_Res_URI, r.first);
        if (r.second != nullptr)
            SetText(data, e, kUPnPDIDL_Res_ProtocolInfo, r.second);
    }
    return data;
}

// Builds an entry whose album-art field is a flat list of strings, URI and profile in turn: two
// pictures need four strings. The caller frees the result.
zoPackedData_t* EntryWithAlbumArt(const std::vector<std::string>& aPairs)
{
    zoPackedData_t* entry = zoPackedData_New();
    zoPackedData_AddNewEntry(entry);
    zoArray_t* art = zoStringArray_New();
    for (const std::string& s : aPairs)
        zoStringArray_Append(art, s.c_str());
    zoPackedData_AddArray(entry, 0, kUPnPDIDL_Entry_AlbumArt, art, zoStringArray_FlattenerFunc);
    // The array can go at once, since AddArray has stored it in the entry through the flattener
    // function.
    zoArray_Delete(art);
    return entry;
}

unsigned long Address(const char* aDotted)
{
    return inet_addr(aDotted);
}

const unsigned long kLocal = inet_addr("192.168.1.10");
// Passed where the caller has no local address. It is the same value inet_addr returns for text it
// cannot parse.
const unsigned long kNoAddress = 0xFFFFFFFFul;

// Lets unique_ptr release a list through the library's own delete function, also when a failed
// ASSERT leaves the test early.
struct ListDeleter {
    void operator()(zoDLNAProtocolInfoList_t* aList) const { zoDLNAProtocolInfoList_Delete(aList); }
};
using List = std::unique_ptr<zoDLNAProtocolInfoList_t, ListDeleter>;

} // namespace

TEST(CDSEntryInfo, FieldsAndExtraInformation)
{
    // A record without data answers with empty text, 0 or false.
    CDSEntryInfo empty;
    EXPECT_EQ(empty.GetInfoAsCString(0), "");
    EXPECT_EQ(empty.GetInfoAsULong(8), 0ul);
    EXPECT_EQ(empty.GetExtraInfoCount(), 0);
    EXPECT_FALSE(empty.IsContainer());

    // Exactly the twenty fixed fields: no extra information; 23 fields: one.
    zoPackedData_t* data = zoPackedData_New();
    zoPackedData_AddNewEntry(data);
    for (uint16_t f = 0; f < 20; ++f)
        SetText(data, 0, f, "x");
    // Fields 6 and 8 were filled with text by the loop; these calls replace them with numbers.
    SetU32(data, 0, 6, 0);
    SetU32(data, 0, 8, 12);
    CDSEntryInfo entry(data);
    EXPECT_EQ(entry.GetExtraInfoCount(), 0);
    EXPECT_FALSE(entry.IsContainer()); // a 32-bit 0 is no container
    EXPECT_EQ(entry.GetChildCount(), 12ul);
    SetText(data, 0, 20, "upnp:icon");
    SetText(data, 0, 21, "http://h/i.png");
    SetText(data, 0, 22, "dangling");
    // entry was built before fields 20 to 22 were added and sees them, so it works on data itself
    // and not on a copy. Of 23 fields, 20 are fixed and 3 are left: one full pair, while the name
    // in field 22 has no value and is not counted.
    EXPECT_EQ(entry.GetExtraInfoCount(), 1);
    zoCString name, value;
    entry.GetExtraInfo(0, name, value);
    EXPECT_EQ(name, "upnp:icon");
    EXPECT_EQ(value, "http://h/i.png");
    // An index past the last pair, or a negative one, gives an empty text.
    EXPECT_EQ(entry.GetExtraInfoData(1), "");
    EXPECT_EQ(entry.GetExtraInfoName(-1), "");

    // Entries that lack fixed fields keep their extra pairs (builder-made).
    zoPackedData_t* sparse = zoPackedData_New();
    zoPackedData_AddNewEntry(sparse);
    SetText(sparse, 0, 0, "t");
    SetText(sparse, 0, 20, "a");
    SetText(sparse, 0, 21, "1");
    SetText(sparse, 0, 22, "b");
    SetText(sparse, 0, 23, "2");
    CDSEntryInfo few(sparse);
    EXPECT_EQ(few.GetExtraInfoCount(), 2);
    EXPECT_EQ(few.GetExtraInfoName(1), "b");
    EXPECT_EQ(few.GetExtraInfoData(1), "2");

    std::unique_ptr<CDSEntryInfo> clone(few.Clone());
    // The clone has packed data of its own, with the same content and the same memory use.
    EXPECT_NE(clone->GetPackedData(), few.GetPackedData());
    EXPECT_EQ(clone->GetInfoAsCString(0), "t");
    EXPECT_EQ(clone->GetMemoryUsage(), few.GetMemoryUsage());

    zoPackedData_t* box = zoPackedData_New();
    zoPackedData_AddNewEntry(box);
    // The container mark is written here as a 16-bit 1, in contrast to the 32-bit 0 used above for
    // an item that is no container.
    uint16_t one = 1;
    zoPackedData_SetData(box, 0, 6, &one, sizeof one);
    EXPECT_TRUE(CDSEntryInfo(box).IsContainer());
}

TEST(CDSResourceInfo, ProtocolInfoFieldsAndExtras)
{
    zoPackedData_t* data = Resources({{"http://h/a.mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01"},
                                      {"http://h/b", "http-get:*:*:*"},
                                      {"http://h/a.srt", "http-get:*:text/srt:zolt.com_SUB"},
                                      {"http://h/c", nullptr}});
    // Extra pairs of a resource start at field 14, not at 20 as in an entry: 14 and 15 are the
    // first name and value, 16 and 17 the second.
    SetText(data, 1, 14, "subtitleType");
    SetText(data, 1, 15, "none");
    SetText(data, 2, 14, "subtitleType");
    SetText(data, 2, 15, "srt");
    SetText(data, 2, 16, "subtitleLabel");
    SetText(data, 2, 17, "English");
    CDSResourceInfo info(data, nullptr);
    EXPECT_EQ(info.GetResourceCount(), 4ul);
    EXPECT_EQ(info.GetMimeTypeForResourceIndex(0), "audio/mpeg");
    // A "*" as MIME type reads as empty, the same answer as for an index out of range.
    EXPECT_EQ(info.GetMimeTypeForResourceIndex(1), "");
    EXPECT_EQ(info.GetMimeTypeForResourceIndex(9), "");
    EXPECT_EQ(info.GetProtocolInfoForResourceIndex(0), "DLNA.ORG_PN=MP3;DLNA.ORG_OP=01");
    EXPECT_EQ(info.GetProtocolInfoForResourceIndex(3), "");
    EXPECT_EQ(info.GetProtocolInfoForResourceIndex(4), "");
    EXPECT_EQ(info.GetResourceIndexOfURI("http://h/b"), 1);
    // URIs are compared with regard to case, so "B" does not find "b".
    EXPECT_EQ(info.GetResourceIndexOfURI("http://h/B"), -1);

    // A resource whose fields are 0, 1, 14, 15 has one extra information.
    EXPECT_EQ(info.GetExtraInfoCount(1), 1);
    zoCString name, value;
    info.GetExtraInfo(1, 0, name, value);
    EXPECT_EQ(name, "subtitleType");
    EXPECT_EQ(value, "none");
    // name and value still hold the first pair here. An index out of range must clear both, so
    // that a caller does not take the old texts for a result.
    info.GetExtraInfo(1, 1, name, value);
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "");
    info.GetExtraInfo(2, 1, name, value);
    EXPECT_EQ(name, "subtitleLabel");
    EXPECT_EQ(value, "English");
    EXPECT_EQ(info.GetExtraInfoDataByName(2, "subtitleLabel"), "English");
    EXPECT_EQ(info.GetExtraInfoDataByName(2, "absent"), "");

    // Subtitles.
    EXPECT_FALSE(info.IsSubtitle(0));
    EXPECT_TRUE(info.IsSubtitle(2));
    // Resource 1 has a subtitleType too, but its value is "none"; just resource 2 counts.
    EXPECT_EQ(info.GetSubtitleCount(), 1);
    // Turns the running number of a subtitle into a resource index. The subtitle getters below
    // take that index, here 2, and not the running number 0.
    EXPECT_EQ(info.GetResourceIndexForSubtitle(0), 2);
    EXPECT_EQ(info.GetResourceIndexForSubtitle(1), -1);
    EXPECT_EQ(info.GetSubtitleURI(2), "http://h/a.srt");
    EXPECT_EQ(info.GetSubtitleType(2), "srt");
    EXPECT_EQ(info.GetSubtitleLabel(2), "English");

    // Sizes of 4 GiB and more.
    uint64_t big = 5000000000ull;
    // Written as 8 bytes after info was built, and visible through it, since info reads the same
    // data.
    zoPackedData_SetData(data, 0, kUPnPDIDL_Res_Size, &big, sizeof big);
    EXPECT_EQ(info.GetInfoAsUInt64(0, kUPnPDIDL_Res_Size), big);
}

TEST(CDSResourceInfo, AlbumArtListCloneAndFlatForm)
{
    zoPackedData_t* entry = EntryWithAlbumArt({"http://h/a.jpg", "JPEG_TN"});
    CDSResourceInfo info(Resources({{"http://h/x", "http-get:*:audio/mpeg:*"}}), entry);
    ASSERT_NE(info.GetAlbumArtList(), nullptr);
    EXPECT_EQ(zoArray_GetCount(info.GetAlbumArtList()), 2u);
    std::unique_ptr<CDSResourceInfo> clone(info.Clone());
    EXPECT_EQ(clone->GetResourceCount(), 1ul);
    // The clone carries its own album-art list, with the profile at index 1 after the URI at index
    // 0.
    EXPECT_STREQ(static_cast<const char*>(zoArray_At(clone->GetAlbumArtList(), 1)), "JPEG_TN");
    // Freed while info and clone are still in scope, so neither may need the entry data again, not
    // even in its destructor.
    zoPackedData_Free(entry);

    // A record without album-art list clones into one with an empty list.
    CDSResourceInfo bare;
    EXPECT_EQ(bare.GetAlbumArtList(), nullptr);
    std::unique_ptr<CDSResourceInfo> bareClone(bare.Clone());
    ASSERT_NE(bareClone->GetAlbumArtList(), nullptr);
    EXPECT_EQ(zoArray_GetCount(bareClone->GetAlbumArtList()), 0u);

    // From flat bytes; bytes that are no flat record give no resource.
    zoPackedData_t* data = Resources({{"http://h/1", nullptr}, {"http://h/2", nullptr}});
    // TakeData moves the flat bytes out of the container, which is why the container still has to
    // be freed on its own afterwards.
    CDSResourceInfo flat(zoPackedData_TakeData(data), nullptr);
    zoPackedData_Free(data);
    EXPECT_EQ(flat.GetResourceCount(), 2ul);
    // Allocated with zoMalloc and not released by the test, like other flat bytes handed to this
    // constructor.
    char* junk = static_cast<char*>(zoMalloc(8));
    memset(junk, 'x', 8);
    CDSResourceInfo broken(junk, nullptr);
    EXPECT_EQ(broken.GetResourceCount(), 0ul);
}

TEST(CDSResourceInfoDeathTest, MissingResourceDataIsABrokenInvariant)
{
    // The casts choose between the two constructors, as a bare nullptr would fit both. The pattern
    // ends in a different number for each, which shows that the expected one stopped the process.
    EXPECT_DEATH(CDSResourceInfo((zoPackedData_t*)nullptr, nullptr), "aResourceInfoData != NULL.*CDSResourceInfo:57");
    EXPECT_DEATH(CDSResourceInfo((char*)nullptr, nullptr), "aResourceInfoData != NULL.*CDSResourceInfo:44");
}

TEST(CDSResourceInfo, ReduceSize)
{
    // ReduceSize changes the record in place, so each part of the test starts from a new one.
    // Resource 1 has no URI on purpose.
    auto make = [] {
        return new CDSResourceInfo(Resources({{"http://h/0", "http-get:*:audio/mpeg:*"},
                                              {nullptr, "http-get:*:audio/mpeg:*"},
                                              {"http://h/2", "http-get:*:audio/mpeg:*"},
                                              {"http://h/3", "http-get:*:audio/mpeg:*"}}),
                                   nullptr);
    };
    std::unique_ptr<CDSResourceInfo> info(make());
    EXPECT_FALSE(info->ReduceSize((unsigned)info->GetMemoryUsage() + 1, "http://h/2"));
    // A budget equal to the present use is already met: the result is false and nothing is
    // removed.
    EXPECT_FALSE(info->ReduceSize((unsigned)info->GetMemoryUsage(), "http://h/2"));
    EXPECT_EQ(info->GetResourceCount(), 4ul);

    // Budget 1: only the resource to keep, else only the first.
    EXPECT_TRUE(info->ReduceSize(1, "http://h/2"));
    ASSERT_EQ(info->GetResourceCount(), 1ul);
    EXPECT_EQ(info->GetInfoAsCString(0, 0), "http://h/2");
    info.reset(make());
    // With no resource of that URI to keep, the first one takes its place, so the record does not
    // end up empty.
    EXPECT_TRUE(info->ReduceSize(1, "http://nowhere"));
    ASSERT_EQ(info->GetResourceCount(), 1ul);
    EXPECT_EQ(info->GetInfoAsCString(0, 0), "http://h/0");

    // A budget between: the kept one first, then the others until the budget
    // is reached (the one that crosses it stays).
    info.reset(make());
    unsigned full = (unsigned)info->GetMemoryUsage();
    // Resources are moved as well as dropped: the one to keep goes to index 0 and the others
    // follow in their old order, so indexes found before the call are no longer valid.
    EXPECT_TRUE(info->ReduceSize(full / 2, "http://h/3"));
    EXPECT_LT(info->GetResourceCount(), 4ul);
    // The budget is no upper limit. The resource that crosses it stays, so the record can remain
    // somewhat larger than asked.
    EXPECT_GE(info->GetMemoryUsage(), full / 2);
    EXPECT_EQ(info->GetInfoAsCString(0, 0), "http://h/3");
    EXPECT_EQ(info->GetInfoAsCString(1, 0), "http://h/0");
    EXPECT_EQ(info->GetInfoAsCString(2, 0), ""); // no URI counts as differing
}

TEST(CDSResourceInfoBest, ScoringTable)
{
    const char* mp3 = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
    const char* plain = "http-get:*:audio/mpeg:*";
    // One call of the chooser: the resources offered, what the sink and the caller ask for, and
    // the index and pass expected. An expected index of -1 means that no resource is chosen.
    struct Case {
        const char* mName;
        std::vector<std::pair<const char*, const char*>> mResources;
        // protocolInfo texts separated by commas.
        const char* mSink;
        // Schemes separated by semicolons, preferred first. It decides between equal scores; with
        // an empty text, http goes before rtsp.
        const char* mSchemes;
        unsigned long mLocal;
        bool mThumbnails;
        int mFlags;
        int mExpected;
        // Whether the answer comes from the first pass. It does not tell success: two rows expect
        // -1 with true, and the row without resources expects -1 with false.
        bool mFirstPass;
    };
    const Case cases[] = {
        {"profile beats none",
         {{"http://10.0.0.5/a", mp3}, {"http://10.0.0.5/b", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         8,
         0,
         true},
        {"profile beats none, reversed",
         {{"http://10.0.0.5/b", plain}, {"http://10.0.0.5/a", mp3}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         8,
         1,
         true},
        {"equal scores: scheme order",
         {{"rtsp://10.0.0.5/a", "rtsp-rtp-udp:*:audio/mpeg:*"}, {"http://10.0.0.5/b", plain}},
         "rtsp-rtp-udp:*:audio/mpeg:*,http-get:*:audio/mpeg:*",
         "rtsp;http",
         kNoAddress,
         false,
         8,
         0,
         true},
        {"equal scores: http first",
         {{"rtsp://10.0.0.5/a", "rtsp-rtp-udp:*:audio/mpeg:*"}, {"http://10.0.0.5/b", plain}},
         "rtsp-rtp-udp:*:audio/mpeg:*,http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         8,
         1,
         true},
        {"same /24 beats same /16",
         {{"http://192.168.2.20/a", plain}, {"http://192.168.1.20/b", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kLocal,
         false,
         8,
         1,
         true},
        {"/16 beats another network",
         {{"http://10.0.0.1/a", plain}, {"http://192.168.2.20/b", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kLocal,
         false,
         8,
         1,
         true},
        {"numeric host beats a name",
         {{"http://server/a", plain}, {"http://10.0.0.1/b", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kLocal,
         false,
         8,
         1,
         true},
        {"flag 16: a name gets 32",
         {{"http://10.0.0.1/b", plain}, {"http://server/a", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kLocal,
         false,
         8 | 16,
         1,
         true},
        {"no match: second pass",
         {{"http://10.0.0.1/a.ogg", "http-get:*:audio/ogg:*"},
          {"http://10.0.0.1/b.flac", "http-get:*:audio/flac:DLNA.ORG_PN=FLAC"}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         8,
         0,
         false},
        {"second pass: a sink MIME type earns a point",
         {{"http://10.0.0.1/a.ogg", "http-get:*:audio/ogg:*"}, {"rtsp://10.0.0.1/b", "rtsp-rtp-udp:*:audio/mpeg:*"}},
         "http-get:*:audio/mpeg:*,rtsp-rtp-udp:*:video/x:*",
         "",
         kNoAddress,
         false,
         8,
         1,
         false},
        {"no match, thumbnails allowed: none",
         {{"http://10.0.0.1/a.ogg", "http-get:*:audio/ogg:*"}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         true,
         8,
         -1,
         true},
        {"thumbnails are no candidates",
         {{"http://10.0.0.1/t.jpg", "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN"},
          {"http://10.0.0.1/p.jpg", "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG"}},
         "http-get:*:image/jpeg:*",
         "",
         kNoAddress,
         false,
         8,
         1,
         true},
        {"flags 1: the first candidate",
         {{"http://10.0.0.1/a.ogg", "http-get:*:audio/ogg:*"},
          {"http://10.0.0.1/b.ogg", "http-get:*:audio/ogg:*"},
          {"http://10.0.0.1/c.mp3", plain},
          {"http://10.0.0.1/d.mp3", mp3}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         1,
         2,
         true},
        {"a name with no flags scores 0",
         {{"http://server/a", plain}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         0,
         -1,
         true},
        {"no protocolInfo: guessed from the URI",
         {{"http://server/a.mp3", nullptr}, {nullptr, nullptr}},
         "",
         "",
         kNoAddress,
         false,
         8 | 16,
         0,
         true},
        {"no resources", {}, "http-get:*:audio/mpeg:*", "", kNoAddress, false, 8, -1, false},
        {"profile and conversion points",
         {{"http://10.0.0.1/a", "http-get:*:audio/mpeg:DLNA.ORG_CI=1"},
          {"http://10.0.0.1/b", "http-get:*:audio/mpeg:DLNA.ORG_CI=1"}},
         "http-get:*:audio/mpeg:*",
         "",
         kNoAddress,
         false,
         8 | 4,
         0,
         true},
    };
    for (const Case& c : cases) {
        zoPackedData_t* resources = Resources(c.mResources);
        // Starts as the opposite of the expected value, so the check fails if the function does
        // not write it.
        bool firstPass = !c.mFirstPass;
        int best = CDSResourceInfo::GetBestResourceIndexFromStr(c.mSink, resources, &firstPass, c.mSchemes, c.mLocal,
                                                                c.mThumbnails, c.mFlags);
        EXPECT_EQ(best, c.mExpected) << c.mName;
        EXPECT_EQ(firstPass, c.mFirstPass) << c.mName;
        // The static form only reads the packed data; it stays with the caller, who frees it.
        zoPackedData_Free(resources);
    }
}

TEST(CDSResourceInfoBest, SinkListForms)
{
    CDSResourceInfo info(Resources({{"http://192.168.1.20/a.wav", "http-get:*:audio/x-wav:*"},
                                    {"http://192.168.1.20/b.mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"}}),
                         nullptr);
    // Both MIME types are accepted, so the DLNA profile of resource 1 decides, although resource 0
    // comes first.
    List sink(zoDLNAProtocolInfoList_New("http-get:*:audio/mpeg:*,http-get:*:audio/x-wav:*"));
    EXPECT_EQ(info.GetBestResourceIndex(sink.get(), "", kLocal, 8), 1);
    bool firstPass = false;
    // The static form has to agree with the member above on the same data, and also reports the
    // pass.
    EXPECT_EQ(CDSResourceInfo::GetBestResourceIndex(sink.get(), info.GetPackedData(), &firstPass, "", kLocal, 8), 1);
    EXPECT_TRUE(firstPass);
    // No sink list: the first pass takes every non-thumbnail resource.
    firstPass = false;
    EXPECT_EQ(CDSResourceInfo::GetBestResourceIndex(nullptr, info.GetPackedData(), &firstPass, "", kLocal, 8), 1);
    EXPECT_TRUE(firstPass);
    // Now the sink takes WAV only, so the better profile of resource 1 no longer helps it.
    EXPECT_EQ(info.GetBestResourceIndexFromStr("http-get:*:audio/x-wav:*", "", kLocal, false, 8), 0);
    // The supported protocols of the sink pass over other transports.
    CDSResourceInfo rtsp(Resources({{"rtsp://192.168.1.20/a", "rtsp-rtp-udp:*:audio/mpeg:*"}}), nullptr);
    // The MIME type audio/mpeg is known to the sink, but its list names http-get only. An
    // unsupported transport is not picked as a fallback either. This is why the second-pass row in
    // the table above gives its sink an rtsp-rtp-udp entry.
    EXPECT_EQ(rtsp.GetBestResourceIndex(sink.get(), "", kLocal, 8), -1);
}

TEST(CDSResourceInfoBest, ThumbnailsAndAlbumArt)
{
    const char* tn = "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN";
    const char* png = "http-get:*:image/png:DLNA.ORG_PN=PNG_TN";
    const char* sm = "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM";
    {
        CDSResourceInfo info(
            Resources(
                {{"http://10.0.0.1/sm.jpg", sm}, {"http://10.0.0.1/tn.jpg", tn}, {"http://10.0.0.1/tn.png", png}}),
            nullptr);
        // Resources are matched by exact profile: JPEG_SM at index 0 does not stand in for
        // JPEG_TN, and JPEG_MED finds nothing although other JPEG profiles are present.
        EXPECT_EQ(info.GetResourceIndexForThumbnail("JPEG_TN", kNoAddress), 1);
        EXPECT_EQ(info.GetResourceIndexForThumbnail("PNG_TN", kNoAddress), 2);
        EXPECT_EQ(info.GetResourceIndexForThumbnail("JPEG_MED", kNoAddress), -1);
        // The flag chooses the family: true gives the JPEG thumbnail, false the PNG one.
        EXPECT_EQ(info.GetThumbnailURI(true), "http://10.0.0.1/tn.jpg");
        EXPECT_EQ(info.GetThumbnailURI(false), "http://10.0.0.1/tn.png");
        // Filled beforehand so that the checks prove the call overwrites it, with the profile
        // found or with an empty text.
        zoCString profile = "stale";
        // The wanted list is in order of preference: PNG_TN comes first and wins, although the
        // JPEG_TN resource has the lower index.
        EXPECT_EQ(info.GetThumbnailURI("PNG_TN,JPEG_TN", &profile, kNoAddress), "http://10.0.0.1/tn.png");
        EXPECT_EQ(profile, "PNG_TN");
        // No album art: the empty text and an empty profile.
        EXPECT_EQ(info.GetAlbumArtURI(&profile), "");
        EXPECT_EQ(profile, "");
    }

    // Wanted JPEG_TN, album art JPEG_SM and a JPEG_TN resource: the resource.
    zoPackedData_t* entry = EntryWithAlbumArt({"http://10.0.0.1/art.jpg", "JPEG_SM"});
    {
        CDSResourceInfo info(
            Resources({{"http://10.0.0.1/song.mp3", "http-get:*:audio/mpeg:*"}, {"http://10.0.0.1/tn.jpg", tn}}),
            entry);
        zoCString profile;
        // An exact match among the resources beats album art that shares just the family, here
        // JPEG_SM for JPEG_TN.
        EXPECT_EQ(info.GetThumbnailURI("JPEG_TN", &profile, kNoAddress), "http://10.0.0.1/tn.jpg");
        EXPECT_EQ(profile, "JPEG_TN");
    }
    {
        // Without it, the album art of the same family.
        CDSResourceInfo info(Resources({{"http://10.0.0.1/song.mp3", "http-get:*:audio/mpeg:*"}}), entry);
        zoCString profile;
        EXPECT_EQ(info.GetThumbnailURI("JPEG_TN", &profile, kNoAddress), "http://10.0.0.1/art.jpg");
        // The profile reported is that of the picture found, not the one asked for, so a caller
        // can notice the replacement.
        EXPECT_EQ(profile, "JPEG_SM");
        // Another family: nothing.
        EXPECT_EQ(info.GetThumbnailURI("PNG_TN", &profile, kNoAddress), "");
        EXPECT_EQ(profile, "");
    }
    // Shared by the two blocks above, so it is freed only after both records are gone.
    zoPackedData_Free(entry);

    // An album-art URI of a wanted profile is preferred to a thumbnail resource.
    entry = EntryWithAlbumArt({"http://10.0.0.1/art.jpg", "JPEG_TN"});
    {
        CDSResourceInfo info(Resources({{"http://10.0.0.1/tn.jpg", tn}}), entry);
        EXPECT_EQ(info.GetThumbnailURI(true), "http://10.0.0.1/art.jpg");
    }
    zoPackedData_Free(entry);

    // Album-art scoring: exact profile, then family, earlier wanted profiles
    // first; address points break ties.
    entry = EntryWithAlbumArt({"http://server/a.jpg", "JPEG_LRG", "http://10.0.0.1/b.png", "PNG_TN",
                               "http://192.168.1.30/c.jpg", "JPEG_TN", "http://192.168.2.30/d.jpg", "JPEG_TN"});
    {
        CDSResourceInfo info(Resources({}), entry);
        zoCString profile;
        EXPECT_EQ(info.GetAlbumArtURI("JPEG_TN,PNG_TN", &profile, kLocal), "http://192.168.1.30/c.jpg");
        EXPECT_EQ(profile, "JPEG_TN");
        // With the order turned round, b.png wins from a foreign network, so the rank of the
        // profile counts for more than the address.
        EXPECT_EQ(info.GetAlbumArtURI("PNG_TN,JPEG_TN", &profile, kLocal), "http://10.0.0.1/b.png");
        // No picture is JPEG_MED, so the three JPEG ones match by family and the address picks
        // c.jpg again.
        EXPECT_EQ(info.GetAlbumArtURI("JPEG_MED", &profile, kLocal), "http://192.168.1.30/c.jpg");
        // The argument is the place for the profile; null is allowed when the caller does not want
        // it.
        EXPECT_EQ(info.GetAlbumArtURI(nullptr), "http://192.168.1.30/c.jpg");
    }
    zoPackedData_Free(entry);

    // A pair that scores nothing gives the empty text.
    entry = EntryWithAlbumArt({"http://server/a.jpg", "JPEG_LRG"});
    {
        CDSResourceInfo info(Resources({}), entry);
        zoCString profile = "stale";
        // JPEG_LRG is neither PNG_TN nor of its family, and a host name without a local address
        // earns nothing. A list that is not empty can therefore still give no URI.
        EXPECT_EQ(info.GetAlbumArtURI("PNG_TN", &profile, kNoAddress), "");
        EXPECT_EQ(profile, "");
    }
    zoPackedData_Free(entry);
    (void)Address;
}
