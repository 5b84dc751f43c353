#ifndef UPNP_CONTROLPOINT_PRINTER_PRINTERTEMPLATES_H
#define UPNP_CONTROLPOINT_PRINTER_PRINTERTEMPLATES_H

// The catalogue of XHTML-print templates ("PrinterControllerTemplates.ini"):
// section "templates" lists paper keys (name "_" width "x" height unit),
// each paper's own section lists its templates as
// name = orientation,images per page,paper size,margin.

#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPathName.h"
#include "zo/zo/Ref.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <vector>

class UPnPPrinterJob;

// Lengths in inches ("in") or millimetres ("mm").
struct ONDEX_API UPnPPaperSize {
    double mWidth = 0;
    double mHeight = 0;
    bool mfInches = false;
    double mMargin = 0;
    bool mfMarginInches = false;

    // The size part of a text (after its last "_"): width "x" height and the
    // unit; the width must not exceed the height. The margin becomes 0 in
    // the size's unit.
    bool Parse(const zoCString& aText);
    // A number followed by "in" or "mm", converted into the given unit.
    static bool ParseLength(const zoCString& aText, bool anInches, double* aLength);
};

class ONDEX_API UPnPTemplateInfo {
public:
    UPnPTemplateInfo(const zoCString& aDirectory, const zoCString& aName, const zoCString& aValue);

    // The template's key, without directory or extension.
    zoCString GetTemplateFileName() const { return mName; }
    const zoPathName& GetFile() const { return mFile; }
    uint32_t GetImagesPerPage() const { return mImagesPerPage; }
    char GetOrientation() const { return mOrientation; }
    const UPnPPaperSize& GetSize() const { return mSize; }
    bool IsValid() const { return mfValid; }

    // Made of [A-Za-z0-9_.-], not starting with ".": it names a file of the
    // template directory and nothing else.
    static bool IsSafeName(const zoCString& aName);

private:
    zoPathName mFile;
    zoCString mName;
    uint32_t mImagesPerPage;
    char mOrientation;
    UPnPPaperSize mSize;
    bool mfValid;
};

class ONDEX_API UPnPPaperTemplateInfo {
public:
    explicit UPnPPaperTemplateInfo(const zoCString& aPaperKey);
    ~UPnPPaperTemplateInfo();
    UPnPPaperTemplateInfo(const UPnPPaperTemplateInfo&) = delete;
    UPnPPaperTemplateInfo& operator=(const UPnPPaperTemplateInfo&) = delete;

    const zoCString& GetName() const { return mName; }
    const UPnPPaperSize& GetSize() const { return mSize; }
    bool IsValid() const { return mfValid; }
    // Takes over the template.
    void AddTemplate(UPnPTemplateInfo* aTemplate) { mTemplates.push_back(aTemplate); }
    unsigned GetTemplateCount() const { return (unsigned)mTemplates.size(); }
    UPnPTemplateInfo* GetTemplate(unsigned anIndex) const
    {
        return anIndex < mTemplates.size() ? mTemplates[anIndex] : nullptr;
    }

private:
    zoCString mName;
    UPnPPaperSize mSize;
    bool mfValid;
    std::vector<UPnPTemplateInfo*> mTemplates;
};

// One answer of a lookup; the template belongs to the catalogue.
struct ONDEX_API UPnPMatchingTemplate {
    UPnPMatchingTemplate(UPnPTemplateInfo* aTemplate, unsigned long aScore) : mTemplate(aTemplate), mScore(aScore) {}

    UPnPTemplateInfo* mTemplate;
    unsigned long mScore;

    // Deletes the record, never its template.
    static void FreeFunc(void* aRecord);
    // Ascending score (slots of a zoArray).
    static int SortFunc(const void* aSlotA, const void* aSlotB);
};

class ONDEX_API UPnPPrinterTemplates {
public:
    UPnPPrinterTemplates() {}
    ~UPnPPrinterTemplates();
    UPnPPrinterTemplates(const UPnPPrinterTemplates&) = delete;
    UPnPPrinterTemplates& operator=(const UPnPPrinterTemplates&) = delete;

    // Reads the catalogue; papers and templates that do not parse are
    // dropped, a missing file leaves the catalogue empty.
    void Load(const zoCString& aDirectory, const zoCString& aWritableDirectory, const zoCString& aFileName);

    // New answer arrays of UPnPMatchingTemplate*; the caller deletes them
    // (zoArray_Delete).
    zoArray_t* GetTemplates(const zoRef<UPnPPrinterJob>& aJob) const;
    zoArray_t* Get(const zoCString& aMediaSize, const zoCString& aMediaType, const zoCString& aMargins,
                   bool aFullBleed, const zoCString& anOrientation, unsigned int anImagesPerPage) const;
    zoArray_t* Get1(const zoCString& aMediaSize, const zoCString& aMediaType, const zoCString& aMargins,
                    bool aFullBleed, const zoCString& anOrientation, unsigned int anImagesPerPage, int aMode) const;

    unsigned GetPaperCount() const { return (unsigned)mPapers.size(); }
    const UPnPPaperTemplateInfo* GetPaper(unsigned anIndex) const
    {
        return anIndex < mPapers.size() ? mPapers[anIndex] : nullptr;
    }
    const zoCString& GetDirectory() const { return mDirectory; }

    // Printer margins: four lengths, comma-separated, in the given unit.
    static bool ParseMargins(const zoCString& aMargins, bool anInches, double aMargin[4]);

private:
    void Clear();

    std::vector<UPnPPaperTemplateInfo*> mPapers;
    zoCString mDirectory;
};

#endif
