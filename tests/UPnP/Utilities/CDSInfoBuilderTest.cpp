/*
 * Fills entry and resource records through CDSInfoBuilder, by setter or from a zoMediaInfo, and
 * reads them back by field number. The builder keeps the records, so a later setter call shows up
 * in a record fetched earlier. An entry is handed out only once title, item ID and class name are
 * set, and resources only once one was added; both refusals are logged. The last test sends
 * builder records through the DIDL-Lite writer and parser and compares what comes back.
 */
#include "UPnP/Utilities/CDSInfoBuilder.h"

#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Compared whole below, so it has to equal the logged text character for character. The adjacent
// literals join into one string.
const char* kEntryMessage = "CDSInfoBuilder::GetCDSEntryInfo Unable to get CDSEntryInfo, some mandatory elements are "
                            "missing (ItemClassName or ItemID or Title)";
const char* kResourceMessage =
    "CDSInfoBuilder::GetCDSResourceInfo Unable to get GetCDSResourceInfo, no ressource added";

// Gives the number of bytes stored for a field, which is how the tests tell a 32-bit value (4)
// from a 64-bit one (8). If the lookup leaves the local untouched, the result is 0.
uint32_t Length(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag)
{
    uint32_t length = 0;
    zoPackedData_GetData(aData, anEntry, aTag, &length);
    return length;
}

} // namespace

TEST(CDSInfoBuilder, MandatoryFieldsAndDefaults)
{
    LogCapture log;
    CDSInfoBuilder builder;
    builder.SetTitle("Song");
    builder.SetItemID("42");
    EXPECT_EQ(builder.GetCDSEntryInfo(), nullptr);
    auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, kEntryMessage);
    EXPECT_EQ(records[0].level, kzoLog_Error);
    EXPECT_EQ(records[0].module, 5);
    EXPECT_EQ(records[0].file, "UPnP/Utilities/CDSInfoBuilder");
    EXPECT_EQ(records[0].line, 160);
    // The refused call above loses nothing: title and ID are still set, so the class name alone
    // completes the entry.
    builder.SetItemClassName("object.item.audioItem");
    CDSEntryInfo* entry = builder.GetCDSEntryInfo();
    ASSERT_NE(entry, nullptr);

    // The defaults read as "nothing special".
    EXPECT_EQ(entry->GetInfoAsCString(5), "-1");
    EXPECT_FALSE(entry->IsContainer());
    EXPECT_EQ(Length(entry->GetPackedData(), 0, 6), 4u);
    EXPECT_EQ(entry->GetInfoAsULong(7), 1ul);
    EXPECT_EQ(entry->GetChildCount(), 0ul);
    EXPECT_EQ(entry->GetInfoAsULong(12), 1ul);
    EXPECT_EQ(entry->GetInfoAsULong(13), 0ul);
    EXPECT_EQ(entry->GetInfoAsCString(14), "");
    EXPECT_EQ(entry->GetInfoAsCString(15), "");
    // Field 11 gets no default. Only the raw lookup can show this, because the typed getters
    // answer an absent field with an empty text or 0.
    EXPECT_EQ(zoPackedData_GetData(entry->GetPackedData(), 0, 11), nullptr);
    EXPECT_EQ(entry->GetExtraInfoCount(), 0);

    // Extra pairs on a builder entry, which lacks fixed fields, are counted.
    builder.SetStr(20, "upnp:icon");
    builder.SetStr(21, "http://h/i.png");
    // entry was fetched before the two SetStr calls and still sees them, so it reads the builder's
    // live record and not a snapshot. Field 20 holds the name and field 21 the value of pair 0.
    EXPECT_EQ(entry->GetExtraInfoCount(), 1);
    EXPECT_EQ(entry->GetExtraInfoData(0), "http://h/i.png");

    // Each mandatory field in turn.
    for (int missing = 0; missing < 3; ++missing) {
        // A fresh builder in each round lacks exactly one field: round 0 the class name, round 1
        // the item ID, round 2 the title.
        CDSInfoBuilder b;
        if (missing != 0)
            b.SetItemClassName("object.item");
        if (missing != 1)
            b.SetItemID("1");
        if (missing != 2)
            b.SetTitle("t");
        EXPECT_EQ(b.GetCDSEntryInfo(), nullptr) << missing;
    }

    // The refusals in the loop were logged too; if they stayed, Records()[0] would be one of them
    // and not the resource message.
    log.Clear();
    EXPECT_EQ(builder.GetCDSResourceInfo(), nullptr);
    EXPECT_TRUE(log.Has(kResourceMessage));
    EXPECT_EQ(log.Records()[0].line, 171);
    builder.AddCDSResourceInfo()->SetURI("http://h/song.mp3");
    ASSERT_NE(builder.GetCDSResourceInfo(), nullptr);
    EXPECT_EQ(builder.GetCDSResourceInfo()->GetInfoAsCString(0, 0), "http://h/song.mp3");
}

