#ifndef UPNP_CONTROLPOINT_STACK_DEVICEMATCHEREVALUATOR_H
#define UPNP_CONTROLPOINT_STACK_DEVICEMATCHEREVALUATOR_H

#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoExpressionParser.h"
#include "platform/zoLog/zoExport.h"

// The property values of one device for the device-matching rules. Lives for
// one look-up.
class UPnPDeviceMatcherEvaluator : public zoSearchExpressionEvaluator {
public:
    // Value types.
    enum { kTypeInteger = 1, kTypeText = 2, kTypeDouble = 4 };

    UPnPDeviceMatcherEvaluator();
    ~UPnPDeviceMatcherEvaluator() override;

    // One property (a copy of the value is kept).
    void AddEntry(const char* aName, const char* aValue, int aType);
    // The comparison against the value of its property, found by the
    // canonical spelling of the property's ID (the written name when the ID
    // has none); false for a property without value.
    bool Evaluate(zoRelExpression* anExpression) override;

private:
    zoCustomHashTable_t* mProperties;
};

#endif
