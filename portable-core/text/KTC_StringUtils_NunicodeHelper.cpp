#include "portable-core/text/KTC_StringUtils_NunicodeHelper.h"

#include <cstdint>
#include <utf8proc.h>
#include <vector>

namespace {

// One-to-many case mappings that the simple per-code-point tables lack.
struct SpecialMapping {
    unsigned codePoint;
    unsigned mapped[3];
};

const SpecialMapping kSpecialUpper[] = {
    {0x00DF, {0x0053, 0x0053, 0}},      {0x0149, {0x02BC, 0x004E, 0}},
    {0x01F0, {0x004A, 0x030C, 0}},      {0x0390, {0x0399, 0x0308, 0x0301}},
    {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552, 0}},
    {0x1E96, {0x0048, 0x0331, 0}},      {0x1E97, {0x0054, 0x0308, 0}},
    {0x1E98, {0x0057, 0x030A, 0}},      {0x1E99, {0x0059, 0x030A, 0}},
    {0x1E9A, {0x0041, 0x02BE, 0}},      {0x1F50, {0x03A5, 0x0313, 0}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}}, {0xFB00, {0x0046, 0x0046, 0}},
    {0xFB01, {0x0046, 0x0049, 0}},      {0xFB02, {0x0046, 0x004C, 0}},
    {0xFB03, {0x0046, 0x0046, 0x0049}}, {0xFB04, {0x0046, 0x0046, 0x004C}},
    {0xFB05, {0x0053, 0x0054, 0}},      {0xFB06, {0x0053, 0x0054, 0}},
    {0xFB13, {0x0544, 0x0546, 0}},      {0xFB14, {0x0544, 0x0535, 0}},
    {0xFB15, {0x0544, 0x053B, 0}},      {0xFB16, {0x054E, 0x0546, 0}},
    {0xFB17, {0x0544, 0x053D, 0}},
};

const SpecialMapping kSpecialLower[] = {
    {0x0130, {0x0069, 0x0307, 0}},
};

template <size_t N>
const SpecialMapping* FindSpecial(const SpecialMapping (&table)[N], unsigned codePoint)
{
    for (const SpecialMapping& m : table)
        if (m.codePoint == codePoint)
            return &m;
    return nullptr;
}

char* EncodeUTF8(unsigned cp, char* out)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    if (cp < 0x80) {
        *o++ = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
        *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 0x07));
        *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    return reinterpret_cast<char*>(o);
}

// Reads one code point, taking the length from the lead byte alone and not
// checking continuation bytes; never reads past end. Returns the next position.
const unsigned char* ReadCodePoint(const unsigned char* p, const unsigned char* end, unsigned& cp)
{
    const unsigned char lead = *p;
    size_t n;
    if (lead < 0x80) {
        cp = lead;
        return p + 1;
    } else if (lead < 0xE0) {
        n = 2;
        cp = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        n = 3;
        cp = lead & 0x0Fu;
    } else {
        n = 4;
        cp = lead & 0x07u;
    }
    ++p;
    for (size_t k = 1; k < n && p < end && *p != 0; ++k, ++p)
        cp = (cp << 6) | (*p & 0x3Fu);
    return p;
}

std::vector<int32_t> FoldedCodePoints(const std::string& text)
{
    std::vector<int32_t> folded;
    folded.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end && *p != 0) {
        unsigned cp = 0;
        p = ReadCodePoint(p, end, cp);
        utf8proc_int32_t buffer[8];
        int boundClass = 0;
        const utf8proc_ssize_t n = cp <= 0x10FFFF
            ? utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), buffer, 8,
                                      UTF8PROC_CASEFOLD, &boundClass)
            : -1;
        if (n <= 0 || n > 8)
            folded.push_back(static_cast<int32_t>(cp));
        else
            folded.insert(folded.end(), buffer, buffer + n);
    }
    return folded;
}

} // namespace

void* KTC_StringUtils_NunicodeHelper::MapCase(unsigned codePoint, void* out, bool toLower,
                                              WriteCallback write)
{
    char* position = static_cast<char*>(out);
    const SpecialMapping* special = toLower ? FindSpecial(kSpecialLower, codePoint)
                                            : FindSpecial(kSpecialUpper, codePoint);
    if (special != nullptr) {
        for (unsigned mapped : special->mapped)
            if (mapped != 0)
                position = write(mapped, position);
        return position;
    }
    unsigned mapped = codePoint;
    if (codePoint <= 0x10FFFF) {
        const auto cp = static_cast<utf8proc_int32_t>(codePoint);
        mapped = static_cast<unsigned>(toLower ? utf8proc_tolower(cp) : utf8proc_toupper(cp));
    }
    return write(mapped, position);
}

char* KTC_StringUtils_NunicodeHelper::_MyToLower(unsigned codePoint, char* out)
{
    return static_cast<char*>(MapCase(codePoint, out, true, &EncodeUTF8));
}

char* KTC_StringUtils_NunicodeHelper::_MyToUpper(unsigned codePoint, char* out)
{
    return static_cast<char*>(MapCase(codePoint, out, false, &EncodeUTF8));
}

std::string KTC_StringUtils_NunicodeHelper::ConvertCase(const std::string& text, bool toLower)
{
    // The widest mappings give three bytes per byte read (a two-byte letter
    // such as U+0390 becomes three two-byte code points), and a reader that
    // takes n bytes yields a code point of at most n bytes; so 4 x length + 4
    // holds the result and its NUL.
    std::string output(text.size() * 4 + 4, '\0');
    char* out = output.data();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end && *p != 0) {
        unsigned cp = 0;
        p = ReadCodePoint(p, end, cp);
        out = toLower ? _MyToLower(cp, out) : _MyToUpper(cp, out);
    }
    output.resize(static_cast<size_t>(out - output.data()));
    return output;
}

int KTC_StringUtils_NunicodeHelper::CompareNoCase(const std::string& a, const std::string& b)
{
    const std::vector<int32_t> fa = FoldedCodePoints(a);
    const std::vector<int32_t> fb = FoldedCodePoints(b);
    const size_t n = fa.size() < fb.size() ? fa.size() : fb.size();
    for (size_t i = 0; i < n; ++i)
        if (fa[i] != fb[i])
            return fa[i] < fb[i] ? -1 : 1;
    if (fa.size() == fb.size())
        return 0;
    return fa.size() < fb.size() ? -1 : 1;
}
