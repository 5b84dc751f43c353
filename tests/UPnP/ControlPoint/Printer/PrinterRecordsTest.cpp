/*
 * Checks the records that describe a printer and its jobs: ranges, comma lists, the media table,
 * job states and device IDs. Ranges and lists are parts of the capabilities record, whose lookups
 * combine the media table with the default of the size or type list. Job states and device IDs are
 * parsed from text and written back, so the tests compare both the fields and the resulting text.
 * Clones are read after their source has changed, which shows that the two share no data where it
 * matters.
 */
#include "UPnP/ControlPoint/Printer/Printer.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// ---- Range variable

struct StepCase {
    int32_t minimum;
    int32_t maximum;
    long step;
    bool taken;
};

TEST(UPnPRangeVariableTest, StepIsTakenOnlyWhenPositiveAndInsideTheRange)
{
    // A step is taken when it is positive and minimum + step does not pass the maximum. In 1 to 3,
    // step 2 reaches 3 and is taken, while step 3 reaches 4 and is refused. The last row reaches
    // -1 from the lowest 32-bit value, well inside its range.
    const StepCase cases[] = {
        {1, 3, 0, false},
        {1, 3, -2, false},
        {1, 3, 3, false},
        {1, 3, 2, true},
        {0, 2147483647, 1, true},
        // minimum + step wraps in 32 bits; compared in 64 bits it is refused.
        {2147483000, 2147483647, 1000, false},
        {-2147483647 - 1, 2147483647, 2147483647, true},
    };
    for (const StepCase& c : cases) {
        UPnPRangeVariable range(c.minimum, c.maximum);
        range.SetStep(c.step);
        EXPECT_EQ(range.mHasStep, c.taken) << c.minimum << " " << c.maximum << " " << c.step;
        // A refused step leaves the value at its initial 0, so the flag and the number have to
        // agree.
        EXPECT_EQ(range.mStep, c.taken ? (int32_t)c.step : 0);
    }
}

TEST(UPnPRangeVariableTest, RefusedStepKeepsAnEarlierOne)
{
    UPnPRangeVariable range(1, 3);
    range.SetStep(2);
    // 1 + 5 is 6 and passes the maximum of 3. The refusal must not clear the step of 2 set before
    // it.
    range.SetStep(5);
    EXPECT_EQ(range.mStep, 2);
}

TEST(UPnPRangeVariableTest, CloneCopiesOnlyWhatIsSet)
{
    // Without a step or default the clone must keep both flags down, rather than turn unset values
    // into set ones.
    UPnPRangeVariable bare(5, 9);
    std::unique_ptr<UPnPRangeVariable> bareClone(bare.Clone());
    EXPECT_EQ(bareClone->mMinimum, 5);
    EXPECT_EQ(bareClone->mMaximum, 9);
    EXPECT_FALSE(bareClone->mHasStep);
    EXPECT_FALSE(bareClone->mHasDefault);

    UPnPRangeVariable full(1, 99);
    full.SetStep(2);
    full.SetDefault(200); // not checked against the range
    // The clone has to carry 200 as it stands, although it lies outside 1 to 99.
    std::unique_ptr<UPnPRangeVariable> fullClone(full.Clone());
    EXPECT_TRUE(fullClone->mHasStep);
    EXPECT_EQ(fullClone->mStep, 2);
    EXPECT_TRUE(fullClone->mHasDefault);
    EXPECT_EQ(fullClone->mDefaultValue, 200);
}

TEST(UPnPRangeVariableTest, FallbackCopiesRange)
{
    // With no range found, Get builds a new one from the other arguments, here with minimum,
    // maximum, step and default in that order. The caller owns it, hence the unique_ptr.
    std::unique_ptr<UPnPRangeVariable> copies(UPnPPrinterCapabilities::Get(nullptr, 0, 2147483647, 1, 1));
    EXPECT_EQ(copies->mMinimum, 0);
    EXPECT_EQ(copies->mMaximum, 2147483647);
    EXPECT_TRUE(copies->mHasStep);
    EXPECT_EQ(copies->mStep, 1);
    EXPECT_TRUE(copies->mHasDefault);
    EXPECT_EQ(copies->mDefaultValue, 1);

    UPnPRangeVariable found(1, 5);
    // With a range found, Get returns that same object and ignores the fallback numbers. The
    // result must not be deleted here: it is the local variable. A caller therefore has to know
    // which of the two cases it got.
    EXPECT_EQ(UPnPPrinterCapabilities::Get(&found, 0, 1, 1, 1), &found);
}

