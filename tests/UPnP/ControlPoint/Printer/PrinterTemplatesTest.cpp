// The template catalogue: papers and templates as the INI file lists them,
// and the lookup that picks template "27".
#include "UPnP/ControlPoint/Printer/PrinterTemplates.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/stat.h>

namespace {

// Gives each test its own template folder and an unloaded catalogue. A test writes an INI text
// through Load and then reads the catalogue by Names or asks it for a match by Chosen.
class PrinterTemplatesTest : public ::testing::Test {
protected:
    PrinterTemplatesTest()
    {
        // The folder has to exist before the template files are written into it.
        mkdir(mBase.File("tpl").c_str(), 0700);
        // Only these four names have a file. A catalogue line with another name is dropped on
        // loading unless the test writes a file for it.
        for (const char* name : {"27", "1", "2", "4"})
            Template(name);
    }
    void Template(const std::string& aName) { mBase.Write("tpl/" + aName + ".xhtml", "<html/>"); }
    void Load(const std::string& anIni)
    {
        mBase.Write("tpl/PrinterControllerTemplates.ini", anIni);
        mTemplates.Load(zoCString(mBase.File("tpl").c_str()), zoCString(),
                        zoCString("PrinterControllerTemplates.ini"));
    }
    // Names of the loaded templates, "paper:name" joined by blanks.
    std::string Names() const
    {
        // The result looks like "iso_a4:1,2 na_index-4x6:27", so one comparison checks papers,
        // templates and their order.
        std::string out;
        for (unsigned p = 0; p < mTemplates.GetPaperCount(); ++p) {
            const UPnPPaperTemplateInfo* paper = mTemplates.GetPaper(p);
            out += (out.empty() ? "" : " ") + std::string(paper->GetName().c_str()) + ":";
            for (unsigned t = 0; t < paper->GetTemplateCount(); ++t)
                out += (t > 0 ? "," : "") + std::string(paper->GetTemplate(t)->GetTemplateFileName().c_str());
        }
        return out;
    }
    // The name of the chosen template, "" for an empty answer.
    std::string Chosen(const char* aSize, const char* aMargins)
    {
        // Type, bleed, orientation and count are fixed here; tests vary only the size and margins.
        // The returned array belongs to the caller, so the name is copied out before the array is
        // deleted.
        zoArray_t* answer = mTemplates.Get(zoCString(aSize), zoCString("stationery"), zoCString(aMargins), false,
                                           zoCString("portrait"), 1);
        std::string name;
        if (zoArray_GetCount(answer) > 0) {
            auto* m = static_cast<UPnPMatchingTemplate*>(zoArray_At(answer, 0));
            name = m->mTemplate->GetTemplateFileName().c_str();
            // A match comes with score 0 and alone, so no ranking takes place among the answers.
            EXPECT_EQ(0ul, m->mScore);
            EXPECT_EQ(1u, zoArray_GetCount(answer));
        }
        zoArray_Delete(answer);
        return name;
    }

