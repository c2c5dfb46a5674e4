/*
 * Builds strings-file lines in memory and writes them to standard output by length, so percent
 * signs and zero bytes in a text pass through as they are.
 */
#include "application/localization/HXStringsDump.h"

#include <cstdio>

std::string HXStringsDump::escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Both characters get a backslash in front: say "hi" becomes say \"hi\", and a single
        // backslash becomes two.
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string HXStringsDump::commentText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')
            out.push_back(' ');
    }
    return out;
}

void HXStringsDump::printEntry(const std::string& key, const std::string& value)
{
    const std::string line = "\"" + escaped(key) + "\" = \"" + escaped(value) + "\";\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void HXStringsDump::printHeader(const std::string& kind, const std::string& text)
{
    const std::string comment = "\n/* " + kind + ": " + commentText(text) + " */\n";
    std::fwrite(comment.data(), 1, comment.size(), stdout);
    // Takes the raw text, because printEntry does its own escaping; the comment's extra space must
    // not reach the key.
    printEntry(text, text);
}