// ---- List variable

TEST(UPnPListVariableTest, DefaultRules)
{
    // A null default means there is none, so not even the empty text counts as the default.
    // GetDefaultValue still answers with empty text, which is why HasDefault has to be asked to
    // tell the cases apart.
    UPnPListVariable none("a,b", nullptr);
    EXPECT_FALSE(none.HasDefault());
    EXPECT_FALSE(none.IsDefaultValue(""));
    EXPECT_EQ(none.GetDefaultValue(), "");

    // The clone always has a default: the source's text, empty here.
    std::unique_ptr<UPnPListVariable> clone(none.Clone());
    EXPECT_TRUE(clone->IsDefaultValue(""));
    EXPECT_EQ(clone->GetList().GetCount(), 2u);

    // An empty but non-null default is a real default, unlike the null one above.
    UPnPListVariable empty("a", "");
    EXPECT_TRUE(empty.HasDefault());
    EXPECT_TRUE(empty.IsDefaultValue(""));

    UPnPListVariable withDefault("a,b", "b");
    EXPECT_TRUE(withDefault.IsDefaultValue("b"));
    // The comparison is case sensitive, and null matches nothing even when a default exists.
    EXPECT_FALSE(withDefault.IsDefaultValue("B"));
    EXPECT_FALSE(withDefault.IsDefaultValue(nullptr));
}

TEST(UPnPListVariableTest, EscapedCommaSurvivesCloneAndRemoveKeepsOrder)
{
    // The list text is x\,y,none,z: the backslash keeps the first comma inside its entry, giving
    // three entries instead of four. Reading an entry returns it without the backslash.
    UPnPListVariable list("x\\,y,none,z", nullptr);
    ASSERT_EQ(list.GetList().GetCount(), 3u);
    EXPECT_EQ(list.GetList().Get(0), "x,y");
    // A clone that lost the escape would split the first entry into x and y.
    std::unique_ptr<UPnPListVariable> clone(list.Clone());
    EXPECT_EQ(clone->GetList().Get(0), "x,y");

    list.RemoveValue("none");
    // Removing a value that is not in the list changes nothing.
    list.RemoveValue("absent");
    ASSERT_EQ(list.GetList().GetCount(), 2u);
    EXPECT_EQ(list.GetList().Get(0), "x,y");
    EXPECT_EQ(list.GetList().Get(1), "z");
    // The clone is independent.
    EXPECT_EQ(clone->GetList().GetCount(), 3u);
}

TEST(UPnPListVariableTest, FallbackList)
{
    // Empty fallback text makes a list with no entries, not a list with one empty entry.
    std::unique_ptr<UPnPListVariable> empty(UPnPPrinterCapabilities::Get(nullptr, ""));
    EXPECT_EQ(empty->GetList().GetCount(), 0u);
    EXPECT_FALSE(empty->HasDefault());
    std::unique_ptr<UPnPListVariable> portrait(UPnPPrinterCapabilities::Get(nullptr, "portrait"));
    ASSERT_EQ(portrait->GetList().GetCount(), 1u);
    EXPECT_EQ(portrait->GetList().Get(0), "portrait");
    EXPECT_FALSE(portrait->HasDefault());
}

// ---- Capabilities and the media table

class CapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A4 comes first in this list but letter is added first to the table below, so the order
        // of a lookup's answer shows which of the two it follows. The sizes have a default and the
        // types have none, which the device-setting test relies on.
        mCaps.mMediaSizes = new UPnPListVariable("iso_a4_210x297mm,na_letter_8.5x11in", "na_letter_8.5x11in");
        mCaps.mMediaTypes = new UPnPListVariable("stationery,photographic", nullptr);
        mCaps.mMediaTable = UPnPPrinterMediaTable_New();
        Add("na_letter_8.5x11in", "stationery", "1,2,3,4", false);
        Add("na_letter_8.5x11in", "photographic", "0,0,0,0", true);
        Add("iso_a4_210x297mm", "stationery", "5,5,5,5", false);
    }
    // Files one size and type pair. The new info record is handed to the table and is not freed
    // here.
    void Add(const char* aSize, const char* aType, const char* aMargins, bool aBleed)
    {
        UPnPPrinterMediaInfo* info = new UPnPPrinterMediaInfo();
        info->mMargins = aMargins;
        info->mFullBleedSupported = aBleed;
        UPnPPrinterMediaTable_Add(mCaps.mMediaTable, aSize, aType, info);
    }
    UPnPPrinterCapabilities mCaps;
};

