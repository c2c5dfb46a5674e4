#pragma once

#include <string>

// The strings-file entries that interface localisation prints to standard
// output. Double quotes and backslashes in texts are escaped, and a "*/" in a
// comment is broken up, so that every dump reads back as a strings file.
class HXStringsDump {
public:
    // "\"<key>\" = \"<value>\";\n"
    static void printEntry(const std::string& key, const std::string& value);
    // "\n/* <kind>: <text> */\n\"<text>\" = \"<text>\";\n"
    static void printHeader(const std::string& kind, const std::string& text);

    static std::string escaped(const std::string& text);
    static std::string commentText(const std::string& text);
};
