#pragma once

#include <cstdarg>
#include <string>

// printf into a text: the HEVC analyser's texts and dumps format through it.
// An empty text when formatting fails.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