TEST_F(CapabilitiesTest, DefaultRecord)
{
    // A fresh record separate from the fixture's: its pointers for copies and table are null, and
    // the lookups must cope with the missing table.
    UPnPPrinterCapabilities caps;
    EXPECT_EQ(caps.mCopies, nullptr);
    EXPECT_EQ(caps.mMediaTable, nullptr);
    EXPECT_FALSE(caps.mColorSupported);
    EXPECT_TRUE(caps.mURIHost.IsEmpty());
    EXPECT_EQ(caps.mIPv4Address, 0xFFFFFFFFu);
    // Both outputs start with marked values, so a failed lookup that wrote to them would show up.
    zoCString margins("kept");
    bool bleed = true;
    EXPECT_FALSE(caps.GetMarginsAndFullBleedSupport("a", "b", margins, &bleed));
    EXPECT_EQ(margins, "kept");
    EXPECT_TRUE(bleed);
    EXPECT_EQ(caps.GetMediaSizeListForMediaType("b").GetCount(), 0u);
    EXPECT_EQ(caps.GetMediaTypeListForMediaSize("a").GetCount(), 0u);
}

TEST_F(CapabilitiesTest, MarginsLookup)
{
    // The two lookups differ in margins and in full bleed, so the second one proves that bleed is
    // also written when it turns false.
    zoCString margins;
    bool bleed = false;
    EXPECT_TRUE(mCaps.GetMarginsAndFullBleedSupport("na_letter_8.5x11in", "photographic", margins, &bleed));
    EXPECT_EQ(margins, "0,0,0,0");
    EXPECT_TRUE(bleed);
    EXPECT_TRUE(mCaps.GetMarginsAndFullBleedSupport("iso_a4_210x297mm", "stationery", margins, &bleed));
    EXPECT_EQ(margins, "5,5,5,5");
    EXPECT_FALSE(bleed);

    // Margins are looked up by the pair. The first miss has a known size without that type, the
    // second a known type under an unknown size; neither may disturb the margins passed in.
    margins = "kept";
    EXPECT_FALSE(mCaps.GetMarginsAndFullBleedSupport("iso_a4_210x297mm", "photographic", margins, &bleed));
    EXPECT_FALSE(mCaps.GetMarginsAndFullBleedSupport("unknown", "stationery", margins, &bleed));
    // The device-setting rule is the callers' job.
    EXPECT_FALSE(mCaps.GetMarginsAndFullBleedSupport("device-setting", "stationery", margins, &bleed));
    EXPECT_EQ(margins, "kept");
}

TEST_F(CapabilitiesTest, ListsFollowInsertionOrderAndListEachSizeOnce)
{
    zoCSVStringList sizes = mCaps.GetMediaSizeListForMediaType("stationery");
    ASSERT_EQ(sizes.GetCount(), 2u);
    EXPECT_EQ(sizes.Get(0), "na_letter_8.5x11in");
    EXPECT_EQ(sizes.Get(1), "iso_a4_210x297mm");
    // The size list comes back with a backslash as its escape and the type list with a blank. The
    // two lookups are not interchangeable for code that goes on to use the list's escape.
    EXPECT_EQ(sizes.GetEscape(), '\\');

    zoCSVStringList photo = mCaps.GetMediaSizeListForMediaType("photographic");
    ASSERT_EQ(photo.GetCount(), 1u);
    EXPECT_EQ(photo.Get(0), "na_letter_8.5x11in");

    zoCSVStringList types = mCaps.GetMediaTypeListForMediaSize("na_letter_8.5x11in");
    ASSERT_EQ(types.GetCount(), 2u);
    EXPECT_EQ(types.Get(0), "stationery");
    EXPECT_EQ(types.Get(1), "photographic");
    EXPECT_EQ(types.GetEscape(), ' ');
    EXPECT_EQ(mCaps.GetMediaTypeListForMediaSize("unknown").GetCount(), 0u);
}

