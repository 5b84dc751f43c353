// The printer's push module: the XHTML-print profile by file name, and the
// release of a print document when its URI leaves the table.
#include "UPnP/ControlPoint/Printer/PrinterPushControllerModule.h"

#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoFileCacheManager.h"
#include "support/PrintRoad.h"
#include "support/PrinterHost.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <unistd.h>

namespace {

// Host and address name the same loopback machine in two forms, and each test here that publishes
// a path passes both to GetURI.
const zoCString kHost("127.0.0.1");
// The first octet sits in the lowest byte: 0x7f is 127 and the top byte 0x01 is the final 1 of
// 127.0.0.1.
const unsigned long kAddress = 0x0100007ful;

class PrinterPushTest : public ::testing::Test {
protected:
    // mHost is declared before mPush and so is built first, which this initializer needs. The push
    // module belongs to the host's printer module; the fixture only borrows the pointer.
    PrinterPushTest() : mHost(PrintRoadOptions()), mPush(mHost.Module()->GetPrinterPushControllerModule()) {}

    // The DLNA profile of a published URI ("" for none, "?" when unknown).
    std::string Profile(const zoCString& aURI)
    {
        // The lock is held over both the lookup and the read, because the index found by the first
        // is only useful while the table stays as it is. The profile is copied into a string
        // before the lock is released.
        mPush->LockTable();
        unsigned long index = 0;
        // Stays "?" when the URI is not in the table, so a test that expects "" for an entry
        // without a profile cannot pass on a lost entry.
        std::string profile = "?";
        if (mPush->GetInfoForURIPath(aURI, &index)) {
            const char* p = zoDLNAProtocolInfo_GetProfile(mPush->GetProtocolInfo(index));
            profile = p != nullptr ? p : "";
        }
        mPush->UnlockTable();
        return profile;
    }
    // Writes a print document into the module's cache; its full path.
    std::string CacheDocument(const std::string& aName)
    {
        zoFileCacheManager* cache = mHost.Module()->GetFileCache();
        std::unique_ptr<zoFile> file(cache->OpenCachedFile(zoCString(aName.c_str()), nullptr, 3));
        EXPECT_TRUE(file) << aName;
        if (!file)
            return "";
        // Seven bytes are the characters of <html/> without the closing zero.
        file->Write("<html/>", 7);
        // The file object is still alive here, since the call takes its pointer; it is deleted
        // only as the function returns.
        cache->SetCachedFileState(zoCString(aName.c_str()), file.get(), true);
        return cache->GetFullPath(zoCString(aName.c_str())).c_str();
    }

