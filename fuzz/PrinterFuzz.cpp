// Reads arbitrary bytes as what printers send: a GetMediaList answer, an
// IEEE 1284 device ID, a JobEndState or JobAbortState, the comma-separated
// lists of the attributes (JobIdList, PrinterStateReasons, margins), and
// every evented variable. Job states of a job and lists must write texts
// that read back the same.
#include "FuzzDevice.h"
#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"
#include "UPnP/ControlPoint/Printer/Printer.h"
#include "platform/zo/zoCSVStringList.h"
#include "platform/zo/zoCustomHashTable.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kEvented[] = {"PrinterState",        "PrinterStateReasons",     "JobIdList",    "JobEndState",
                                "JobMediaSheetsCompleted", "ContentCompleteList", "JobAbortState", "Other"};

bool SameJobState(const UPnPPrinterJobState& a, const UPnPPrinterJobState& b)
{
    return a.mJobId == b.mJobId && a.mJobName == b.mJobName && a.mUserName == b.mUserName &&
           a.mMediaSheetsCompleted == b.mMediaSheetsCompleted && a.mCompletionState == b.mCompletionState &&
           a.mSixthEntry == b.mSixthEntry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzDevice* device = FuzzDevice_Get();
    if (aSize > (1u << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(aData), aSize);
    text.resize(strlen(text.c_str()));
    zoCString value(text.c_str());

    zoCustomHashTable_Delete(Ondex_Printer_ParseMediaList(text.c_str()));

    UPnPPrinterDeviceIDs ids(value);
    for (unsigned i = 0; i < ids.GetEntryCount(); ++i)
        (void)ids.GetEntryValue(ids.GetKeyAt(i).c_str());
    UPnPPrinterDeviceIDs* copy = ids.Clone();
    if (copy->GetEntryCount() != ids.GetEntryCount())
        __builtin_trap();
    delete copy;
    (void)ids.GetString();

    // A state without a job ID (0) writes nothing.
    UPnPPrinterJobState state(value);
    UPnPPrinterJobState again(state.GetString());
    if (state.mJobId != 0 && !SameJobState(state, again))
        __builtin_trap();

    zoCSVStringList list(text.c_str());
    zoCSVStringList listAgain(list.ToString().c_str());
    if (list.GetCount() != listAgain.GetCount() && !(list.GetCount() == 1 && list.Get(0).IsEmpty()))
        __builtin_trap();

    device->mService.mServiceType = const_cast<char*>("urn:schemas-upnp-org:service:PrintEnhanced:1");
    for (const char* name : kEvented)
        Ondex_Printer_CB_Event(&device->mService, name, text.c_str());
    return 0;
}
