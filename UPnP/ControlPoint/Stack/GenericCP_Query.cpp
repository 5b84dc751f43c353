/*
 * Answers questions about a device whose description is already parsed: which service fits a type,
 * what a state variable allows, and which value follows the current one. The lookups walk the
 * linked lists that hang off the device and its services and change nothing in them. Limits, steps
 * and allowed values are stored as text, so they are converted to numbers at each call. Most
 * variable getters go through GenericCP_GetStateVariable and use the first match, while the two
 * value checks walk the list themselves and can go on to a later variable of the same name.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/UPnPUtil/UPnPUtil.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>

namespace {

bool ReadUInt32(const char* aText, size_t aLength, uint32_t* aValue)
{
    return zoConvert_strntouint32(aText, aLength, aValue) == 0;
}

// The number passes through an int32_t, so results fit 32 bits and the 64-bit sums in StepInRange
// cannot overflow. *aValue is written only on success.
bool ReadLong(const char* aText, int64_t* aValue)
{
    int32_t value = 0;
    if (aText == nullptr || ILibGetLong(aText, (int)strlen(aText), &value) != 0)
        return false;
    *aValue = value;
    return true;
}

// Next value of a range: 0 when none, 1 with *aResult set, -1 when the range
// is unusable, a step of 0 or less included (the search ends).
int StepInRange(const UPnPStateVariable* aVariable, int64_t aCurrent, bool aUp, int64_t* aResult)
{
    int64_t minimum = 0, maximum = 0, step = 0;
    if (!ReadLong(aVariable->mMaximum, &maximum) || !ReadLong(aVariable->mMinimum, &minimum) ||
        !ReadLong(aVariable->mStep, &step) || step <= 0)
        return -1;
    // Swapped limits are put in order, so a range given as 10 to 0 works like 0 to 10.
    if (maximum < minimum) {
        int64_t t = maximum;
        maximum = minimum;
        minimum = t;
    }
    // A value outside the range moves to the nearer limit, whichever direction was asked for.
    if (aCurrent < minimum) {
        *aResult = minimum;
        return 1;
    }
    if (aCurrent > maximum) {
        *aResult = maximum;
        return 1;
    }
    // From here on aCurrent lies inside the range, so offset is never negative and the integer
    // divisions round down.
    int64_t offset = aCurrent - minimum;
    if (aUp) {
        // Steps are counted from the minimum, not from aCurrent. With 0 to 10 in steps of 3, 4
        // leads to (4 / 3 + 1) * 3 = 6, and 9 leads to 12, which is cut to the maximum 10.
        int64_t next = minimum + (offset / step + 1) * step;
        if (next > maximum)
            next = maximum;
        if (next <= aCurrent)
            return 0;
        *aResult = next;
        return 1;
    }
    // Index of the last step strictly below aCurrent: the offset divided by step, rounded up, less
    // one. With a minimum of 0 and a step of 3, both 4 and 6 give k = 1, hence the value 3.
    int64_t k = (offset + step - 1) / step - 1;
    if (k < 0)
        k = 0;
    int64_t value = minimum + k * step;
    // True only when minimum and maximum are equal, as a lower step otherwise stays below the
    // maximum.
    if (value >= maximum)
        return 0;
    *aResult = value;
    return 1;
}

} // namespace

// Finds the first service, in list order, of the same type and of at least the wanted version:
// asking for "x:y:1" accepts "x:y:2", but not the other way round. aLength bounds aType. A type
// without a colon or without a number after its last one finds nothing.
UPnPService* GenericCP_GetServiceFull(UPnPDevice* aDevice, const char* aType, int aLength)
{
    GENERICCP_CHECK_DEVICE(aDevice);
    if (aType == nullptr || aLength <= 0)
        return nullptr;
    int colon = ILibString_LastIndexOf(aType, aLength, ":", 1);
    if (colon < 0)
        return nullptr;
    uint32_t wanted = 0;
    if (!ReadUInt32(aType + colon + 1, (size_t)(aLength - colon - 1), &wanted))
        return nullptr;
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        const char* type = s->mServiceType;
        if (type == nullptr)
            continue;
        int length = (int)strlen(type);
        int serviceColon = ILibString_LastIndexOf(type, length, ":", 1);
        // Equal colon positions are checked first: they guarantee that type holds the colon + 1
        // bytes that memcmp reads. The colon itself is part of the comparison.
        if (serviceColon != colon || memcmp(type, aType, (size_t)colon + 1) != 0)
            continue;
        uint32_t version = 0;
        if (ReadUInt32(type + colon + 1, (size_t)(length - colon - 1), &version) && wanted <= version)
            return s;
    }
    return nullptr;
}

// A null aType becomes length 0, which GenericCP_GetServiceFull rejects.
UPnPService* GenericCP_GetService(UPnPDevice* aDevice, const char* aType)
{
    return GenericCP_GetServiceFull(aDevice, aType, aType != nullptr ? (int)strlen(aType) : 0);
}

// Names are compared with case. ReadStateVariable puts new variables at the head of the list, so
// of two with the same name the one described last is found. The result still belongs to the
// service.
UPnPStateVariable* GenericCP_GetStateVariable(UPnPService* aService, const char* aName)
{
    if (aService == nullptr || aName == nullptr)
        return nullptr;
    for (UPnPStateVariable* v = aService->mStateVariables; v != nullptr; v = v->mNext)
        if (v->mName != nullptr && strcmp(v->mName, aName) == 0)
            return v;
    return nullptr;
}

int GenericCP_HasStateVariable(UPnPService* aService, const char* aName)
{
    return GenericCP_GetStateVariable(aService, aName) != nullptr ? 1 : 0;
}

const char* GenericCP_GetStateVariableAsString(UPnPService* aService, const char* aName)
{
    UPnPStateVariable* v = GenericCP_GetStateVariable(aService, aName);
    if (v == nullptr)
        return nullptr;
    // A single allowed value leaves no choice, so it takes precedence over the default value. The
    // string returned belongs to the variable and must not be freed by the caller.
    if (v->mAllowedValueCount == 1)
        return v->mAllowedValues[0];
    return v->mDefaultValue;
}

int GenericCP_GetStateVariableAsBool(UPnPService* aService, const char* aName)
{
    return UPnPUtil_IsStrTrue(GenericCP_GetStateVariableAsString(aService, aName)) != 0 ? 1 : 0;
}

// aDefault is the answer for an unknown variable, and is also passed to the conversion of the
// limit's text. The maximum and step getters work the same way.
uint16_t GenericCP_GetUInt16VariableMinValue(UPnPService* aService, const char* aName, uint16_t aDefault)
{
    UPnPStateVariable* v = GenericCP_GetStateVariable(aService, aName);
    return v != nullptr ? UPnPUtil_GetUInt16(v->mMinimum, aDefault) : aDefault;
}

uint16_t GenericCP_GetUInt16VariableMaxValue(UPnPService* aService, const char* aName, uint16_t aDefault)
{
    UPnPStateVariable* v = GenericCP_GetStateVariable(aService, aName);
    return v != nullptr ? UPnPUtil_GetUInt16(v->mMaximum, aDefault) : aDefault;
}

uint16_t GenericCP_GetUInt16VariableStepValue(UPnPService* aService, const char* aName, uint16_t aDefault)
{
    UPnPStateVariable* v = GenericCP_GetStateVariable(aService, aName);
    return v != nullptr ? UPnPUtil_GetUInt16(v->mStep, aDefault) : aDefault;
}

// Joins the allowed values with commas into a new string, which the caller has to free.
// *aDefaultValue, in contrast, points into the variable; it is set before the early return, so it
// is null for an unknown name. Values come in stored order, the reverse of the description's.
char* GenericCP_GetAllowedValueList(UPnPService* aService, const char* aName, const char** aDefaultValue)
{
    UPnPStateVariable* v = GenericCP_GetStateVariable(aService, aName);
    if (aDefaultValue != nullptr)
        *aDefaultValue = v != nullptr ? v->mDefaultValue : nullptr;
    if (v == nullptr)
        return nullptr;
    std::string list;
    for (uint32_t i = 0; i < v->mAllowedValueCount; ++i) {
        if (i > 0)
            list += ',';
        // A comma inside a value gets a backslash, to tell it from a separator: "a,b" and "c"
        // become "a\,b,c".
        for (const char* p = GenericCP_Text(v->mAllowedValues[i]); *p != '\0'; ++p) {
            if (*p == ',')
                list += '\\';
            list += *p;
        }
    }
    return GenericCP_CopyString(list.data(), (int)list.size());
}

// Only listed values count: a variable limited by a range alone yields 0 for every value.
int GenericCP_IsAllowedValue(UPnPService* aService, const char* aName, const char* aValue)
{
    if (aService == nullptr || aValue == nullptr || aName == nullptr)
        return 0;
    for (UPnPStateVariable* v = aService->mStateVariables; v != nullptr; v = v->mNext) {
        if (v->mName == nullptr || strcmp(v->mName, aName) != 0)
            continue;
        for (uint32_t i = 0; i < v->mAllowedValueCount; ++i)
            if (v->mAllowedValues[i] != nullptr && strcmp(v->mAllowedValues[i], aValue) == 0)
                return 1;
    }
    return 0;
}

// Finds the nearest permitted value strictly above or below aCurrent when the variable has an
// allowed value list, and leaves ranges to StepInRange. A list takes precedence over a range.
// aResult may be null when the caller only wants to know whether there is a value.
int GenericCP_GetNextValidParameterValue(UPnPService* aService, const char* aName, long aCurrent, int aUp,
                                         long* aResult)
{
    if (aService == nullptr || aName == nullptr)
        return 0;
    const int64_t current = (int64_t)aCurrent;
    for (UPnPStateVariable* v = aService->mStateVariables; v != nullptr; v = v->mNext) {
        if (v->mName == nullptr || strcmp(v->mName, aName) != 0)
            continue;
        if (v->mAllowedValueCount > 0) {
            int64_t first = 0;
            // The first stored value decides whether the list is numeric at all; later entries
            // that are not numbers are just passed over.
            if (!ReadLong(v->mAllowedValues[0], &first))
                return 0;
            bool found = false;
            int64_t best = 0;
            for (uint32_t i = 0; i < v->mAllowedValueCount; ++i) {
                int64_t value = 0;
                if (!ReadLong(v->mAllowedValues[i], &value))
                    continue;
                // The list need not be sorted, so the closest candidate is kept while scanning:
                // with 40, 10, 20 and a current value of 20, up gives 40 and down gives 10.
                if (aUp != 0 ? (value > current && (!found || value < best))
                             : (value < current && (!found || value > best))) {
                    best = value;
                    found = true;
                }
            }
            if (!found)
                return 0;
            if (aResult != nullptr)
                *aResult = (long)best;
            return 1;
        }
        int64_t value = 0;
        int answer = StepInRange(v, current, aUp != 0, &value);
        // An unusable range ends the search, whereas an answer of 0 lets the loop try a further
        // variable of the same name.
        if (answer < 0)
            return 0;
        if (answer > 0) {
            if (aResult != nullptr)
                *aResult = (long)value;
            return 1;
        }
    }
    return 0;
}

namespace {

void Indent(int aIndent)
{
    for (int i = 0; i < aIndent; ++i)
        zoLog(kzoLog_Debug, kGenericCP_LogModule, " ");
}

} // namespace

void GenericCP_PrintUPnPDevice(int aIndent, UPnPDevice* aDevice)
{
    // Checked first so that the lists are not walked, nor each indent space logged, when debug
    // output is off.
    if (!zoLog_WillLog(kzoLog_Debug, kGenericCP_LogModule))
        return;
    GENERICCP_CHECK_DEVICE(aDevice);
    Indent(aIndent);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Device: %s\r\n", GenericCP_Text(aDevice->mDeviceType));
    Indent(aIndent);
    zoLog(kzoLog_Debug, kGenericCP_LogModule, "Name  : %s\r\n", GenericCP_Text(aDevice->mFriendlyName));
    for (UPnPService* s = aDevice->mFirstService; s != nullptr; s = s->mNext) {
        Indent(aIndent);
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "   Service: %s\r\n", GenericCP_Text(s->mServiceType));
        for (UPnPAction* a = s->mActions; a != nullptr; a = a->mNext) {
            Indent(aIndent);
            zoLog(kzoLog_Debug, kGenericCP_LogModule, "      Action: %s\r\n", GenericCP_Text(a->mName));
        }
    }
}