    PrinterHost mHost;
    UPnPPrinterPushControllerModule* mPush;
};

TEST_F(PrinterPushTest, ProfileTable)
{
    // The rows sit on the edges of the bands: 1 alone, 2 to 7, 8 to 99, then 100 and up. The last
    // number does not fit in a signed 32-bit value, so it would land in the wrong band if it were
    // handled as signed.
    const struct {
        uint32_t mNumber;
        const char* mProfile;
    } cases[] = {{0, nullptr},        {1, "XHTML_Baseline"}, {2, "XHTML_PT"},       {7, "XHTML_PT"},
                 {8, "XHTML_Complex"}, {27, "XHTML_Complex"}, {99, "XHTML_Complex"}, {100, "XHTML_ALL"},
                 {4000000000u, "XHTML_ALL"}};
    for (const auto& c : cases) {
        const char* profile = UPnPPrinterPushControllerModule::ProfileFor(c.mNumber);
        EXPECT_STREQ(c.mProfile == nullptr ? "(none)" : c.mProfile, profile == nullptr ? "(none)" : profile)
            << c.mNumber;
    }
}

TEST_F(PrinterPushTest, DocumentsAreServedWithTheProfileOfTheirName)
{
    ASSERT_TRUE(mHost.Ok()) << mHost.Error();
    ASSERT_NE(nullptr, mPush);
    const std::string uuid = "0d8e2f3c-1a2b-4c3d-8e9f-0123456789ab";
    // The part before the first underscore must be a whole number above 0 to give a profile. "27_"
    // falls in the 8 to 99 band, while "0_", "photos_" and "4x_" publish the document with no
    // profile.
    const struct {
        std::string mName;
        const char* mProfile;
    } cases[] = {{"1_" + uuid + ".xhtml", "XHTML_Baseline"}, {"4_" + uuid + ".xhtml", "XHTML_PT"},
                 {"27_" + uuid + ".xhtml", "XHTML_Complex"}, {"100_" + uuid + ".xhtml", "XHTML_ALL"},
                 {"0_" + uuid + ".xhtml", ""},               {"photos_" + uuid + ".xhtml", ""},
                 {"4x_" + uuid + ".xhtml", ""}};
    for (const auto& c : cases) {
        zoCString uri = mPush->GetURI(kHost, kAddress, zoCString(CacheDocument(c.mName).c_str()));
        ASSERT_FALSE(uri.IsEmpty()) << c.mName;
        EXPECT_EQ(c.mProfile, Profile(uri)) << c.mName;
    }
    // An image keeps the profile its parser gave.
    ScratchDir scratch;
    const std::string jpeg = PrintRoadRead(PrintRoadMedia("jpeg_640x480.jpg"));
    zoCString photo = mPush->GetURI(kHost, kAddress, zoCString(scratch.Write("photo.jpg", jpeg).c_str()));
    // A find result of 0 means the profile starts with JPEG_, not merely that it contains it.
    EXPECT_EQ(0u, Profile(photo).find("JPEG_")) << Profile(photo);
    // The leading 0 would mean no profile for a document; for an image the file name must not
    // touch it.
    zoCString zero = mPush->GetURI(kHost, kAddress, zoCString(scratch.Write("0_photo.jpg", jpeg).c_str()));
    EXPECT_EQ(Profile(photo), Profile(zero));
}

TEST_F(PrinterPushTest, AMissingPathGivesNoURI)
{
    ASSERT_TRUE(mHost.Ok()) << mHost.Error();
    EXPECT_TRUE(mPush->GetURI(kHost, kAddress, zoCString("/nonexistent/4_x.xhtml")).IsEmpty());
    // A failed publish must not use up a slot of the table.
    EXPECT_EQ(0u, mPush->GetURICount());
}

TEST_F(PrinterPushTest, AFullTableEvictsAnEntryAndItsFileLeavesTheCache)
{
    ASSERT_TRUE(mHost.Ok()) << mHost.Error();
    ASSERT_EQ(100u, mPush->GetMaxURIs());
    zoFileCacheManager* cache = mHost.Module()->GetFileCache();
    // An image of the same name as a document, outside the cache.
    ScratchDir elsewhere;
    // This path takes the first slot. The next document of the same name goes into the cache but
    // is not published, so name and path can be told apart later.
    const std::string twin = elsewhere.Write("4_twin.xhtml", "<html/>");
    ASSERT_FALSE(mPush->GetURI(kHost, kAddress, zoCString(twin.c_str())).IsEmpty());
    CacheDocument("4_twin.xhtml");
    std::set<std::string> documents;
    // 99 documents and the twin fill the 100 slots exactly, so the next new path has to push one
    // out.
    for (unsigned i = 1; i < 100; ++i) {
        const std::string name = "4_" + std::to_string(i) + ".xhtml";
        ASSERT_FALSE(mPush->GetURI(kHost, kAddress, zoCString(CacheDocument(name).c_str())).IsEmpty()) << name;
        documents.insert(name);
    }
    ASSERT_EQ(100u, mPush->GetURICount());
    // The twin and a document are in use: neither can be evicted.
    mPush->LockTable();
    std::string inUse;
    for (unsigned i = 0; i < 100; ++i) {
        // The cast selects the lookup by index. With false it only reads the path here; the call
        // with true is the one that puts the entry in use.
        std::string path = mPush->GetURI((unsigned long)i, false).c_str();
        if (path == twin || (inUse.empty() && path.find("/4_5.xhtml") != std::string::npos)) {
            mPush->GetURI((unsigned long)i, true);
            if (path != twin)
                inUse = path;
        }
    }
    mPush->UnlockTable();
    ASSERT_FALSE(inUse.empty());
    // Taken before the new document is written, so equality afterwards needs one arrival and one
    // departure.
    const unsigned before = cache->GetFileCount();
    ASSERT_FALSE(mPush->GetURI(kHost, kAddress, zoCString(CacheDocument("4_new.xhtml").c_str())).IsEmpty());
    EXPECT_EQ(before, cache->GetFileCount()) << "one document left as one came";
    EXPECT_TRUE(cache->Holds(zoCString("4_new.xhtml")));
    EXPECT_TRUE(cache->Holds(zoCString("4_5.xhtml")));
    EXPECT_TRUE(cache->Holds(zoCString("4_twin.xhtml")));
    unsigned gone = 0;
    for (const std::string& name : documents)
        if (!cache->Holds(zoCString(name.c_str()))) {
            ++gone;
            // The evicted document must be gone from the disk too, not just from the cache's own
            // records.
            EXPECT_NE(0, access((std::string(cache->GetDirectory().c_str()) + "/" + name).c_str(), F_OK));
        }
    EXPECT_EQ(1u, gone);
    EXPECT_EQ(0, access(twin.c_str(), F_OK));

    // Only a path of the cache releases a document of that name.
    mHost.Module()->FileRemoved(zoCString(twin.c_str()));
    EXPECT_TRUE(cache->Holds(zoCString("4_twin.xhtml")));
    mHost.Module()->FileRemoved(cache->GetFullPath(zoCString("4_twin.xhtml")));
    EXPECT_FALSE(cache->Holds(zoCString("4_twin.xhtml")));
    mHost.Module()->FileRemoved(zoCString(""));
}

} // namespace
