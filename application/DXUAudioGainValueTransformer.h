#pragma once

#include "platform/objc/NSValueTransformer.h"

// A gain as display text: a number gives its integer value and " dB" ("-6
// dB"), anything else the empty text. It does not turn text back into a gain.
class DXUAudioGainValueTransformer : public NSValueTransformer {
public:
    static constexpr const char* kName = "DXUAudioGainValueTransformer";
    // Registers one under its name, once.
    static void Register();

    bool allowsReverseTransformation() const override { return false; }
    nlohmann::json transformedValue(const nlohmann::json& value) const override;
};