TEST(CDSInfoBuilder, FieldSettersAndAlbumArt)
{
    CDSInfoBuilder builder;
    builder.SetTitle("T");
    builder.SetCreator("C");
    builder.SetDate("2024-05-17T20:30:00");
    builder.SetGenre("G");
    builder.SetAlbum("A");
    builder.SetItemID("9");
    builder.SetItemClassName("object.item.imageItem");
    builder.SetUInt(8, 3);
    builder.AddAlbumArtURI("http://h/a.jpg", "JPEG_TN");
    builder.AddAlbumArtURI("http://h/b.png", "PNG_TN");
    CDSEntryInfo* entry = builder.GetCDSEntryInfo();
    ASSERT_NE(entry, nullptr);
    // The position in this array is the field number, from 0 for the title to 4 for the album.
    const char* expected[] = {"T", "C", "2024-05-17T20:30:00", "G", "A"};
    for (unsigned short f = 0; f < 5; ++f)
        EXPECT_EQ(entry->GetInfoAsCString(f), expected[f]);
    EXPECT_EQ(entry->GetInfoAsCString(9), "9");
    EXPECT_EQ(entry->GetInfoAsCString(10), "object.item.imageItem");
    EXPECT_EQ(entry->GetChildCount(), 3ul);

    // Both pointers are used again after the second add and after the records are fetched, so
    // adding a resource must leave the earlier builders where they are.
    CDSResourceInfoBuilder* r0 = builder.AddCDSResourceInfo();
    CDSResourceInfoBuilder* r1 = builder.AddCDSResourceInfo();
    EXPECT_EQ(r0->GetIndex(), 0u);
    EXPECT_EQ(r1->GetIndex(), 1u);
    r1->SetURI("http://h/tn.jpg");
    CDSResourceInfo* resources = builder.GetCDSResourceInfo();
    // Album art is stored in the entry, so the resource record needs the entry's data before its
    // list can be read. Two AddAlbumArtURI calls give four strings, URI and profile in turn, which
    // makes index 2 the second URI.
    resources->InitUsingPackedData(entry->GetPackedData());
    ASSERT_EQ(zoArray_GetCount(resources->GetAlbumArtList()), 4u);
    EXPECT_STREQ(static_cast<const char*>(zoArray_At(resources->GetAlbumArtList(), 2)), "http://h/b.png");
    for (unsigned long i = 0; i < 2; ++i) {
        EXPECT_EQ(resources->GetInfoAsULong(i, 7), 0ul);
        EXPECT_EQ(resources->GetInfoAsCString(i, 8), "");
        EXPECT_EQ(resources->GetInfoAsCString(i, 9), "");
        EXPECT_EQ(resources->GetInfoAsULong(i, 10), 0ul);
        // A getter result of 0 does not tell a stored 0 from an absent field, so the raw pointer
        // shows that the default was really written.
        EXPECT_NE(zoPackedData_GetData(resources->GetPackedData(), (uint32_t)i, 10), nullptr);
    }
    // A thumbnail choice works on builder-made records.
    r1->SetProtocolInfo("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN");
    // The album art a.jpg and resource 1 (tn.jpg) now both carry JPEG_TN; the album art wins.
    EXPECT_EQ(resources->GetThumbnailURI(true), "http://h/a.jpg");

    // Sizes: 1000 in 4 bytes, 5 GB in 8, a negative size is 0.
    r0->SetSize(1000);
    EXPECT_EQ(resources->GetInfoAsULong(0, 6), 1000ul);
    EXPECT_EQ(Length(resources->GetPackedData(), 0, 6), 4u);
    r0->SetSize(5000000000ll);
    EXPECT_EQ(resources->GetInfoAsUInt64(0, 6), 5000000000ull);
    EXPECT_EQ(Length(resources->GetPackedData(), 0, 6), 8u);
    // Read in 32 bits, a size that does not fit is the largest, never cut.
    for (long long size : {5000000000ll, 6000000000ll, 0x100000000ll, 0x1FFFFFFFFll}) {
        // Keeping just the low 32 bits would turn 5000000000 into 705032704 and 0x100000000 into
        // 0, both plausible but wrong sizes.
        r0->SetSize(size);
        EXPECT_EQ(resources->GetInfoAsULong(0, 6), 0xFFFFFFFFul) << size;
    }
    // The largest size that still fits in 4 bytes. In a 32-bit read it looks the same as a capped
    // larger size; the 64-bit read tells them apart.
    r0->SetSize(0xFFFFFFFFll);
    EXPECT_EQ(Length(resources->GetPackedData(), 0, 6), 4u);
    EXPECT_EQ(resources->GetInfoAsUInt64(0, 6), 0xFFFFFFFFull);
    r0->SetSize(-5);
    EXPECT_EQ(resources->GetInfoAsUInt64(0, 6), 0ull);

    // The records survive the builder only as clones.
    std::unique_ptr<CDSEntryInfo> keptEntry(entry->Clone());
    std::unique_ptr<CDSResourceInfo> keptResources(resources->Clone());
    EXPECT_EQ(keptEntry->GetInfoAsCString(0), "T");
    EXPECT_EQ(keptResources->GetResourceCount(), 2ul);
}