TEST_F(CapabilitiesTest, DeviceSettingUsesTheListDefault)
{
    // The word is replaced by the default size, na_letter_8.5x11in, before the table is searched,
    // which gives that size's two types.
    zoCSVStringList types = mCaps.GetMediaTypeListForMediaSize("device-setting");
    ASSERT_EQ(types.GetCount(), 2u);
    EXPECT_EQ(types.Get(0), "stationery");
    // No media-type default: the empty text is wanted, and no type is empty.
    EXPECT_EQ(mCaps.GetMediaSizeListForMediaType("device-setting").GetCount(), 0u);
    // Case matters.
    EXPECT_EQ(mCaps.GetMediaTypeListForMediaSize("Device-Setting").GetCount(), 0u);

    // The old list is deleted before the raw pointer is overwritten, or it would leak. The new
    // list has no default, so the same lookup finds nothing although the table has not changed.
    delete mCaps.mMediaSizes;
    mCaps.mMediaSizes = new UPnPListVariable("iso_a4_210x297mm", nullptr);
    EXPECT_EQ(mCaps.GetMediaTypeListForMediaSize("device-setting").GetCount(), 0u);
}

TEST_F(CapabilitiesTest, CloneIsDeepAndIndependent)
{
    // Many members are filled beyond those of the fixture, so the clone has scalars, lists, a
    // range, device IDs and a table to copy.
    mCaps.mURIHost = "192.168.1.20";
    mCaps.mIPv4Address = 0x0A000001u;
    mCaps.mColorSupported = true;
    mCaps.mCharRepSupported = new UPnPListVariable("", nullptr);
    // With a null range Get returns a new object, so the record receives one of its own and not a
    // shared fallback.
    mCaps.mCopies = UPnPPrinterCapabilities::Get(nullptr, 0, 2147483647, 1, 1);
    mCaps.mCriticalAttributes = new UPnPListVariable("none", nullptr);
    mCaps.mDeviceIDs = new UPnPPrinterDeviceIDs("MFG:Maker;MDL:P1");
    mCaps.mDocumentFormats = new UPnPListVariable("application/xhtml-print", nullptr);
    mCaps.mDocumentUTF16Supported = new UPnPListVariable("none", nullptr);
    mCaps.mNumberUp = new UPnPListVariable("1,2", nullptr);
    mCaps.mOrientations = new UPnPListVariable("portrait", nullptr);
    mCaps.mPrintQualities = new UPnPListVariable("normal", nullptr);
    mCaps.mSides = new UPnPListVariable("one-sided", nullptr);
    mCaps.mXHTMLImageFormats = new UPnPListVariable("image/jpeg", nullptr);

    std::unique_ptr<UPnPPrinterCapabilities> copy(mCaps.Clone());
    EXPECT_EQ(copy->mURIHost, "192.168.1.20");
    EXPECT_EQ(copy->mIPv4Address, 0x0A000001u);
    EXPECT_TRUE(copy->mColorSupported);
    EXPECT_EQ(copy->mCopies->mMaximum, 2147483647);
    EXPECT_EQ(copy->mDeviceIDs->GetEntryValue("MDL"), "P1");
    EXPECT_EQ(copy->mNumberUp->GetList().GetCount(), 2u);
    // Different outer tables alone would not prove a deep copy; the edits below test the levels
    // underneath.
    EXPECT_NE(copy->mMediaTable, mCaps.mMediaTable);

    // Changing the source's table leaves the copy's pair records alone.
    zoCustomHashTable_t* types = UPnPPrinterMediaTable_GetTypes(mCaps.mMediaTable, "na_letter_8.5x11in");
    static_cast<UPnPPrinterMediaInfo*>(zoCustomHashTable_Get(types, "stationery"))->mMargins = "9,9,9,9";
    zoCustomHashTable_Remove(mCaps.mMediaTable, "iso_a4_210x297mm");
    zoCString margins;
    // Starts as true so that the false expected below must have been written by the lookup.
    bool bleed = true;
    EXPECT_TRUE(copy->GetMarginsAndFullBleedSupport("na_letter_8.5x11in", "stationery", margins, &bleed));
    EXPECT_EQ(margins, "1,2,3,4");
    EXPECT_FALSE(bleed);
    EXPECT_TRUE(copy->GetMarginsAndFullBleedSupport("iso_a4_210x297mm", "stationery", margins, &bleed));
}

// ---- Job states

