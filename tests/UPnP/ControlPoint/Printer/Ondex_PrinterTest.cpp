// Reading the print service's description and GetMediaList answers.
#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A service record holding hand-made state variables.
class ScpdService {
public:
    // Zeroing leaves mStateVariables null, so a service without a Range or List call has an empty
    // variable list. The last check of CopiesRange looks up a name in such a service.
    ScpdService() { memset(&mService, 0, sizeof mService); }
    // Walks mVariables, not the mNext chain, so each variable is released once. Texts and the
    // value array come from strdup and calloc and go to free, which accepts the nulls left by
    // absent fields; the variable itself comes from new and goes to delete.
    ~ScpdService()
    {
        for (UPnPStateVariable* v : mVariables) {
            for (uint32_t i = 0; i < v->mAllowedValueCount; ++i)
                free(v->mAllowedValues[i]);
            free(v->mAllowedValues);
            free(v->mName);
            free(v->mDefaultValue);
            free(v->mMinimum);
            free(v->mMaximum);
            free(v->mStep);
            delete v;
        }
    }
    // Null stays null because strdup needs a real string. This is how a row of RangeCase leaves a
    // minimum, a step or a default out of the record.
    static char* Dup(const char* aText) { return aText != nullptr ? strdup(aText) : nullptr; }
    void Range(const char* aName, const char* aMin, const char* aMax, const char* aStep, const char* aDefault)
    {
        UPnPStateVariable* v = Add(aName);
        v->mMinimum = Dup(aMin);
        v->mMaximum = Dup(aMax);
        v->mStep = Dup(aStep);
        v->mDefaultValue = Dup(aDefault);
    }
    // Values in the record's order (the engine keeps them reversed).
    void List(const char* aName, const std::vector<std::string>& aValues, const char* aDefault)
    {
        UPnPStateVariable* v = Add(aName);
        v->mDefaultValue = Dup(aDefault);
        v->mAllowedValueCount = (uint32_t)aValues.size();
        // One slot more than there are values, which calloc leaves null. Three values give {v0,
        // v1, v2, null} while mAllowedValueCount stays 3, and an empty list still asks for one
        // pointer.
        v->mAllowedValues = static_cast<char**>(calloc(aValues.size() + 1, sizeof(char*)));
        for (size_t i = 0; i < aValues.size(); ++i)
            v->mAllowedValues[i] = strdup(aValues[i].c_str());
    }
    // The pointer leads into this object, so the ScpdService has to outlive its use.
    UPnPService* Get() { return &mService; }

private:
    // Puts the new variable at the head of the chain, so the newest comes first: after MediaType
    // and then Sides, mStateVariables is Sides and its mNext is MediaType. Fields the caller does
    // not fill stay null or 0, which the destructor relies on.
    UPnPStateVariable* Add(const char* aName)
    {
        UPnPStateVariable* v = new UPnPStateVariable();
        memset(v, 0, sizeof *v);
        v->mName = strdup(aName);
        v->mService = &mService;
        v->mNext = mService.mStateVariables;
        mService.mStateVariables = v;
        mVariables.push_back(v);
        return v;
    }
    UPnPService mService;
    std::vector<UPnPStateVariable*> mVariables;
};

// One description and its expected result. A null text means the element is absent; hasStep is
// compared only in rows where made is true.
struct RangeCase {
    const char* min;
    const char* max;
    const char* step;
    const char* def;
    bool made;
    bool hasStep;
};

// A maximum below the minimum, a missing minimum, or a step or default that is no number refuses
// the whole range. A step wider than the range only drops the step: 1..3 spans 2, less than 3, and
// 2147483647 - 2147483000 = 647, less than 1000.
TEST(OndexPrinterModels, CopiesRange)
{
    const RangeCase cases[] = {
        {"1", "99", "1", nullptr, true, true},
        {"5", "1", nullptr, nullptr, false, false},
        {"1", "99", nullptr, "x", false, false},
        {"1", "99", "y", nullptr, false, false},
        {nullptr, "99", nullptr, nullptr, false, false},
        {"1", "3", "3", "2", true, false},
        {"2147483000", "2147483647", "1000", nullptr, true, false},
    };
    for (const RangeCase& c : cases) {
        ScpdService service;
        service.Range("Copies", c.min, c.max, c.step, c.def);
        std::unique_ptr<UPnPRangeVariable> range(Ondex_Printer_NewRangeStateVariable(service.Get(), "Copies"));
        // The "-" stands in for null because a std::string cannot be built from a null pointer.
        // The second row is traced as "5..1".
        SCOPED_TRACE(std::string(c.min ? c.min : "-") + ".." + (c.max ? c.max : "-"));
        ASSERT_EQ(range != nullptr, c.made);
        if (range) {
            EXPECT_EQ(range->mHasStep, c.hasStep);
        }
    }
    ScpdService service;
    // An undescribed variable gives null here, not a default range.
    EXPECT_EQ(nullptr, Ondex_Printer_NewRangeStateVariable(service.Get(), "Copies"));
}

TEST(OndexPrinterModels, ListWithEscapedCommasAndDefault)
{
    ScpdService service;
    service.List("MediaType", {"stationery", "a,b", "none"}, "stationery");
    service.List("Sides", {"one-sided"}, nullptr);
    std::unique_ptr<UPnPListVariable> types(Ondex_Printer_NewListStateVariable(service.Get(), "MediaType"));
    ASSERT_NE(nullptr, types);
    // Three and not four: the comma in "a,b" must stay part of its value, although
    // UPnPListVariable is elsewhere built from comma-separated text.
    ASSERT_EQ(types->GetList().GetCount(), 3u);
    EXPECT_EQ(types->GetList().Get(0), "stationery");
    EXPECT_EQ(types->GetList().Get(1), "a,b");
    EXPECT_TRUE(types->IsDefaultValue("stationery"));
    std::unique_ptr<UPnPListVariable> sides(Ondex_Printer_NewListStateVariable(service.Get(), "Sides"));
    ASSERT_NE(nullptr, sides);
    // A missing default does not refuse the list, unlike a variable that was not added at all,
    // such as NumberUp below.
    EXPECT_FALSE(sides->HasDefault());
    EXPECT_EQ(nullptr, Ondex_Printer_NewListStateVariable(service.Get(), "NumberUp"));
}