TEST(CDSInfoBuilder, EntryAutoSet)
{
    CDSInfoBuilder builder;
    EXPECT_FALSE(builder.AutoSet(nullptr, "1"));
    zoMediaInfo info;
    EXPECT_FALSE(builder.AutoSet(&info, ""));

    info.SetTitle("Song");
    info.SetCreator("Band");
    info.SetGenre("Rock");
    info.SetAlbum("Live");
    info.SetDateTime(zoDateTime(2024, 5, 17, 20, 30, 0, true));
    // Given without its root: AutoSet puts "object." in front, as field 10 shows below.
    info.Set("cn", "item.audioItem.musicTrack");
    ASSERT_TRUE(builder.AutoSet(&info, "file-7"));
    CDSEntryInfo* entry = builder.GetCDSEntryInfo();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetInfoAsCString(0), "Song");
    EXPECT_EQ(entry->GetInfoAsCString(1), "Band");
    EXPECT_EQ(entry->GetInfoAsCString(2), "2024-05-17T20:30:00");
    EXPECT_EQ(entry->GetInfoAsCString(3), "Rock");
    EXPECT_EQ(entry->GetInfoAsCString(4), "Live");
    EXPECT_EQ(entry->GetInfoAsCString(9), "file-7");
    EXPECT_EQ(entry->GetInfoAsCString(10), "object.item.audioItem.musicTrack");

    // An empty class is written too, so the entry is refused.
    CDSInfoBuilder other;
    zoMediaInfo bare;
    bare.SetTitle("x");
    // AutoSet reports success although bare has no class, so true does not promise a complete
    // entry; GetCDSEntryInfo decides that.
    ASSERT_TRUE(other.AutoSet(&bare, "2"));
    LogCapture log;
    EXPECT_EQ(other.GetCDSEntryInfo(), nullptr);
    EXPECT_EQ(log.Count("mandatory elements are missing"), 1u);
}