struct JobStateCase {
    const char* text;
    int32_t jobId;
    const char* name;
    const char* user;
    int32_t sheets;
    const char* completion;
    const char* sixth;
    // What GetString returns after parsing; it can be shorter than the input, or empty.
    const char* textForm;
};

TEST(UPnPPrinterJobStateTest, ParsesAndWritesBack)
{
    // A number that is not readable or does not fit in 32 bits, such as 99999999999, becomes 0,
    // while the other fields are still taken. A job ID of 0 gives an empty text form. Missing
    // fields stay empty or 0 but are written out, so "7,Only" becomes "7,Only,,0,". The sixth
    // entry is written only when it has text, and entries after it are dropped.
    const JobStateCase cases[] = {
        {"12,Report,anne,3,successful", 12, "Report", "anne", 3, "successful", "", "12,Report,anne,3,successful"},
        {"12,Report,anne,3,successful,extra", 12, "Report", "anne", 3, "successful", "extra",
         "12,Report,anne,3,successful,extra"},
        {"", 0, "", "", 0, "", "", ""},
        {"x,Report,anne,y,canceled", 0, "Report", "anne", 0, "canceled", "", ""},
        {"7,Only", 7, "Only", "", 0, "", "", "7,Only,,0,"},
        {"-4,a,b,2,c,d,e,f", -4, "a", "b", 2, "c", "d", "-4,a,b,2,c,d"},
        // A name with a comma and a backslash, escaped by the printer.
        {"5,a\\,b\\\\c,u,1,successful", 5, "a,b\\c", "u", 1, "successful", "", "5,a\\,b\\\\c,u,1,successful"},
        {"99999999999,n,u,1,s", 0, "n", "u", 1, "s", "", ""},
    };
    for (const JobStateCase& c : cases) {
        UPnPPrinterJobState state{zoCString(c.text)};
        EXPECT_EQ(state.mJobId, c.jobId) << c.text;
        EXPECT_EQ(state.mJobName, c.name) << c.text;
        EXPECT_EQ(state.mUserName, c.user) << c.text;
        EXPECT_EQ(state.mMediaSheetsCompleted, c.sheets) << c.text;
        EXPECT_EQ(state.mCompletionState, c.completion) << c.text;
        EXPECT_EQ(state.mSixthEntry, c.sixth) << c.text;
        EXPECT_EQ(state.GetString(), c.textForm) << c.text;
    }
}

TEST(UPnPPrinterJobStateTest, NameWithCommaParsesBackToTheSameFields)
{
    UPnPPrinterJobState state;
    state.mJobId = 31;
    // Commas and backslashes are escaped on writing, so this name goes out as Smith\, J.\\draft.
    // Without that, its comma would shift the user, the sheets and the completion word by one
    // field.
    state.mJobName = "Smith, J.\\draft";
    state.mUserName = "a,b";
    state.mMediaSheetsCompleted = 2;
    state.mCompletionState = "canceled";
    state.mSixthEntry = "why, then";
    UPnPPrinterJobState back(state.GetString());
    EXPECT_EQ(back.mJobId, 31);
    EXPECT_EQ(back.mJobName, "Smith, J.\\draft");
    EXPECT_EQ(back.mUserName, "a,b");
    EXPECT_EQ(back.mMediaSheetsCompleted, 2);
    EXPECT_TRUE(back.Canceled());
    EXPECT_FALSE(back.Successful());
    EXPECT_EQ(back.mSixthEntry, "why, then");
    // Writing the parsed state again must give the same text; escapes may not pile up from one
    // pass to the next.
    EXPECT_EQ(back.GetString(), state.GetString());
}

TEST(UPnPPrinterJobStateTest, CompletionWordsAreExact)
{
    EXPECT_TRUE(UPnPPrinterJobState(zoCString("1,a,b,0,successful")).Successful());
    // A capital letter or a trailing blank is enough to miss: the words are neither folded nor
    // trimmed.
    EXPECT_FALSE(UPnPPrinterJobState(zoCString("1,a,b,0,Successful")).Successful());
    EXPECT_FALSE(UPnPPrinterJobState(zoCString("1,a,b,0,canceled ")).Canceled());
    UPnPPrinterJobState copy;
    // The temporary is gone after this statement, so the assigned state needs text that outlives
    // it.
    copy = UPnPPrinterJobState(zoCString("8,n,u,4,canceled,z"));
    EXPECT_EQ(copy.GetString(), "8,n,u,4,canceled,z");
}

