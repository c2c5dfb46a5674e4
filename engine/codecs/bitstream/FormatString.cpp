/*
 * Formats printf-style arguments into a std::string: the variadic function hands its list to the
 * va_list one, which formats in one pass or, if the guess was short, two.
 */
#include "engine/codecs/bitstream/FormatString.h"

#include <cstdio>
#include <cstring>

std::string FormatStringV(const char* format, va_list arguments) {
    if (!format)
        return {};
    // A first guess from the format's length, then once more at the exact size.
    std::string text(5 * std::strlen(format) + 100, '\0');
    va_list copy;
    // vsnprintf uses up the list it is given, so each pass needs its own copy.
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    // The count leaves out the terminator: 109 characters fit a 110-byte guess, 110 do not.
    if (static_cast<size_t>(needed) >= text.size()) {
        text.assign(static_cast<size_t>(needed) + 1, '\0');
        va_copy(copy, arguments);
        const int written = std::vsnprintf(text.data(), text.size(), format, copy);
        va_end(copy);
        if (written != needed)
            return {};
    }
    text.resize(static_cast<size_t>(needed));
    return text;
}

std::string FormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}
