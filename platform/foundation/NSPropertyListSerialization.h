#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Property lists in their XML form, read as JSON values: dict as object,
// array, string, integer, real, true and false; date and data keep their
// text.
class NSPropertyListSerialization {
public:
    // Nothing when the file cannot be read or is no XML property list.
    static std::optional<nlohmann::json> propertyListWithContentsOfFile(const std::string& path);
    static std::optional<nlohmann::json> propertyListWithData(const std::string& xml);
};
