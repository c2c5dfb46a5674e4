/*
 * Provides helpers for bounded C strings, text encoding, UTF-8 checks and simple std::string
 * editing. Encoding goes through iconv into a fixed work area, and only a complete conversion is
 * copied out; the std::string form wraps the buffer form. The UTF-8 validator walks the data by
 * asking for the length of one sequence at a time. The functions share no state between calls.
 */
#include "portable-core/text/KTAVStringUtils.h"

#include <cstdlib>
#include <cstring>
#include <iconv.h>

#include "portable-core/text/KTAVURLEncode.h"

void KTAVStringAppendBounded(char* buffer, int capacity, const char* text)
{
    if (buffer == nullptr || text == nullptr || capacity <= 0)
        return;
    const size_t cap = static_cast<size_t>(capacity);
    const size_t used = strnlen(buffer, cap);
    // Without a terminator inside the capacity there is no known end to append at, so the buffer
    // stays unchanged.
    if (used >= cap)
        return;
    // One byte is held back for the terminator: with capacity 8, "hello" plus "world" gives
    // "hellowo".
    const size_t room = cap - used - 1;
    const size_t add = strnlen(text, room);
    memcpy(buffer + used, text, add);
    buffer[used + add] = '\0';
}

// The caller releases the copy with free. Null text or a maxLength of 0 or less gives an empty
// string; null is returned only when the allocation fails.
char* KTAVStringDuplicate(const char* text, int maxLength)
{
    const size_t limit = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
    const size_t length = text != nullptr ? strnlen(text, limit) : 0;
    char* copy = static_cast<char*>(calloc(length + 1, 1));
    if (copy != nullptr && length > 0)
        memcpy(copy, text, length);
    return copy;
}

namespace {

// Copies the input as C text into output: at most inputLength bytes, up to
// its first NUL, always leaving output terminated. The input is a counted
// range that need not end in a NUL, so it is never read past its length.
void CopyInputAsText(const char* input, int inputLength, char* output, size_t outputSize)
{
    if (outputSize == 0)
        return;
    const size_t limit = inputLength > 0 ? static_cast<size_t>(inputLength) : 0;
    // strnlen stops at the smaller of the input length and the room left beside the terminator.
    size_t n = strnlen(input, limit < outputSize - 1 ? limit : outputSize - 1);
    memcpy(output, input, n);
    output[n] = '\0';
}

// Output of one conversion fits this work area, or the conversion fails.
constexpr size_t kConversionArea = 4096;

// Runs the whole input through the converter into work; false on an invalid
// or incomplete sequence or when the output does not fit the work area.
bool ConvertAll(iconv_t converter, const char* input, size_t inputLength, char* work, size_t& produced)
{
    // iconv takes a non-const pointer but does not modify the input characters.
    char* in = const_cast<char*>(input);
    size_t inLeft = inputLength;
    char* out = work;
    size_t outLeft = kConversionArea;
    produced = 0;
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
        return false;
    // Flush any shift state the target encoding keeps.
    if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return false;
    produced = kConversionArea - outLeft;
    return true;
}

} // namespace

// When the conversion cannot be opened or fails, output receives the raw input as terminated text
// and the result is still false. Null arguments leave output untouched.
bool KTAVConvertTextEncoding(const char* input, int inputLength, const char* fromCode,
                             char* output, size_t outputSize, const char* toCode)
{
    if (input == nullptr || fromCode == nullptr || output == nullptr || toCode == nullptr)
        return false;
    iconv_t converter = iconv_open(toCode, fromCode);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        CopyInputAsText(input, inputLength, output, outputSize);
        return false;
    }
    char work[kConversionArea];
    size_t produced = 0;
    const size_t length = inputLength > 0 ? static_cast<size_t>(inputLength) : 0;
    const bool ok = ConvertAll(converter, input, length, work, produced);
    iconv_close(converter);
    if (!ok) {
        CopyInputAsText(input, inputLength, output, outputSize);
        return false;
    }
    // A result that is too long is cut to outputSize, possibly within a character, and then has no
    // terminator. A shorter one is padded with zeros to the end of the buffer.
    const size_t n = produced < outputSize ? produced : outputSize;
    memcpy(output, work, n);
    if (n < outputSize)
        memset(output + n, 0, outputSize - n);
    return true;
}

