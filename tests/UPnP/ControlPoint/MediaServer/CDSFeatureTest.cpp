// Feature objects of a ContentDirectory FeatureList: the factory and what
// each kind reads from its content.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/CDSFeature.h"

namespace {

// Groups the feature classes by how their content is read back, not one value per class: four
// classes share kObjectIDs.
enum Kind { kPlain, kObjectIDs, kFFQ, kForeign };

struct FeatureCase {
    const char* mLabel;
    const char* mName;
    const char* mXML;
    Kind mKind;
    // For FFQ a pair is level|object ID, for foreign metadata id|provider.
    std::vector<std::string> mValues;  // object IDs, or "a|b" pairs
    // The object ID list as written in the XML, escapes included; compared for kObjectIDs alone
    // and left empty in the other cases.
    const char* mObjectIDText;
};

// Turns what a feature has read into plain strings, so that one comparison serves all kinds. The
// casts are unchecked: aKind must be the feature's real kind, which the test asserts with KindOf
// before calling. A plain feature gives an empty list.
std::vector<std::string> Read(CDSFeature* aFeature, Kind aKind)
{
    std::vector<std::string> out;
    zoCString a, b;
    if (aKind == kObjectIDs) {
        CDSObjectIDsFeature* ids = static_cast<CDSObjectIDsFeature*>(aFeature);
        for (unsigned i = 0; i < ids->GetObjectIDList().GetCount(); ++i)
            out.push_back(ids->GetObjectIDList()[i].c_str());
    } else if (aKind == kFFQ) {
        CDSFFQFeature* ffq = static_cast<CDSFFQFeature*>(aFeature);
        // The count is not asked for; Fetch, like GetAt below, returns false at the first index
        // past the end, and that stops the loop.
        for (unsigned i = 0; ffq->Fetch(i, a, b); ++i)
            out.push_back(std::string(a.c_str()) + "|" + b.c_str());
    } else if (aKind == kForeign) {
        CDSForeignMetaDataFeature* foreign = static_cast<CDSForeignMetaDataFeature*>(aFeature);
        for (unsigned i = 0; foreign->GetAt(i, a, b); ++i)
            out.push_back(std::string(a.c_str()) + "|" + b.c_str());
    }
    return out;
}

// The tests build without RTTI: a feature's class is told by its vtable.
const void* VTableOf(const CDSFeature* aFeature)
{
    // Reads the first pointer-sized word of the object, which holds the vtable pointer in the
    // common C++ ABIs. The pointer must not be null and the class must have virtual functions.
    return *reinterpret_cast<const void* const*>(aFeature);
}

// Builds one object of each known class and compares vtables with them. A class that is not listed
// here counts as kPlain, so a new feature class has to be added before its cases can pass.
Kind KindOf(CDSFeature* aFeature)
{
    CDSEPGFeature epg("", 0);
    CDSTunerFeature tuner("", 0);
    CDSBookmarkFeature bookmark("", 0);
    CDSSRSContentFeature srs("", 0);
    CDSFFQFeature ffq("", 0);
    CDSForeignMetaDataFeature foreign("", 0);
    const void* table = VTableOf(aFeature);
    if (table == VTableOf(&epg) || table == VTableOf(&tuner) || table == VTableOf(&bookmark) ||
        table == VTableOf(&srs))
        return kObjectIDs;
    if (table == VTableOf(&ffq))
        return kFFQ;
    if (table == VTableOf(&foreign))
        return kForeign;
    return kPlain;
}

class CDSFeatureTableTest : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(CDSFeatureTableTest, ContentIsReadByTheKindTheNameSelects)
{
    const FeatureCase& c = GetParam();
    std::unique_ptr<CDSFeature> feature(CDSFeature::NewCDSFeature(c.mName, 2));
    // Has to stop the test when it fails, because Read and the cast further down rely on this
    // kind.
    ASSERT_EQ(c.mKind, KindOf(feature.get()));
    feature->SetXMLContent(c.mXML);
    EXPECT_EQ(std::string(c.mName), feature->GetName().c_str());
    EXPECT_EQ(2ul, feature->GetVersion());
    EXPECT_EQ(std::string(c.mXML), feature->GetXMLContent().c_str()) << "the content is always stored";
    EXPECT_EQ(c.mValues, Read(feature.get(), c.mKind));
    if (c.mKind == kObjectIDs) {
        EXPECT_EQ(std::string(c.mObjectIDText),
                  static_cast<CDSObjectIDsFeature*>(feature.get())->GetObjectIDs().c_str());
    }
}

// The name must match exactly: TUNERX gives a plain feature that only stores its text. In a,b\,c,d
// the escaped comma stays within an ID, giving three IDs, while GetObjectIDs returns the text with
// its backslash. Entries without a level, ID, provider or text that their kind needs are skipped.
// Content that is not well formed yields nothing at all, not even the complete first element of
// UnclosedFFQ.
INSTANTIATE_TEST_SUITE_P(
    Features, CDSFeatureTableTest,
    ::testing::Values(
        FeatureCase{"UnknownName", "TUNERX", "<objectIDs>1,2</objectIDs>", kPlain, {}, ""},
        FeatureCase{"EscapedComma", "EPG", "<objectIDs>a,b\\,c,d</objectIDs>", kObjectIDs, {"a", "b,c", "d"},
                    "a,b\\,c,d"},
        FeatureCase{"DoubleBackslash", "TUNER", "<objectIDs>x\\\\,y</objectIDs>", kObjectIDs, {"x\\", "y"},
                    "x\\\\,y"},
        FeatureCase{"SecondObjectIDsWins", "BOOKMARK", "<objectIDs>1,2</objectIDs><objectIDs>3</objectIDs>",
                    kObjectIDs, {"3"}, "3"},
        FeatureCase{"NestedObjectIDsNotRead", "DLNA.ORG_SRS_CONTENT", "<wrap><objectIDs>1,2</objectIDs></wrap>",
                    kObjectIDs, {}, ""},
        FeatureCase{"EmptyObjectIDs", "EPG", "<objectIDs></objectIDs>", kObjectIDs, {}, ""},
        FeatureCase{"FFQWithoutLevelSkipped", "FFQ",
                    "<objectID level=\"1\">A</objectID><objectID>B</objectID><objectID level=\"3\">C</objectID>",
                    kFFQ, {"1|A", "3|C"}, ""},
        FeatureCase{"FFQEmptyText", "FFQ", "<objectID level=\"1\"></objectID><objectID level=\"2\">Z</objectID>",
                    kFFQ, {"2|Z"}, ""},
        FeatureCase{"ForeignEmptyProviderSkipped", "FOREIGN_METADATA",
                    "<type id=\"a\" provider=\"\"/><type id=\"b\" provider=\"p\">text</type><type provider=\"q\"/>",
                    kForeign, {"b|p"}, ""},
        FeatureCase{"UnclosedObjectIDs", "EPG", "<objectIDs>1,2", kObjectIDs, {}, ""},
        FeatureCase{"UnclosedFFQ", "FFQ", "<objectID level=\"1\">A</objectID><objectID level=\"2\">B", kFFQ, {},
                    ""},
        FeatureCase{"EscapedAttributes", "FOREIGN_METADATA", "<type id=\"a&amp;b\" provider=\"&lt;p&gt;\"/>",
                    kForeign, {"a&b|<p>"}, ""}),
    [](const ::testing::TestParamInfo<FeatureCase>& anInfo) { return std::string(anInfo.param.mLabel); });

TEST(CDSFeatureTest, FetchPastTheEndLeavesTheOutputs)
{
    CDSFFQFeature ffq("FFQ", 1);
    // B has no level and is skipped, so the pairs are A at index 0 and C at 1, and index 2 is the
    // first one past the end.
    ffq.SetXMLContent("<objectID level=\"1\">A</objectID><objectID>B</objectID><objectID level=\"3\">C</objectID>");
    zoCString level("keep"), id("keep");
    EXPECT_FALSE(ffq.Fetch(2, level, id));
    EXPECT_EQ(std::string("keep"), level.c_str());
    EXPECT_EQ(std::string("keep"), id.c_str());
    CDSForeignMetaDataFeature foreign("FOREIGN_METADATA", 1);
    // No content was set here, so even index 0 is past the end.
    EXPECT_FALSE(foreign.GetAt(0, level, id));
    EXPECT_EQ(std::string("keep"), level.c_str());
}

TEST(CDSFeatureTest, LaterContentAddsPairsAndReplacesObjectIDsOnlyWhenItHasSome)
{
    CDSFFQFeature ffq("FFQ", 1);
    ffq.SetXMLContent("<objectID level=\"1\">A</objectID>");
    // FFQ pairs add up over several calls, so setting the same content twice would not leave the
    // list as it was.
    ffq.SetXMLContent("<objectID level=\"2\">B</objectID>");
    EXPECT_EQ(2u, ffq.GetCount());
    std::unique_ptr<CDSFeature> epg(CDSFeature::NewCDSFeature("EPG", 0));
    epg->SetXMLContent("<objectIDs>1</objectIDs>");
    // Content without an objectIDs element leaves the earlier list in place instead of clearing
    // it.
    epg->SetXMLContent("<other/>");
    EXPECT_EQ(std::string("1"), static_cast<CDSObjectIDsFeature*>(epg.get())->GetObjectIDs().c_str());
    epg->SetXMLContent("<objectIDs>1");  // not well formed: the list stays
    EXPECT_EQ(1u, static_cast<CDSObjectIDsFeature*>(epg.get())->GetObjectIDList().GetCount());
}

} // namespace
