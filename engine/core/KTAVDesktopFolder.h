#pragma once

#include <string>

// The file-system path of the user's desktop folder; empty when none is known.
std::string GetDesktopFolder();