bool KTAVConvertTextEncodingToString(const char* input, unsigned length, const char* fromCode,
                                     std::string& out, const char* toCode)
{
    out.clear();
    if (input == nullptr || fromCode == nullptr || toCode == nullptr)
        return false;
    // Four output bytes are allowed for each input byte, plus room for a terminator. The 4096-byte
    // work area still applies, so a longer converted text fails.
    const size_t size = 4 * static_cast<size_t>(length) + 4;
    char* work = static_cast<char*>(malloc(size));
    if (work == nullptr)
        return false;
    const int inputLength = length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length);
    const bool ok = KTAVConvertTextEncoding(input, inputLength, fromCode, work, size, toCode);
    // On failure the work buffer may hold the raw input, so it is discarded and out stays empty.
    // On success the text ends at the first NUL, which cuts targets with zero bytes inside
    // characters, such as UTF-16.
    if (ok)
        out.assign(work, strnlen(work, size));
    free(work);
    return ok;
}

// Returns 1 to 4 for a well-formed sequence at s and 0 for an invalid, truncated or empty one.
size_t KTAVUTF8SequenceLength(const unsigned char* s, size_t available)
{
    if (available == 0)
        return 0;
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    size_t n;
    // Leads C0 and C1 could only start overlong forms, and those above F4 would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else
        return 0;
    if (available < n)
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    if (n == 3) {
        // The first two bytes are enough, because the limits are multiples of 64 and the last byte
        // adds less than that. E0 9F gives 0x7C0, an overlong form, and ED A0 gives 0xD800, a
        // surrogate; both are refused.
        const unsigned value = ((lead & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6);
        if (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
    } else if (n == 4) {
        // Here too the second byte decides: F0 8F gives 0xF000, which is too small, and F4 90
        // gives 0x110000, which is too large.
        const unsigned value = ((lead & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12);
        if (value < 0x10000 || value > 0x10FFFF)
            return 0;
    }
    return n;
}

bool KTAVIsValidUTF8(const char* data, size_t length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < length) {
        const size_t n = KTAVUTF8SequenceLength(s + i, length - i);
        if (n == 0)
            return false;
        // n is at least 1 here and at most the bytes left, so the loop advances and ends exactly
        // at length. Empty data is valid.
        i += n;
    }
    return true;
}

bool KTAVStringStartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool KTAVStringEndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap for a suffix longer than the
    // text. An empty suffix matches.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool KTAVStringContains(const std::string& text, const std::string& part)
{
    if (text.size() < part.size())
        return false;
    return text.find(part) != std::string::npos;
}

std::string KTAVStringReplaceFirst(const std::string& text, const std::string& search,
                                   const char* replacement)
{
    std::string result = text;
    // An empty search would match at position 0 and insert the replacement there. A null
    // replacement removes the match.
    if (search.empty())
        return result;
    const size_t at = result.find(search);
    if (at != std::string::npos)
        result.replace(at, search.size(), replacement != nullptr ? replacement : "");
    return result;
}

std::string KTAVStringReplaceAll(const std::string& text, const std::string& search,
                                 const std::string& replacement)
{
    // An empty search would match without moving forward, and the loop would not end.
    if (search.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(search, from);
        if (at == std::string::npos)
            break;
        // Matches are sought only in the original text, so inserted replacements are not searched
        // again. Replacing "aa" by "b" in "aaa" gives "ba".
        result.append(text, from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

// Empty pieces are kept: "a,,b," split at "," gives "a", "", "b" and "". The result has at least
// one piece, even for an empty text.
std::vector<std::string> KTAVStringSplit(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string::npos)
            break;
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

std::string KTAVStringJoin(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string result;
    for (const std::string& part : parts) {
        // Tests the text built so far and not the position, so leading empty parts add no
        // separator, while {"a", "", "b"} joined by "," gives "a,,b".
        if (!result.empty())
            result += separator;
        result += part;
    }
    return result;
}

std::string KTAVURLEncodeString(const std::string& text)
{
    // Empty text is answered here without calling the encoder.
    if (text.empty())
        return std::string();
    return KTAVURLEncode(text);
}
