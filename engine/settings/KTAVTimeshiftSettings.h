#pragma once

#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVJSONSerializationInterface.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// Whether and how the engine keeps a timeshift buffer, and how long it is.
// Durations are held in microseconds and stored as whole seconds.
class KTAVTimeshiftSettings : public KTAVJSONSerializationInterface {
public:
    enum StartMode : int32_t { Disabled = 0, Manual = 1, Automatic = 2 };

    // Longest size "Settings.json" may give: one year (checked after the
    // file is read; the record's own reader takes any 32-bit value).
    static constexpr int64_t kMaxSizeSeconds = 366LL * 24 * 3600;

    KTAVTimeshiftSettings();
    // The defaults, then the text read as FromJSON reads it.
    explicit KTAVTimeshiftSettings(const std::string& text);

    // Indented text (four blanks).
    std::string ToJSON() const override;
    // Takes the values of the record the text gives; text that is not a JSON
    // object gives every default. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    bool operator==(const KTAVTimeshiftSettings& other) const;
    bool operator!=(const KTAVTimeshiftSettings& other) const { return !(*this == other); }

    int32_t mStartMode = Automatic;
    KTAVDuration mSizeMin = KTAVDuration::OneMinute() * 5;
    KTAVDuration mSizeMax = KTAVDuration::OneHour() * 4;
    KTAVDuration mSize = KTAVDuration::OneHour() * 2;
};

nlohmann::json TimeshiftSettingsToJSONValue(const KTAVTimeshiftSettings& settings);
// Each member independently: a 32-bit JSON integer as it is, else its default.
KTAVTimeshiftSettings TimeshiftSettingsFromJSONValue(const nlohmann::json& value);
