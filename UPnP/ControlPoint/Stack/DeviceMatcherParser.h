#ifndef UPNP_CONTROLPOINT_STACK_DEVICEMATCHERPARSER_H
#define UPNP_CONTROLPOINT_STACK_DEVICEMATCHERPARSER_H

#include "platform/zo/zoExpressionParser.h"
#include "platform/zoLog/zoExport.h"

// One device-matching rule: a search expression over the properties of a
// device description. Property names are read without regard to case; the
// operator "derivedfrom" is refused.
class UPnPDeviceMatcherParser : public zoExpressionParser {
public:
    // Property IDs (position in the table + 1).
    enum {
        kFriendlyName = 1,
        kManufacturer,
        kManufacturerURL,
        kModelDescription,
        kModelName,
        kModelNumber,
        kModelNumberDouble,
        kModelURL,
        kSerialNumber,
        kUPC,
        kServer,
        kPropertyCount = kServer
    };

    explicit UPnPDeviceMatcherParser(const zoCString& aText) : zoExpressionParser(aText) {}

    // The property's ID; -1 for a name outside the table.
    int GetPropertyID(const zoCString& aName) override;
    bool OperandSupported(const char* anOperator) override;

    // The canonical spelling of a property ID, NULL outside the table.
    static const char* GetPropertyName(int anID);
};

#endif