TEST(CDSInfoBuilder, ResourceAutoSet)
{
    // One media description with the texts expected from it. A width or height of 0 leaves that
    // key out of the media info, and the expected resolution is then empty.
    struct Case {
        const char* mName;
        const char* mMime; // null: no "mt"
        const char* mDLNA; // null: no "dl"
        uint32_t mWidth;
        uint32_t mHeight;
        const char* mProtocolInfo;
        const char* mResolution;
    };
    // The image rows mark the thumbnail limit: a 160x120 JPEG is changed from JPEG_SM to JPEG_TN,
    // while 161x120, one pixel wider, keeps JPEG_SM. With a dimension missing the given profile
    // stays, and a 128x96 video keeps its profile although it is small. The flags part is appended
    // in each row, and a missing MIME type becomes "*".
    const Case cases[] = {
        {"JPEG 160x120", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 160, 120,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN;DLNA.ORG_FLAGS=00300000000000000000000000000000", "160x120"},
        {"JPEG 161x120", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 161, 120,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM;DLNA.ORG_FLAGS=00300000000000000000000000000000", "161x120"},
        {"PNG 100x100", "image/png", "*", 100, 100,
         "http-get:*:image/png:DLNA.ORG_PN=PNG_TN;DLNA.ORG_FLAGS=00300000000000000000000000000000", "100x100"},
        {"JPEG without dimensions", "image/jpeg", "DLNA.ORG_PN=JPEG_LRG", 0, 0,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=00300000000000000000000000000000", ""},
        {"JPEG 0x120", "image/jpeg", "DLNA.ORG_PN=JPEG_SM", 0, 120,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM;DLNA.ORG_FLAGS=00300000000000000000000000000000", ""},
        {"audio keeps its profile", "audio/mpeg", "DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", 0, 0,
         "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=00300000000000000000000000000000", ""},
        {"small video keeps its profile", "video/mp4", "DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520", 128, 96,
         "http-get:*:video/mp4:DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_FLAGS=00300000000000000000000000000000",
         "128x96"},
        {"no MIME type", nullptr, nullptr, 0, 0, "http-get:*:*:DLNA.ORG_FLAGS=00300000000000000000000000000000", ""},
    };
    for (const Case& c : cases) {
        CDSInfoBuilder builder;
        CDSResourceInfoBuilder* r = builder.AddCDSResourceInfo();
        EXPECT_FALSE(r->AutoSet(nullptr));
        zoMediaInfo info;
        if (c.mMime != nullptr)
            info.Set("mt", c.mMime);
        if (c.mDLNA != nullptr)
            info.Set("dl", c.mDLNA);
        if (c.mWidth != 0)
            info.Set("wi", c.mWidth);
        if (c.mHeight != 0)
            info.Set("he", c.mHeight);
        info.Set("du", 225u);
        info.Set("br", 128000u);
        info.Set("cd", 24u);
        // The value needs more than 32 bits. The cast gives Set exactly a uint64_t, which on some
        // platforms is a different type from unsigned long long.
        info.Set("fs", (uint64_t)6000000000ull);
        info.Set("ac", 2u);
        ASSERT_TRUE(r->AutoSet(&info)) << c.mName;
        CDSResourceInfo* res = builder.GetCDSResourceInfo();
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->GetInfoAsCString(0, 1), c.mProtocolInfo) << c.mName;
        EXPECT_EQ(res->GetInfoAsCString(0, 2), c.mResolution) << c.mName;
        EXPECT_EQ(res->GetInfoAsULong(0, 3), 225ul);
        EXPECT_EQ(res->GetInfoAsULong(0, 4), 128000ul);
        EXPECT_EQ(res->GetInfoAsULong(0, 5), 24ul);
        EXPECT_EQ(res->GetInfoAsUInt64(0, 6), 6000000000ull);
        EXPECT_EQ(res->GetInfoAsULong(0, 11), 2ul);
        EXPECT_EQ(zoPackedData_GetData(res->GetPackedData(), 0, 0), nullptr); // the URI is the caller's
    }
}

// Builder records written as DIDL-Lite and read back.
TEST(CDSInfoBuilder, RecordsGoThroughTheDIDLWriter)
{
    CDSInfoBuilder builder;
    builder.SetTitle("Holiday & more");
    builder.SetItemID("p1");
    builder.SetItemClassName("object.item.imageItem.photo");
    builder.AddAlbumArtURI("http://h/a.jpg", "JPEG_TN");
    CDSResourceInfoBuilder* r = builder.AddCDSResourceInfo();
    r->SetURI("http://192.168.1.10:9000/p1.jpg");
    r->SetProtocolInfo("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG");
    r->SetSize(5000000000ll);
    std::string text;
    {
        char* didl = UPnPDIDL_Get(builder.GetCDSEntryInfo()->GetPackedData(),
                                  builder.GetCDSResourceInfo()->GetPackedData(), 1, 1,
                                  "http://192.168.1.10:9000/p1.jpg");
        // The writer's buffer is the caller's to release with zoFree, so the text is copied out
        // first.
        text = didl;
        zoFree(didl);
    }
    char* entryFlat = nullptr;
    char* resourceFlat = nullptr;
    int kind = 0;
    // 0 means success. The test has to stop on failure, because both buffers start as null and are
    // used right below.
    ASSERT_EQ(UPnPDIDL_ParseElements(text.c_str(), &entryFlat, &resourceFlat, &kind), 0) << text;
    CDSEntryInfo entry(zoPackedData_NewData(entryFlat));
    // entry has to exist first, since the album art is taken from its packed data.
    CDSResourceInfo resources(resourceFlat, entry.GetPackedData());
    EXPECT_EQ(entry.GetInfoAsCString(0), "Holiday & more");
    EXPECT_EQ(entry.GetInfoAsCString(5), "-1");
    EXPECT_EQ(resources.GetInfoAsUInt64(0, 6), 5000000000ull);
    EXPECT_NE(text.find("size=\"5000000000\""), std::string::npos);
    zoCString profile;
    EXPECT_EQ(resources.GetAlbumArtURI(&profile), "http://h/a.jpg");
    EXPECT_EQ(profile, "JPEG_TN");
    // The only resource is JPEG_LRG, so the wanted JPEG_TN can come just from the album art.
    EXPECT_EQ(resources.GetThumbnailURI(zoCString("JPEG_TN"), &profile, 0xFFFFFFFFul), "http://h/a.jpg");
}
