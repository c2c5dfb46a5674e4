#pragma once

// Typed look-ups of members on parsed nlohmann-json values, each with a
// default for a missing member or one of another JSON type.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// The member when value is an object holding key with a JSON integer.
inline int64_t GetJSONInt(const nlohmann::json& value, const std::string& key, int64_t defaultValue)
{
    if (!value.is_object())
        return defaultValue;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer())
        return defaultValue;
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? defaultValue : static_cast<int64_t>(u);
    }
    return it->get<int64_t>();
}

// Copies the member into out when it is a JSON object.
inline bool GetJSONObject(const nlohmann::json& value, const std::string& key, nlohmann::json& out)
{
    if (!value.is_object())
        return false;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_object())
        return false;
    out = *it;
    return true;
}

// Copies the member into out when it is a JSON array.
inline bool GetJSONArray(const nlohmann::json& value, const std::string& key, nlohmann::json& out)
{
    if (!value.is_object())
        return false;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_array())
        return false;
    out = *it;
    return true;
}

// The member when it is a JSON string.
inline std::string GetJSONString(const nlohmann::json& value, const std::string& key, const std::string& defaultValue)
{
    if (!value.is_object())
        return defaultValue;
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : defaultValue;
}

inline bool GetJSONBool(const nlohmann::json& value, const std::string& key, bool defaultValue)
{
    if (!value.is_object())
        return defaultValue;
    const auto it = value.find(key);
    return it != value.end() && it->is_boolean() ? it->get<bool>() : defaultValue;
}

// The member at single precision when it is an integer or floating number.
inline float GetJSONFloat(const nlohmann::json& value, const std::string& key, float defaultValue)
{
    if (!value.is_object())
        return defaultValue;
    const auto it = value.find(key);
    return it != value.end() && it->is_number() ? it->get<float>() : defaultValue;
}

// Parses text; a discarded value (is_discarded) when it is not JSON.
inline nlohmann::json ParseJSONLeniently(const std::string& text)
{
    return nlohmann::json::parse(text, nullptr, false);
}
