#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The reader of strings files: entries "key" = "value"; (or "key"; for a
// value equal to its key) with /* */ and // comments, backslash escapes
// (\" \\ \n \t \r, \Uxxxx, octal) and unquoted simple words. The file is
// UTF-8, with or without a byte-order mark, or UTF-16 with one. Keys and
// values come out as UTF-8; a later entry of a key replaces an earlier one.
class NSStringsFile {
public:
    // Nothing when the file cannot be read or is no strings file.
    static std::optional<std::map<std::string, std::string>> dictionaryWithContentsOfFile(const std::string& path);
    static std::optional<std::map<std::string, std::string>> dictionaryWithData(std::string_view bytes);
};
