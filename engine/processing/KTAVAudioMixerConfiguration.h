#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"
#include "engine/processing/KTAVAudioMixerInputChannel.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>

// The PCM audio mixer's table of its eight inputs and its JSON text: an
// object whose "inputChannels" array lists the inputs that hold a source ID
// (so an entry's position is not its input number), or "null" when none
// does. Every number read passes through single precision.
class KTAVAudioMixerConfiguration : public KTAVJSONSerializationInterface {
public:
    static constexpr int kInputCount = 8;

    // Gains 1.0, meter readings -144, fall rates 48, no IDs.
    KTAVAudioMixerConfiguration() = default;
    // Reads the eight records from a parsed value; throws the JSON library's
    // error for a root that is not an object, one without "inputChannels",
    // or an "inputChannels" that is neither an array nor null.
    explicit KTAVAudioMixerConfiguration(const nlohmann::json& root);
    ~KTAVAudioMixerConfiguration() override = default;

    // 4-space indented text, keys in byte order, non-ASCII unescaped and
    // invalid UTF-8 replaced; never throws.
    std::string ToJSON() const override;
    // Ok, or ErrInvalidParameter with the configuration unchanged when the
    // text is not JSON or not a configuration.
    KTAVResult FromJSON(const std::string& text) override;

    // Strict parse; the JSON library's errors pass on.
    static KTAVAudioMixerConfiguration Parse(const std::string& text);

    KTAVAudioMixerInputChannel& operator[](int input) { return mInputs[input]; }
    const KTAVAudioMixerInputChannel& operator[](int input) const { return mInputs[input]; }

private:
    std::array<KTAVAudioMixerInputChannel, kInputCount> mInputs;
};
