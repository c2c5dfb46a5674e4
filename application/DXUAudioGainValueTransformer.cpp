/*
 * Formats an audio gain as display text and registers a single instance under its name, however
 * often Register is called.
 */
#include "application/DXUAudioGainValueTransformer.h"

#include <cmath>
#include <mutex>
#include <string>

void DXUAudioGainValueTransformer::Register()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        NSValueTransformer::setValueTransformer(std::make_shared<DXUAudioGainValueTransformer>(), kName);
    });
}

nlohmann::json DXUAudioGainValueTransformer::transformedValue(const nlohmann::json& value) const
{
    long gain = 0;
    if (value.is_number_integer()) {
        gain = value.get<long>();
    } else if (value.is_number_float() && std::isfinite(value.get<double>())) {
        // The fraction is cut toward zero: -6.7 gives "-6 dB".
        gain = static_cast<long>(value.get<double>());
    } else {
        // NaN, infinity, booleans and null end here.
        return std::string();
    }
    return std::to_string(gain) + " dB";
}
