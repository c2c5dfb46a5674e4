#include "portable-core/objects/SignatureText.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

const char* ExtractSignatureTypes(const char* text, int32_t& length)
{
    int32_t angle = 0;
    int32_t square = 0;
    int32_t commas = 0;
    int32_t firstOpen = -1;
    int32_t lastClose = -1;
    bool error = false;
    int32_t size = 0;
    for (; text[size] != '\0'; ++size) {
        if (error)
            continue;
        switch (text[size]) {
        case ',':
            ++commas;
            break;
        case '<':
            if (firstOpen == -1 && square == 0)
                firstOpen = size;
            ++angle;
            break;
        case '>':
            if (square == 0)
                lastClose = size;
            if (angle <= 0)
                error = true;
            --angle;
            break;
        case '[':
            if (angle == 0)
                ++square;
            break;
        case ']':
            if (angle == 0) {
                if (square <= 0)
                    error = true;
                --square;
            }
            break;
        default:
            break;
        }
    }

    const char* start = text;
    int32_t count = size;
    if (!error && angle == 0 && square == 0 && firstOpen != -1 && lastClose != -1) {
        start = text + firstOpen + 1;
        count = lastClose - firstOpen - 1;
    }
    if (commas == 0) {
        while (count > 1 && *start >= '0' && *start <= '9') {
            ++start;
            --count;
        }
        for (const char* keyword : {"class ", "struct ", "union ", "enum "}) {
            const int32_t keywordLength = static_cast<int32_t>(std::strlen(keyword));
            if (count >= keywordLength && std::strncmp(start, keyword, keywordLength) == 0) {
                start += keywordLength;
                count -= keywordLength;
                break;
            }
        }
    }
    length = count;
    return start;
}

namespace {

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to, bool wholeWords)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        const size_t end = at + from.size();
        const bool bounded = !wholeWords || ((at == 0 || !IsIdentifierChar(text[at - 1])) &&
                                             (end == text.size() || !IsIdentifierChar(text[end])));
        if (!bounded) {
            at = end;
            continue;
        }
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// One type as the other compiler prints it: "short int" -> "short",
// "const B&" -> "const B &", "int* const" -> "int *const", and closing angle
// brackets without blanks.
std::string NormaliseType(std::string type)
{
    ReplaceAll(type, "std::__cxx11::", "std::", false);
    ReplaceAll(type, "{anonymous}", "(anonymous namespace)", false);
    static const std::pair<std::string_view, std::string_view> kBuiltins[] = {
        {"long long unsigned int", "unsigned long long"},
        {"long unsigned int", "unsigned long"},
        {"short unsigned int", "unsigned short"},
        {"long long int", "long long"},
        {"long int", "long"},
        {"short int", "short"},
    };
    for (const auto& [from, to] : kBuiltins)
        ReplaceAll(type, from, to, true);

    std::string out;
    out.reserve(type.size() + 8);
    for (size_t i = 0; i < type.size(); ++i) {
        const char c = type[i];
        if (c == '*' || c == '&') {
            const char before = out.empty() ? ' ' : out.back();
            if (before != ' ' && before != '(' && before != '*' && before != '&' && before != ':')
                out.push_back(' ');
            out.push_back(c);
            continue;
        }
        if (c == ' ' && !out.empty() && out.back() == '*') {
            const std::string_view rest = std::string_view(type).substr(i + 1);
            if (rest.starts_with("const") || rest.starts_with("volatile"))
                continue;
        }
        if (c == ' ' && !out.empty() && out.back() == '>' && i + 1 < type.size() && type[i + 1] == '>')
            continue;
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> SplitTopLevel(std::string_view list)
{
    std::vector<std::string> parts;
    int depth = 0;
    size_t begin = 0;
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == '<' || c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == '>' || c == ')' || c == ']' || c == '}')
            --depth;
        else if (c == ',' && depth <= 0) {
            std::string_view part = list.substr(begin, i - begin);
            while (!part.empty() && part.front() == ' ')
                part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ')
                part.remove_suffix(1);
            if (!part.empty() || i < list.size())
                parts.emplace_back(part);
            begin = i + 1;
        }
    }
    return parts;
}

std::string SpaceClosingAngles(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '>')
            out.push_back(' ');
    }
    return out;
}

} // namespace

std::string NormaliseSignatureText(const char* prettyFunction)
{
    const std::string_view text(prettyFunction);
    std::string_view list;
    if (const size_t at = text.find("[with TYPES = {"); at != std::string_view::npos && text.ends_with("}]")) {
        const size_t begin = at + std::strlen("[with TYPES = {");
        list = text.substr(begin, text.size() - 2 - begin);
    } else if (const size_t at2 = text.find("[TYPES = <"); at2 != std::string_view::npos && text.ends_with(">]")) {
        const size_t begin = at2 + std::strlen("[TYPES = <");
        list = text.substr(begin, text.size() - 2 - begin);
    } else {
        return std::string(text);
    }

    std::string joined;
    for (const std::string& type : SplitTopLevel(list)) {
        if (!joined.empty())
            joined += ", ";
        joined += NormaliseType(type);
    }
    return "static const char *" + SpaceClosingAngles("TSignatureIDString<" + joined + ">") +
           "::Get() [TYPES = <" + joined + ">]";
}

const char* MakeSignatureText(const char* prettyFunction)
{
    const std::string text = NormaliseSignatureText(prettyFunction);
    // Never freed: registrations may read it from exit handlers.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