    ScratchDir mBase;
    UPnPPrinterTemplates mTemplates;
};

TEST_F(PrinterTemplatesTest, PaperKeys)
{
    // The key is split at its last underscore: na_index-4x6_4x6in gives the name na_index-4x6 and
    // the size 4 by 6 inches. The width may equal the height but not exceed it, the unit must be
    // mm or in, and the name may not be empty. A refused key still keeps the name that was read.
    const struct {
        const char* mKey;
        bool mValid;
        const char* mName;
        double mWidth, mHeight;
        bool mInches;
    } cases[] = {
        {"iso_a4_210x297mm", true, "iso_a4", 210, 297, false},
        {"na_index-4x6_4x6in", true, "na_index-4x6", 4, 6, true},
        {"sq_5x5in", true, "sq", 5, 5, true},
        {"a4_297x210mm", false, "a4", 0, 0, false},
        {"a4_210x297cm", false, "a4", 0, 0, false},
        {"_210x297mm", false, "", 0, 0, false},
        {"a4_210297mm", false, "a4", 0, 0, false},
        {"a4_x297mm", false, "a4", 0, 0, false},
        {"a4_210xmm", false, "a4", 0, 0, false},
        {"plain", false, "plain", 0, 0, false},
    };
    for (const auto& c : cases) {
        UPnPPaperTemplateInfo paper{zoCString(c.mKey)};
        EXPECT_EQ(c.mValid, paper.IsValid()) << c.mKey;
        EXPECT_STREQ(c.mName, paper.GetName().c_str()) << c.mKey;
        // For a refused key the size is left unchecked; the zeros in those rows are only fillers.
        if (c.mValid) {
            EXPECT_DOUBLE_EQ(c.mWidth, paper.GetSize().mWidth) << c.mKey;
            EXPECT_DOUBLE_EQ(c.mHeight, paper.GetSize().mHeight) << c.mKey;
            EXPECT_EQ(c.mInches, paper.GetSize().mfInches) << c.mKey;
            EXPECT_DOUBLE_EQ(0, paper.GetSize().mMargin) << c.mKey;
        }
    }
}

TEST_F(PrinterTemplatesTest, TemplateValues)
{
    // These files really exist, so the names ../x, a/b and .hidden are refused for their form and
    // not because the file is missing.
    mBase.Write("x.xhtml", "<html/>");
    mkdir(mBase.File("tpl/a").c_str(), 0700);
    mBase.Write("tpl/a/b.xhtml", "<html/>");
    mBase.Write("tpl/.hidden.xhtml", "<html/>");
    const zoCString dir(mBase.File("tpl").c_str());
    // A value has exactly four fields: orientation, images per page, paper size and margin. The
    // orientation is a single capital letter, the count must be a number above 0, and the margin
    // needs mm or in. The size may stand without a name here, as in 4x6in.
    const struct {
        const char* mName;
        const char* mValue;
        bool mValid;
        char mOrientation;
        uint32_t mPerPage;
        // Given in the unit of the paper, not of the text: 0.5in on a paper in mm becomes 0.5 *
        // 25.4 = 12.7, and 10mm on a paper in inches becomes 10 / 25.4.
        double mMargin;
    } cases[] = {
        {"4", "L,4,iso_a4_210x297mm,0.5in", true, 'L', 4, 12.7},
        {"4", "P,1,4x6in,10mm", true, 'P', 1, 10 / 25.4},
        {"4", "M,2,a_4x6in,0.25in", true, 'M', 2, 0.25},
        {"4", "L,4,iso_a4_210x297mm", false, 0, 0, 0},
        {"4", "L,4,iso_a4_210x297mm,1mm,x", false, 0, 0, 0},
        {"4", "landscape,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"4", "l,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"4", "L,0,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"4", "L,four,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"4", "L,4,iso_a4_297x210mm,1mm", false, 0, 0, 0},
        {"4", "L,4,iso_a4_210x297mm,1", false, 0, 0, 0},
        {"4", "L,4,iso_a4_210x297mm,1cm", false, 0, 0, 0},
        {"missing", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"../x", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"a/b", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {".hidden", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
        {"/etc/x", "L,4,iso_a4_210x297mm,1mm", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        UPnPTemplateInfo info(dir, zoCString(c.mName), zoCString(c.mValue));
        EXPECT_EQ(c.mValid, info.IsValid()) << c.mName << " = " << c.mValue;
        if (!c.mValid)
            continue;
        EXPECT_EQ(c.mOrientation, info.GetOrientation()) << c.mValue;
        EXPECT_EQ(c.mPerPage, info.GetImagesPerPage()) << c.mValue;
        EXPECT_NEAR(c.mMargin, info.GetSize().mMargin, 1e-9) << c.mValue;
        // After the conversion the margin's unit flag has to agree with the paper's, or later sums
        // would mix units.
        EXPECT_EQ(info.GetSize().mfInches, info.GetSize().mfMarginInches) << c.mValue;
        EXPECT_EQ(mBase.File("tpl/4.xhtml"), info.GetFile().GetFullPath().c_str());
    }
    UPnPTemplateInfo a4(dir, zoCString("4"), zoCString("L,4,iso_a4_210x297mm,0.5in"));
    EXPECT_DOUBLE_EQ(210, a4.GetSize().mWidth);
    EXPECT_DOUBLE_EQ(297, a4.GetSize().mHeight);
    EXPECT_FALSE(a4.GetSize().mfInches);
}

TEST_F(PrinterTemplatesTest, LoadDropsWhatDoesNotParse)
{
    // Two papers have keys that do not parse, and their sections go with them although the
    // templates inside are well formed. In the good sections only the bad lines fall out: "bad"
    // has two fields of four, and "../x" is not a plain name.
    Load("[templates]\n"
         "a4_297x210mm=1\n"
         "iso_a4_210x297mm=1\n"
         "a4_210x297cm=1\n"
         "na_index-4x6_4x6in=1\n"
         "[a4_297x210mm]\n27=P,1,4x6in,1mm\n"
         "[a4_210x297cm]\n27=P,1,4x6in,1mm\n"
         "[iso_a4_210x297mm]\n1=P,1,iso_a4_210x297mm,3mm\nbad=P,1\n2=L,2,iso_a4_210x297mm,3mm\n"
         "[na_index-4x6_4x6in]\n27=P,4,4x6in,0.1in\n../x=P,1,4x6in,1mm\n");
    // What remains keeps the order of the INI text.
    EXPECT_EQ("iso_a4:1,2 na_index-4x6:27", Names());
    EXPECT_EQ(mBase.File("tpl"), mTemplates.GetDirectory().c_str());
}

TEST_F(PrinterTemplatesTest, MissingOrEmptyCatalogue)
{
    // A folder that does not exist leaves an empty catalogue, and a lookup in it gives an empty
    // answer.
    mTemplates.Load(zoCString(mBase.File("none").c_str()), zoCString(), zoCString("PrinterControllerTemplates.ini"));
    EXPECT_EQ(0u, mTemplates.GetPaperCount());
    EXPECT_EQ("", Chosen("iso_a4_210x297mm", "1mm,1mm,1mm,1mm"));
    // Without a [templates] section no paper is known, whatever else the INI text holds.
    Load("[other]\nx=1\n");
    EXPECT_EQ(0u, mTemplates.GetPaperCount());
}

TEST_F(PrinterTemplatesTest, LookupTakesTheFirstTemplate27)
{
    // Letter has no template 27, A4 has it in second place, and the square paper has one as well.
    // The search runs through the papers in order and stops at A4.
    Load("[templates]\nna_letter_8.5x11in=1\niso_a4_210x297mm=1\nsq_5x5in=1\n"
         "[na_letter_8.5x11in]\n1=P,1,na_letter_8.5x11in,0.1in\n2=P,2,na_letter_8.5x11in,0.1in\n"
         "[iso_a4_210x297mm]\n4=L,4,iso_a4_210x297mm,3mm\n27=L,4,iso_a4_210x297mm,3mm\n"
         "[sq_5x5in]\n27=P,1,sq_5x5in,0.1in\n");
    // The size must parse as a paper key and the margins as exactly four values with a unit. Mixed
    // units are accepted, but three or five values, or a bare "4", give an empty answer.
    const struct {
        const char* mSize;
        const char* mMargins;
        const char* mChosen;
    } cases[] = {
        {"iso_a4_210x297mm", "3mm,3mm,4mm,4mm", "27"},
        // Paper, unit and margin values play no part beyond parsing.
        {"na_index-4x6_4x6in", "0.1in,0.1in,0.1in,0.1in", "27"},
        {"na_letter_8.5x11in", "3mm,0.1in,3mm,3mm", "27"},
        {"iso_a4_210x297mm", "3mm,3mm,4mm", ""},
        {"iso_a4_210x297mm", "3mm,3mm,4mm,4", ""},
        {"iso_a4_210x297mm", "3mm,3mm,4mm,4mm,5mm", ""},
        {"iso_a4_210x297mm", "", ""},
        {"iso_a4_297x210mm", "3mm,3mm,4mm,4mm", ""},
        {"device-setting", "3mm,3mm,4mm,4mm", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mChosen, Chosen(c.mSize, c.mMargins)) << c.mSize << " " << c.mMargins;

    // Bleed, orientation and count differ from those in Chosen, and the result is still the same.
    zoArray_t* answer = mTemplates.Get(zoCString("iso_a4_210x297mm"), zoCString(), zoCString("1mm,1mm,1mm,1mm"),
                                       true, zoCString("landscape"), 9);
    ASSERT_EQ(1u, zoArray_GetCount(answer));
    // Compared by pointer, which tells the A4 template from the square one of the same name. It
    // also shows that the answer refers to the catalogue's own object and not to a copy.
    EXPECT_EQ(mTemplates.GetPaper(1)->GetTemplate(1),
              static_cast<UPnPMatchingTemplate*>(zoArray_At(answer, 0))->mTemplate);
    zoArray_Delete(answer);
}

TEST_F(PrinterTemplatesTest, TemplatesNamed1And2OnlyGiveNoAnswer)
{
    // Both templates load, since their files exist, but the lookup settles for no name other than
    // 27.
    Load("[templates]\niso_a4_210x297mm=1\n[iso_a4_210x297mm]\n1=P,1,iso_a4_210x297mm,3mm\n"
         "2=P,2,iso_a4_210x297mm,3mm\n");
    EXPECT_EQ("", Chosen("iso_a4_210x297mm", "3mm,3mm,3mm,3mm"));
}

TEST_F(PrinterTemplatesTest, SortOrdersByScore)
{
    UPnPMatchingTemplate* low = new UPnPMatchingTemplate(nullptr, 1);
    UPnPMatchingTemplate* high = new UPnPMatchingTemplate(nullptr, 5);
    // The sort function takes the addresses of the pointers, as for elements of an array, and puts
    // the lower score first. FreeFunc below takes the pointer itself. The templates can be null
    // because only the scores are compared.
    EXPECT_EQ(1, UPnPMatchingTemplate::SortFunc(&high, &low));
    EXPECT_EQ(-1, UPnPMatchingTemplate::SortFunc(&low, &high));
    EXPECT_EQ(0, UPnPMatchingTemplate::SortFunc(&low, &low));
    UPnPMatchingTemplate::FreeFunc(low);
    UPnPMatchingTemplate::FreeFunc(high);
}

TEST_F(PrinterTemplatesTest, ACatalogueOfTenThousandKeysLoads)
{
    // One real paper and 4999 generated ones make 5000; 4999 generated templates and "27" make
    // another 5000. The generated templates have no file, so each of them is read and then
    // dropped.
    std::string ini = "[templates]\niso_a4_210x297mm=1\n";
    for (int i = 0; i < 4999; ++i)
        ini += "p" + std::to_string(i) + "_210x297mm=1\n";
    ini += "[iso_a4_210x297mm]\n";
    for (int i = 0; i < 4999; ++i)
        ini += "t" + std::to_string(i) + "=P,1,iso_a4_210x297mm,3mm\n";
    ini += "27=P,1,iso_a4_210x297mm,3mm\n";
    // Only Load is timed, with a clock that does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    Load(ini);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(5000u, mTemplates.GetPaperCount());
    EXPECT_EQ(1u, mTemplates.GetPaper(0)->GetTemplateCount()) << "only names with a file stay";
    EXPECT_EQ("27", Chosen("iso_a4_210x297mm", "3mm,3mm,3mm,3mm"));
    // About half a second here; sanitizer builds run it some ten times slower.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 30000);
}

} // namespace
