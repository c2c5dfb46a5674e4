#pragma once

#include <optional>
#include <string>

// OBS Studio as the system knows it, by its bundle identifier; every answer
// is taken afresh and nothing is kept.

inline constexpr const char* kDXUOBSBundleIdentifier = "com.obsproject.obs-studio";

// The application's path; none when the system knows no such application.
std::optional<std::string> DXUOBSApplicationPath();
// Whether that path names an existing file or folder.
bool DXUIsOBSInstalled();
// "CFBundleShortVersionString" of the bundle at that path, exactly as stored;
// none without a path, a bundle or the value.
std::optional<std::string> DXUOBSVersion();
// Whether an instance of OBS Studio runs.
bool DXUIsOBSRunning();
