/*
 * Maps property names to IDs and back through one table, whose order has to follow the ID enum.
 */
#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"

#include <cstring>
#include <strings.h>

namespace {

const char* const kProperties[UPnPDeviceMatcherParser::kPropertyCount] = {
    "FriendlyName", "Manufacturer",  "ManufacturerURL", "ModelDescription", "ModelName", "ModelNumber",
    "ModelNumber.d", "ModelURL",     "SerialNumber",    "UPC",              "Server"};

} // namespace

int UPnPDeviceMatcherParser::GetPropertyID(const zoCString& aName)
{
    for (int i = 0; i < kPropertyCount; ++i) {
        // Whole names are compared, so "modelnumber.d" passes over index 5, matches index 6 and
        // yields 7, kModelNumberDouble.
        if (strcasecmp(aName.c_str(), kProperties[i]) == 0)
            return i + 1;
    }
    return -1;
}

bool UPnPDeviceMatcherParser::OperandSupported(const char* anOperator)
{
    // A null operator passes; this match is case-sensitive, unlike that of names.
    return anOperator == nullptr || strcmp(anOperator, "derivedfrom") != 0;
}

const char* UPnPDeviceMatcherParser::GetPropertyName(int anID)
{
    if (anID < 1 || anID > kPropertyCount)
        return nullptr;
    return kProperties[anID - 1];
}
