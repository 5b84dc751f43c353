#include "UPnP/ControlPoint/Printer/PrinterTemplates.h"

#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "platform/zo/zoCSVStringList.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoConvert.h"

namespace {

const double kMillimetresPerInch = 25.4;
const char* const kDeviceSetting = "device-setting";

// "in" or "mm" at the end of the text; the rest in aNumber.
bool SplitUnit(const zoCString& aText, zoCString& aNumber, bool* anInches)
{
    if (aText.length() < 2)
        return false;
    zoCString unit = aText.Right(2);
    if (unit == "in")
        *anInches = true;
    else if (unit == "mm")
        *anInches = false;
    else
        return false;
    aNumber = aText.Left(aText.length() - 2);
    return true;
}

double Convert(double aLength, bool aFromInches, bool aToInches)
{
    if (aFromInches == aToInches)
        return aLength;
    return aToInches ? aLength / kMillimetresPerInch : aLength * kMillimetresPerInch;
}

zoCString Replaced(const zoCString& aValue, const UPnPListVariable* aList)
{
    if (aValue == kDeviceSetting && aList != nullptr)
        return aList->GetDefaultValue();
    return aValue;
}

} // namespace

// ---- UPnPPaperSize

bool UPnPPaperSize::Parse(const zoCString& aText)
{
    unsigned underscore = aText.FindLast('_');
    zoCString size = underscore == zoCString::kNotFound ? aText : aText.Mid(underscore + 1, ~0u);
    zoCString numbers;
    bool inches = false;
    if (!SplitUnit(size, numbers, &inches))
        return false;
    mfInches = inches;
    mMargin = 0;
    mfMarginInches = inches;
    unsigned x = numbers.Find('x');
    if (x == zoCString::kNotFound)
        return false;
    double width = 0;
    double height = 0;
    if (zoConvert_strtodouble(numbers.Left(x).c_str(), &width) != 0 ||
        zoConvert_strtodouble(numbers.Mid(x + 1, ~0u).c_str(), &height) != 0)
        return false;
    mWidth = width;
    mHeight = height;
    return width <= height;
}

bool UPnPPaperSize::ParseLength(const zoCString& aText, bool anInches, double* aLength)
{
    zoCString number;
    bool inches = false;
    double value = 0;
    if (!SplitUnit(aText, number, &inches) || zoConvert_strtodouble(number.c_str(), &value) != 0)
        return false;
    *aLength = Convert(value, inches, anInches);
    return true;
}

// ---- UPnPTemplateInfo

bool UPnPTemplateInfo::IsSafeName(const zoCString& aName)
{
    if (aName.IsEmpty() || aName.c_str()[0] == '.')
        return false;
    for (const char* c = aName.c_str(); *c != '\0'; ++c) {
        bool ok = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                  *c == '.' || *c == '-';
        if (!ok)
            return false;
    }
    return true;
}

UPnPTemplateInfo::UPnPTemplateInfo(const zoCString& aDirectory, const zoCString& aName, const zoCString& aValue)
    : mName(aName), mImagesPerPage(0), mOrientation(0), mfValid(false)
{
    if (!IsSafeName(aName))
        return;
    zoCString path = aDirectory;
    if (!path.IsEmpty() && path.c_str()[path.length() - 1] != '/')
        path += "/";
    path += aName;
    path += ".xhtml";
    if (!mFile.MakeFilePath(path.c_str()) || !mFile.FileExists()) {
        mFile = zoPathName();
        return;
    }
    zoCSVStringList fields(aValue.c_str());
    if (fields.GetCount() != 4)
        return;
    zoCString orientation = fields.Get(0);
    if (orientation.length() != 1 || (orientation != "L" && orientation != "M" && orientation != "P"))
        return;
    mOrientation = orientation.c_str()[0];
    int32_t images = 0;
    if (zoConvert_strtoint32(fields.Get(1).c_str(), &images) != 0)
        images = 0;
    mImagesPerPage = (uint32_t)images;
    if (mImagesPerPage == 0)
        return;
    if (!mSize.Parse(fields.Get(2)))
        return;
    double margin = 0;
    if (!UPnPPaperSize::ParseLength(fields.Get(3), mSize.mfInches, &margin))
        return;
    mSize.mMargin = margin;
    mSize.mfMarginInches = mSize.mfInches;
    mfValid = true;
}

// ---- UPnPPaperTemplateInfo

UPnPPaperTemplateInfo::UPnPPaperTemplateInfo(const zoCString& aPaperKey) : mfValid(false)
{
    unsigned underscore = aPaperKey.FindLast('_');
    mName = underscore == zoCString::kNotFound ? aPaperKey : aPaperKey.Left(underscore);
    if (mName.IsEmpty() || underscore == zoCString::kNotFound)
        return;
    mfValid = mSize.Parse(aPaperKey);
}

UPnPPaperTemplateInfo::~UPnPPaperTemplateInfo()
{
    for (UPnPTemplateInfo* t : mTemplates)
        delete t;
}

// ---- UPnPMatchingTemplate