// Joined with commas these values make 58,889 characters (48,890 of text and 9,999 commas).
// Checking both the count and the last value shows that nothing is cut off at the end.
TEST(OndexPrinterModels, TenThousandAllowedValues)
{
    ScpdService service;
    std::vector<std::string> values;
    for (int i = 0; i < 10000; ++i)
        values.push_back("v" + std::to_string(i));
    service.List("MediaSize", values, nullptr);
    std::unique_ptr<UPnPListVariable> sizes(Ondex_Printer_NewListStateVariable(service.Get(), "MediaSize"));
    ASSERT_NE(nullptr, sizes);
    EXPECT_EQ(sizes->GetList().GetCount(), 10000u);
    EXPECT_EQ(sizes->GetList().Get(9999), "v9999");
}

// Lets unique_ptr release the table through its own delete function. unique_ptr does not call it
// for a null pointer.
struct MediaTableDeleter {
    void operator()(zoCustomHashTable_t* aTable) const { zoCustomHashTable_Delete(aTable); }
};
using MediaTable = std::unique_ptr<zoCustomHashTable_t, MediaTableDeleter>;

// Lends the table to a temporary capabilities object to use its lookup. The caller keeps
// ownership, so mMediaTable is cleared before caps is destroyed; otherwise caps would end its life
// holding a table that the caller's MediaTable deletes later.
zoCSVStringList TypesOf(zoCustomHashTable_t* aTable, const char* aSize)
{
    UPnPPrinterCapabilities caps;
    caps.mMediaTable = aTable;
    zoCSVStringList types = caps.GetMediaTypeListForMediaSize(aSize);
    caps.mMediaTable = nullptr;
    return types;
}

// The text has two top-level elements and no common root. Double spaces, a line break and a tab
// all separate types, and a run of them counts once, so the A4 text yields exactly three types and
// no empty ones.
TEST(OndexPrinterMediaList, SizesAndTypesInOrder)
{
    MediaTable table(Ondex_Printer_ParseMediaList(
        "<MediaType MediaSize=\"na_letter_8.5x11in\">stationery  photographic</MediaType>"
        "<MediaType MediaSize=\"iso_a4_210x297mm\">\n stationery\tphotographic  envelope </MediaType>"));
    ASSERT_EQ(zoCustomHashTable_GetTupleCount(table.get()), 2u);
    EXPECT_STREQ(zoCustomHashTable_GetKeyAtIndex(table.get(), 0), "na_letter_8.5x11in");
    zoCSVStringList letter = TypesOf(table.get(), "na_letter_8.5x11in");
    ASSERT_EQ(letter.GetCount(), 2u);
    EXPECT_EQ(letter.Get(0), "stationery");
    EXPECT_EQ(letter.Get(1), "photographic");
    zoCSVStringList a4 = TypesOf(table.get(), "iso_a4_210x297mm");
    ASSERT_EQ(a4.GetCount(), 3u);
    EXPECT_EQ(a4.Get(2), "envelope");
}

// Refused text gives an empty table and not null, so a caller can count or look up without a null
// check first.
TEST(OndexPrinterMediaList, IgnoredAndRefusedTexts)
{
    const char* const empties[] = {
        nullptr,
        "",
        "<MediaType MediaSize=\"a\">x",                                  // not closed
        "<MediaType>stationery</MediaType>",                             // no size
        "<List><MediaType MediaSize=\"a\">x</MediaType></List>",         // nested
        "<MediaType mediasize=\"a\">x</MediaType>",                      // case matters
        "not xml at all",
    };
    for (const char* text : empties) {
        SCOPED_TRACE(text ? text : "(null)");
        MediaTable table(Ondex_Printer_ParseMediaList(text));
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(zoCustomHashTable_GetTupleCount(table.get()), 0u);
    }
}

TEST(OndexPrinterMediaList, ThirtyByThirtyFitsAndOversizedIsEmpty)
{
    std::string list;
    for (int s = 0; s < 30; ++s) {
        list += "<MediaType MediaSize=\"size_" + std::to_string(s) + "\">";
        for (int t = 0; t < 30; ++t)
            list += "type_" + std::to_string(t) + " ";
        list += "</MediaType>";
    }
    // The generated list has 8,180 characters: 272 for each of the ten one-digit sizes and 273 for
    // each of the other twenty. Staying below the limit means that a wrong count further down
    // cannot come from the length check.
    ASSERT_LT(list.size(), (size_t)kOndex_Printer_MaxMediaList);
    MediaTable table(Ondex_Printer_ParseMediaList(list.c_str()));
    EXPECT_EQ(zoCustomHashTable_GetTupleCount(table.get()), 30u);
    EXPECT_EQ(TypesOf(table.get(), "size_29").GetCount(), 30u);

    std::string big = list;
    // Appends whole copies until the text is strictly longer than the limit. Every element stays
    // closed and sized, so the length is what makes the result empty.
    while (big.size() <= kOndex_Printer_MaxMediaList)
        big += list;
    MediaTable none(Ondex_Printer_ParseMediaList(big.c_str()));
    EXPECT_EQ(zoCustomHashTable_GetTupleCount(none.get()), 0u);
}

} // namespace
