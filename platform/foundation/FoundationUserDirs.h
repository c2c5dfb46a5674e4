#pragma once

#include <string>

// The user's home folder without trailing "/"; empty when none is known.
std::string FoundationHomeFolder();

// The folder a user-dirs entry names ("XDG_DESKTOP_DIR", "XDG_VIDEOS_DIR"...)
// in $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs): a quoted
// absolute path or one starting with "$HOME". Empty when there is no usable entry.
std::string FoundationUserDirsEntry(const std::string& key, const std::string& home);

// The entry for key, else fallbackName inside the home folder; empty when no
// home folder is known.
std::string FoundationUserFolder(const std::string& key, const std::string& fallbackName);
