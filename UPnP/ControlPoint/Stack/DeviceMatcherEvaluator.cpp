/*
 * Tests device-matching expressions against a table of named property values. AddEntry stores each
 * value as text with a type, and Evaluate looks up the property an expression names and lets the
 * type choose the comparison. The table frees its entries through the callback given at
 * construction.
 */
#include "UPnP/ControlPoint/Stack/DeviceMatcherEvaluator.h"

#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"
#include "platform/zoLog/zoMemory.h"

namespace {

struct DeviceMatcherEntry {
    char* mValue;
    int mType;
};

void sFreeDeviceMatcherEntry(void* aValue)
{
    DeviceMatcherEntry* entry = static_cast<DeviceMatcherEntry*>(aValue);
    if (entry == nullptr)
        return;
    zoFree(entry->mValue);
    zoFree(entry);
}

} // namespace

UPnPDeviceMatcherEvaluator::UPnPDeviceMatcherEvaluator()
    : mProperties(zoCustomHashTable_New_String_Other(sFreeDeviceMatcherEntry, nullptr))
{
}

UPnPDeviceMatcherEvaluator::~UPnPDeviceMatcherEvaluator()
{
    zoCustomHashTable_Delete(mProperties);
}

void UPnPDeviceMatcherEvaluator::AddEntry(const char* aName, const char* aValue, int aType)
{
    DeviceMatcherEntry* entry = static_cast<DeviceMatcherEntry*>(zoMallocZeroed(sizeof(DeviceMatcherEntry)));
    // The entry owns a copy, so the caller's text need not outlive the call; null is stored as an
    // empty string.
    entry->mValue = zoStrdup(aValue != nullptr ? aValue : "");
    entry->mType = aType;
    zoCustomHashTable_Add(mProperties, aName, entry);
}

bool UPnPDeviceMatcherEvaluator::Evaluate(zoRelExpression* anExpression)
{
    // The name known for the property ID is preferred; the expression's own name serves when the
    // ID has none.
    const char* name = UPnPDeviceMatcherParser::GetPropertyName(anExpression->GetPropertyID());
    if (name == nullptr)
        name = anExpression->GetPropertyName().c_str();
    const DeviceMatcherEntry* entry = static_cast<const DeviceMatcherEntry*>(zoCustomHashTable_Get(mProperties, name));
    if (entry == nullptr)
        return false;
    switch (entry->mType) {
    case kTypeInteger:
        return anExpression->MatchInt(zoCString(entry->mValue));
    case kTypeDouble:
        return anExpression->MatchDouble(zoCString(entry->mValue));
    // Any type other than integer or double is compared as a string.
    default:
        return anExpression->MatchString(entry->mValue);
    }
}