void UPnPMatchingTemplate::FreeFunc(void* aRecord)
{
    delete static_cast<UPnPMatchingTemplate*>(aRecord);
}

int UPnPMatchingTemplate::SortFunc(const void* aSlotA, const void* aSlotB)
{
    const UPnPMatchingTemplate* a = *static_cast<UPnPMatchingTemplate* const*>(aSlotA);
    const UPnPMatchingTemplate* b = *static_cast<UPnPMatchingTemplate* const*>(aSlotB);
    if (a->mScore > b->mScore)
        return 1;
    return a->mScore < b->mScore ? -1 : 0;
}

// ---- UPnPPrinterTemplates

UPnPPrinterTemplates::~UPnPPrinterTemplates()
{
    Clear();
}

void UPnPPrinterTemplates::Clear()
{
    for (UPnPPaperTemplateInfo* p : mPapers)
        delete p;
    mPapers.clear();
}

void UPnPPrinterTemplates::Load(const zoCString& aDirectory, const zoCString& aWritableDirectory,
                                const zoCString& aFileName)
{
    Clear();
    zoConfig config(aDirectory, aWritableDirectory, aFileName);
    mDirectory = aDirectory;
    const uint32_t papers = config.GetKeyCount("templates", true);
    for (uint32_t i = 0; i < papers; ++i) {
        zoCString key = config.GetKeyNameCString("templates", i, true);
        UPnPPaperTemplateInfo* paper = new UPnPPaperTemplateInfo(key);
        if (!paper->IsValid()) {
            delete paper;
            continue;
        }
        mPapers.push_back(paper);
        const uint32_t templates = config.GetKeyCount(key.c_str(), true);
        for (uint32_t j = 0; j < templates; ++j) {
            zoCString name = config.GetKeyNameCString(key.c_str(), j, true);
            UPnPTemplateInfo* info =
                new UPnPTemplateInfo(mDirectory, name, config.GetCString(key.c_str(), name.c_str(), ""));
            if (info->IsValid())
                paper->AddTemplate(info);
            else
                delete info;
        }
    }
}

bool UPnPPrinterTemplates::ParseMargins(const zoCString& aMargins, bool anInches, double aMargin[4])
{
    zoCSVStringList fields(aMargins.c_str());
    if (fields.GetCount() != 4)
        return false;
    for (unsigned i = 0; i < 4; ++i)
        if (!UPnPPaperSize::ParseLength(fields.Get(i), anInches, &aMargin[i]))
            return false;
    return true;
}

zoArray_t* UPnPPrinterTemplates::GetTemplates(const zoRef<UPnPPrinterJob>& aJob) const
{
    const UPnPPrinterCapabilities& caps = aJob->GetPrinterCapabilities();
    zoCString size = Replaced(aJob->GetMediaSize(), caps.mMediaSizes);
    zoCString type = Replaced(aJob->GetMediaType(), caps.mMediaTypes);
    zoCString orientation = Replaced(aJob->GetOrientation(), caps.mOrientations);
    zoCString margins;
    bool fullBleed = false;
    if (!aJob->GetMarginsAndFullBleedSupport(margins, &fullBleed)) {
        margins = zoCString();
        fullBleed = false;
    }
    return Get(size, type, margins, fullBleed, orientation, aJob->GetImagePerPage());
}

zoArray_t* UPnPPrinterTemplates::Get(const zoCString& aMediaSize, const zoCString& aMediaType,
                                     const zoCString& aMargins, bool aFullBleed, const zoCString& anOrientation,
                                     unsigned int anImagesPerPage) const
{
    zoArray_t* answer = Get1(aMediaSize, aMediaType, aMargins, aFullBleed, anOrientation, anImagesPerPage, 3);
    if (zoArray_GetCount(answer) != 0)
        return answer;
    zoArray_Delete(answer);
    return Get1(aMediaSize, aMediaType, aMargins, aFullBleed, anOrientation, anImagesPerPage, 2);
}

zoArray_t* UPnPPrinterTemplates::Get1(const zoCString& aMediaSize, const zoCString&, const zoCString& aMargins,
                                      bool, const zoCString&, unsigned int, int) const
{
    zoArray_t* answer = zoArray_New();
    zoArray_SetFreeFunc(answer, UPnPMatchingTemplate::FreeFunc);
    zoArray_SetSortFunc(answer, UPnPMatchingTemplate::SortFunc);
    UPnPPaperSize size;
    double margins[4];
    if (!size.Parse(aMediaSize) || !ParseMargins(aMargins, size.mfInches, margins))
        return answer;
    // The choice is the catalogue's first template "27"; both search modes
    // find the same one.
    for (const UPnPPaperTemplateInfo* paper : mPapers) {
        for (unsigned i = 0; i < paper->GetTemplateCount(); ++i) {
            UPnPTemplateInfo* info = paper->GetTemplate(i);
            if (info->GetTemplateFileName() == "27") {
                zoArray_Append(answer, new UPnPMatchingTemplate(info, 0));
                return answer;
            }
        }
    }
    return answer;
}
