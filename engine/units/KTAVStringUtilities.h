#pragma once

#include <string>

// The text without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string KTAVTrimString(const std::string& text);
