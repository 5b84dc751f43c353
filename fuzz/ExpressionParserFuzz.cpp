// Parses arbitrary text as a search expression (as a device-matching rule and
// with every property accepted) and evaluates what parses.
#include "UPnP/ControlPoint/Stack/DeviceMatcherEvaluator.h"
#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"
#include "platform/zo/zoExpressionParser.h"

#include <cstdint>
#include <string>

namespace {

class AnyProperty : public zoExpressionParser {
public:
    explicit AnyProperty(const zoCString& aText) : zoExpressionParser(aText) {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    std::string text(reinterpret_cast<const char*>(aData), aSize);
    zoCString rule(text.c_str());
    UPnPDeviceMatcherEvaluator evaluator;
    evaluator.AddEntry("FriendlyName", "Living room", UPnPDeviceMatcherEvaluator::kTypeText);
    evaluator.AddEntry("ModelNumber", "1.3.0", UPnPDeviceMatcherEvaluator::kTypeText);
    evaluator.AddEntry("ModelNumber.d", "1.3", UPnPDeviceMatcherEvaluator::kTypeDouble);
    evaluator.AddEntry("UPC", "42", UPnPDeviceMatcherEvaluator::kTypeInteger);
    UPnPDeviceMatcherParser parser(rule);
    if (parser.Parse())
        parser.Evaluate(&evaluator);
    AnyProperty any(rule);
    if (any.Parse())
        any.Evaluate(&evaluator);
    return 0;
}
