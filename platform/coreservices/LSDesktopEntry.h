#pragma once

#include <optional>
#include <string>

// The few keys of a desktop entry file that login items use: the group
// "[Desktop Entry]" with its Type, Name, Exec and Hidden keys. Name and Exec
// follow the format's escapes; Exec's program is its first argument, quoted
// or not.
struct LSDesktopEntry {
    std::string type;
    std::string name;
    // The program of Exec, unquoted and unescaped; empty when Exec is absent
    // or cannot be read.
    std::string program;
    bool hidden = false;

    // None when the text has no "[Desktop Entry]" group.
    static std::optional<LSDesktopEntry> Parse(const std::string& text);
    // An autostart entry that starts the program without arguments; none
    // when the name or the program holds a control character, or the
    // program is not an absolute path.
    static std::optional<std::string> Make(const std::string& name, const std::string& program);
};
