#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoStringList.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <vector>

namespace {

enum { kPrinter_LogModule = 112 };

} // namespace

UPnPRangeVariable* Ondex_Printer_NewRangeStateVariable(UPnPService* aService, const char* aName)
{
    UPnPStateVariable* variable = GenericCP_GetStateVariable(aService, aName);
    if (variable == nullptr)
        return nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (variable->mMinimum == nullptr || variable->mMaximum == nullptr ||
        zoConvert_strtoint32(variable->mMinimum, &minimum) != 0 || zoConvert_strtoint32(variable->mMaximum, &maximum) != 0 ||
        minimum > maximum)
        return nullptr;
    UPnPRangeVariable* range = new UPnPRangeVariable(minimum, maximum);
    if (variable->mStep != nullptr) {
        int32_t step = 0;
        if (zoConvert_strtoint32(variable->mStep, &step) != 0) {
            delete range;
            return nullptr;
        }
        range->SetStep(step);
    }
    if (variable->mDefaultValue != nullptr) {
        int32_t value = 0;
        if (zoConvert_strtoint32(variable->mDefaultValue, &value) != 0) {
            delete range;
            return nullptr;
        }
        range->SetDefault(value);
    }
    return range;
}

UPnPListVariable* Ondex_Printer_NewListStateVariable(UPnPService* aService, const char* aName)
{
    if (GenericCP_GetStateVariable(aService, aName) == nullptr)
        return nullptr;
    const char* defaultValue = nullptr;
    char* allowed = GenericCP_GetAllowedValueList(aService, aName, &defaultValue);
    UPnPListVariable* list = new UPnPListVariable(allowed != nullptr ? allowed : "", defaultValue);
    zoFree(allowed);
    return list;
}

zoCustomHashTable_t* Ondex_Printer_ParseMediaList(const char* aMediaList)
{
    zoCustomHashTable_t* table = UPnPPrinterMediaTable_New();
    size_t length = aMediaList != nullptr ? strlen(aMediaList) : 0;
    if (length > kOndex_Printer_MaxMediaList) {
        zoLog(kzoLog_Warning, kPrinter_LogModule, "Media list of %lu bytes ignored\n", (unsigned long)length);
        return table;
    }
    if (length == 0)
        return table;
    // The parser may write into its buffer: work on a copy.
    std::vector<char> buffer(aMediaList, aMediaList + length + 1);
    ILibXMLNode* nodes = ILibParseXML(buffer.data(), 0, (int)length);
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        ILibDestructXMLNodeList(nodes);
        return table;
    }
    for (ILibXMLNode* node = nodes; node != nullptr; node = node->Peer) {
        if (!node->StartTag || ILibXMLNode_Is(node, "MediaType") != 0)
            continue;
        ILibXMLAttribute* attributes = ILibGetXMLAttributes(node);
        ILibXMLAttribute* size = nullptr;
        for (ILibXMLAttribute* a = attributes; a != nullptr; a = a->Next) {
            if (a->NameLength == 9 && memcmp(a->Name, "MediaSize", 9) == 0) {
                size = a;
                break;
            }
        }
        if (size != nullptr) {
            zoCString mediaSize(size->Value, (unsigned)size->ValueLength);
            char* text = ILibXMLNode_GetString(node, 1, nullptr);
            zoCString words(text != nullptr ? text : "");
            zoFree(text);
            words.TrimTo1Space();
            zoStringList types;
            types.Set(words.c_str(), ' ', 0);
            zoCustomHashTable_t* inner = UPnPPrinterMediaTable_GetTypes(table, mediaSize.c_str());
            for (unsigned i = 0; i < types.GetCount(); ++i)
                zoCustomHashTable_Add(inner, types.Get(i).c_str(), new UPnPPrinterMediaInfo());
        }
        ILibDestructXMLAttributeList(attributes);
    }
    ILibDestructXMLNodeList(nodes);
    return table;
}
