#pragma once

// The engine-wide application names and the data folders named after them.

#include <string>

// Replaces the three names; called once at start, before the manager exists.
void SetApplicationNames(const std::string& internalName, const std::string& displayName,
                         const std::string& thirdName);
// The internal name when internal is set, else the display name.
std::string GetApplicationName(bool internal);
// "Velmora" or "Velmora Systems".
std::string GetCompanyName(bool shortForm);

// The user's data folder joined with "Velmora" and the display name, each
// level created with its parents when create is set (failures are silent).
// Empty when no home folder is known, so nothing is written elsewhere.
std::string GetApplicationSupportFolder(bool create);
// The user's videos folder joined with the display name; empty when no home
// folder is known.
std::string GetMoviesFolder(bool create);