TEST(UPnPPrinterJobStateTest, HundredEntriesKeepSix)
{
    zoCString text("3,n,u,1,successful,six");
    // Six entries and 94 more make 100; those after the sixth must be ignored without harm to the
    // first six.
    for (int i = 0; i < 94; ++i)
        text += zoCString(",more");
    UPnPPrinterJobState state(text);
    EXPECT_EQ(state.mJobId, 3);
    EXPECT_EQ(state.GetString(), "3,n,u,1,successful,six");
}

// ---- Device IDs

TEST(UPnPPrinterDeviceIDsTest, EntriesKeysAndValues)
{
    // Entries are split at semicolons, so the comma in the last value stays part of it.
    zoCString text("MFG:Maker;MDL:P1;CMD:XHTML,JPEG");
    UPnPPrinterDeviceIDs ids(text);
    ASSERT_EQ(ids.GetEntryCount(), 3u);
    EXPECT_EQ(ids.GetEntryValue("MDL"), "P1");
    // Keys are case sensitive, and a key that is not found gives empty text instead of an error.
    EXPECT_EQ(ids.GetEntryValue("mdl"), "");
    EXPECT_EQ(ids.GetKeyAt(2), "CMD");
    EXPECT_EQ(ids.GetValueAt(2), "XHTML,JPEG");
    EXPECT_EQ(ids.GetString(), text);
    std::unique_ptr<UPnPPrinterDeviceIDs> clone(ids.Clone());
    EXPECT_EQ(clone->GetString(), text);
}

struct DeviceIDCase {
    const char* text;
    unsigned count;
    const char* textForm;
};

TEST(UPnPPrinterDeviceIDsTest, PiecesAndTextForm)
{
    // Empty pieces between semicolons are not counted and do not come back in the text form, so a
    // trailing semicolon is lost. Blanks are kept on both sides of the colon. A piece without a
    // colon is an entry of its own and is written back without one.
    const DeviceIDCase cases[] = {
        {"", 0, ""},
        {"MFG:Maker;MDL:P1;", 2, "MFG:Maker;MDL:P1"},
        {";;MFG:Maker;;", 1, "MFG:Maker"},
        {" MFG : Maker ", 1, " MFG : Maker "},
        {"NOCOLON;URL:http://h:80/x", 2, "NOCOLON;URL:http://h:80/x"},
    };
    for (const DeviceIDCase& c : cases) {
        UPnPPrinterDeviceIDs ids{zoCString(c.text)};
        EXPECT_EQ(ids.GetEntryCount(), c.count) << c.text;
        EXPECT_EQ(ids.GetString(), c.textForm) << c.text;
    }
    UPnPPrinterDeviceIDs ids{zoCString("NOCOLON;URL:http://h:80/x;URL:second")};
    EXPECT_EQ(ids.GetKeyAt(0), "NOCOLON");
    EXPECT_EQ(ids.GetValueAt(0), "");
    // A key without a value answers just like a missing key; only GetKeyAt shows that the entry
    // exists.
    EXPECT_EQ(ids.GetEntryValue("NOCOLON"), "");
    // Further colons belong to the value; the first match wins.
    EXPECT_EQ(ids.GetEntryValue("URL"), "http://h:80/x");
    // The key keeps its blanks, so a lookup by "MFG" would have to match " MFG " exactly.
    UPnPPrinterDeviceIDs blanks{zoCString(" MFG : Maker ")};
    EXPECT_EQ(blanks.GetKeyAt(0), " MFG ");
    EXPECT_EQ(blanks.GetValueAt(0), " Maker ");
}

TEST(UPnPPrinterDeviceIDsDeathTest, IndexPastTheCountAsserts)
{
    // One entry makes index 1 the first bad one. The pattern is matched against the text of the
    // failed assertion, so renaming the parameter or rewording the condition breaks this test, and
    // so does a build with assertions turned off.
    UPnPPrinterDeviceIDs ids{zoCString("MFG:Maker")};
    EXPECT_DEATH(ids.GetKeyAt(1), "anIndex < GetEntryCount\\(\\)");
    EXPECT_DEATH(ids.GetValueAt(5), "anIndex < GetEntryCount\\(\\)");
}

} // namespace
