/*
 * Carries a value from a bound object back to the model: it looks up the binding, reverses the
 * transformer if it can, and writes to the observed key path. Missing pieces end the call without
 * a write.
 */
#include "application/localization/HXBindings.h"

#include "platform/foundation/NSLog.h"
#include "platform/objc/NSValueTransformer.h"

namespace {

const char kOrigin[] = "-[NSObject(HXBindings) propagateValue:forBinding:]";

} // namespace

void HXBindings::propagateValue(NSObject& object, const nlohmann::json& value, const std::string& binding)
{
    // An unbound name is no error and returns without a log line.
    const auto info = object.infoForBinding(binding);
    if (!info)
        return;
    nlohmann::json propagated = value;
    if (info->options) {
        std::shared_ptr<NSValueTransformer> transformer = info->options->valueTransformer;
        const nlohmann::json& name = info->options->valueTransformerName;
        // A transformer instance in the options wins; the name is looked up only when there is
        // none.
        if (!transformer && name.is_string())
            transformer = NSValueTransformer::valueTransformerForName(name.get<std::string>());
        if (transformer) {
            // A one-way transformer does not stop the write: after the warning the value goes on
            // untransformed.
            if (transformer->allowsReverseTransformation())
                propagated = transformer->reverseTransformedValue(value);
            else
                NSLog("WARNING: binding \"%s\" has value transformer, but it doesn't allow reverse transformations "
                      "in %s",
                      binding.c_str(), kOrigin);
        }
    }
    // The binding refers to its target weakly; this lock keeps it alive through the write below.
    id observed = info->observedObject.lock();
    if (!observed) {
        NSLog("ERROR: NSObservedObjectKey was nil for binding \"%s\" in %s", binding.c_str(), kOrigin);
        return;
    }
    if (!info->observedKeyPath.is_string()) {
        NSLog("ERROR: NSObservedKeyPathKey was nil for binding \"%s\" in %s", binding.c_str(), kOrigin);
        return;
    }
    observed->setValueForKeyPath(propagated, info->observedKeyPath.get<std::string>());
}
