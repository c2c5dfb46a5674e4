#include "portable-core/JSON/CQJSONReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <system_error>
#include <utility>

#include "portable-core/JSON/CQJSONScalars.h"
#include "portable-core/JSON/CQJSONScan.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

bool IsWhiteSpace(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The value of a hexadecimal digit, or -1.
int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Whether [p, end) is a JSON number; a leading "+" is taken as well.
bool IsWellFormedNumber(const unsigned char* p, const unsigned char* end)
{
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    if (p == end || !IsDigit(*p))
        return false;
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && IsDigit(*p))
            ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !IsDigit(*p))
            return false;
        while (p < end && IsDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        if (p == end || !IsDigit(*p))
            return false;
        while (p < end && IsDigit(*p))
            ++p;
    }
    return p == end;
}

class Reader {
public:
    Reader(const char* text, size_t length)
        : mPos(reinterpret_cast<const unsigned char*>(text)), mEnd(mPos + length)
    {
    }

    CQJSONObject* ReadObject();
    CQJSONArray* ReadArray(bool nested);

    // True when nothing was damaged and only white space is left. The "}"
    // that a trailing comma left in place is the top-level object's own.
    bool ReadWhole()
    {
        SkipWhiteSpace();
        if (mPos == mTrailingBrace) {
            ++mPos;
            SkipWhiteSpace();
        }
        return !mDamaged && mPos == mEnd;
    }
    // Whether a container lay deeper than kCQJSONMaxDepth.
    bool TooDeep() const { return mTooDeep; }

private:
    bool AtEnd() const { return mPos >= mEnd || *mPos == 0; }
    void SkipWhiteSpace()
    {
        while (!AtEnd() && IsWhiteSpace(*mPos))
            ++mPos;
    }
    bool Literal(const char* word, size_t length)
    {
        if (static_cast<size_t>(mEnd - mPos) < length || memcmp(mPos, word, length) != 0)
            return false;
        mPos += length;
        return true;
    }

    CQJSON* ReadValue();
    CQJSON* ReadNumber();
    bool ReadString(std::string& out);
    void ReadEscape();
    bool ReadLowSurrogate(unsigned& low);
    void ReadRawBytes();

    const unsigned char* mPos;
    const unsigned char* mEnd;
    // The string being read (ReadString's out).
    std::string* mText = nullptr;
    int mDepth = 0;
    bool mDamaged = false;
    bool mTooDeep = false;
    // The "}" at which the top-level object ended after a trailing comma.
    const unsigned char* mTrailingBrace = nullptr;
};

CQJSONObject* Reader::ReadObject()
{
    CQJSONObject* object = new CQJSONObject();
    SkipWhiteSpace();
    if (AtEnd() || *mPos != '{') {
        mDamaged = true;
        return object;
    }
    ++mPos;
    SkipWhiteSpace();
    if (AtEnd()) {
        mDamaged = true;
        return object;
    }
    if (*mPos == '}') {
        ++mPos;
        return object;
    }
    for (;;) {
        std::string name;
        // A quoted name is a name even when it is empty: its ":" is looked
        // for, so that a member "" the writer wrote reads back (taken as no
        // name, its ":" failed the value and lost the rest of the object).
        const bool named = ReadString(name);
        if (named) {
            SkipWhiteSpace();
            if (AtEnd() || *mPos != ':') {
                mDamaged = true;
                return object;
            }
            ++mPos;
        }
        // Without a name the value is read at once and stored under "".
        CQJSON* value = ReadValue();
        if (value == nullptr) {
            // After a trailing comma the "}" fails the value and stays where
            // it is; an enclosing object takes it for its own, so a nested
            // one makes the text not whole.
            if (!named && !AtEnd() && *mPos == '}' && mDepth == 0)
                mTrailingBrace = mPos;
            else
                mDamaged = true;
            return object;
        }
        if (!named)
            mDamaged = true;
        object->AdoptMember(std::move(name), value);
        SkipWhiteSpace();
        if (AtEnd()) {
            mDamaged = true;
            return object;
        }
        if (*mPos == ',') {
            ++mPos;
            if (AtEnd()) {
                mDamaged = true;
                return object;
            }
            continue;
        }
        if (*mPos == '}') {
            ++mPos;
            return object;
        }
        mDamaged = true;
        return object;
    }
}

CQJSONArray* Reader::ReadArray(bool nested)
{
    CQJSONArray* array = new CQJSONArray();
    SkipWhiteSpace();
    if (AtEnd() || *mPos != '[') {
        mDamaged = true;
        return array;
    }
    ++mPos;
    SkipWhiteSpace();
    for (;;) {
        if (AtEnd())
            break;
        CQJSON* value = ReadValue();
        if (value == nullptr)
            break;
        array->Append(value, true);
        SkipWhiteSpace();
        if (!AtEnd() && *mPos == ',') {
            ++mPos;
            continue;
        }
        break;
    }
    if (!AtEnd() && *mPos == ']') {
        ++mPos;
        if (nested)
            SkipWhiteSpace();
    } else {
        mDamaged = true;
    }
    return array;
}

CQJSON* Reader::ReadValue()
{
    SkipWhiteSpace();
    if (AtEnd())
        return nullptr;
    switch (*mPos) {
    case '"': {
        std::string text;
        ReadString(text);
        return new CQJSONString(std::move(text));
    }
    case '+':
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        return ReadNumber();
    case 'f':
        return Literal("false", 5) ? new CQJSONBool(false) : nullptr;
    case 'F':
        return Literal("FALSE", 5) ? new CQJSONBool(false) : nullptr;
    case 't':
        return Literal("true", 4) ? new CQJSONBool(true) : nullptr;
    case 'T':
        return Literal("TRUE", 4) ? new CQJSONBool(true) : nullptr;
    case 'n':
        return Literal("null", 4) ? new CQJSONNull() : nullptr;
    case 'N':
        return Literal("NULL", 4) ? new CQJSONNull() : nullptr;
    case '[':
    case '{': {
        if (mDepth >= kCQJSONMaxDepth) {
            mTooDeep = true;
            return nullptr;
        }
        ++mDepth;
        CQJSON* container = *mPos == '[' ? static_cast<CQJSON*>(ReadArray(true))
                                         : static_cast<CQJSON*>(ReadObject());
        --mDepth;
        return container;
    }
    default:
        return nullptr;
    }
}

CQJSON* Reader::ReadNumber()
{
    const unsigned char* start = mPos;

    // Integer attempt: optional "-", digits, and a proper terminator.
    {
        const unsigned char* p = start;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        uint64_t value = 0;
        bool ok = p < mEnd && *p >= '0' && *p <= '9';
        while (ok && p < mEnd && *p >= '0' && *p <= '9') {
            const unsigned digit = *p - '0';
            if (value > (UINT64_MAX - digit) / 10) {
                ok = false;
                break;
            }
            value = value * 10 + digit;
            ++p;
        }
        if (ok) {
            const uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
            const bool ends = p >= mEnd || *p == 0 || IsWhiteSpace(*p) || *p == ',' ||
                              *p == '}' || *p == ']';
            if (value <= limit && ends) {
                if (!IsWellFormedNumber(start, p))
                    mDamaged = true; // a leading zero, as in 01
                mPos = p;
                const int64_t result = negative ? static_cast<int64_t>(0 - value)
                                                : static_cast<int64_t>(value);
                return new CQJSONInt(result);
            }
        }
    }

    // Floating-point reading over the span of sign, digits, one point and an
    // exponent.
    const unsigned char* p = start;
    auto isDigit = [&](const unsigned char* q) { return q < mEnd && *q >= '0' && *q <= '9'; };
    if (p < mEnd && (*p == '-' || *p == '+'))
        ++p;
    bool point = false;
    while (p < mEnd) {
        if (*p >= '0' && *p <= '9') {
            ++p;
        } else if (*p == '.' && !point) {
            point = true;
            ++p;
        } else {
            break;
        }
    }
    if (p < mEnd && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < mEnd && (*p == '-' || *p == '+'))
            ++p;
        while (isDigit(p))
            ++p;
    }
    // A span that is no JSON number ("-", "1.", "1e", "01.5") still gives
    // what the C library makes of it, but the text is not read whole.
    if (!IsWellFormedNumber(start, p))
        mDamaged = true;
    const size_t span = static_cast<size_t>(p - start);
    // Every span is converted, however long: a cut-off at 64 bytes read a
    // long but valid number as 0.
    double value = 0.0;
    // A span that is a plain decimal number reads through from_chars, which
    // rounds as strtod does; anything else (a lone sign, an exponent without
    // digits, a value beyond the double range) through strtod itself.
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p);
    if (first < last && *first == '+')
        ++first;
    const std::from_chars_result quick = std::from_chars(first, last, value);
    if (quick.ec != std::errc() || quick.ptr != last) {
        const std::string text(reinterpret_cast<const char*>(start), span);
        value = strtod_l(text.c_str(), nullptr, CLocale());
    }
    mPos = p;
    if (!point && value >= -9223372036854775808.0 && value < 9223372036854775808.0 &&
        std::floor(value) == value)
        return new CQJSONInt(static_cast<int64_t>(value));
    return new CQJSONDouble(value);
}

bool Reader::ReadString(std::string& out)
{
    out.clear();
    mText = &out;
    SkipWhiteSpace();
    if (AtEnd() || *mPos != '"')
        return false;
    ++mPos;
    for (;;) {
        if (AtEnd()) {
            mDamaged = true;
            break;
        }
        const unsigned char c = *mPos;
        if (c == '"') {
            ++mPos;
            break;
        }
        if (c == '\\') {
            ReadEscape();
            continue;
        }
        if (c >= 0x20 && c < 0x80) {
            const size_t run = CQJSONPlainRunLength(mPos, mEnd);
            out.append(reinterpret_cast<const char*>(mPos), run);
            mPos += run;
            continue;
        }
        ReadRawBytes();
    }
    // Nothing the reader keeps is a NUL (the text ends at one, and the escape
    // of code unit 0 adds nothing), so the text needs no cut.
    return true;
}

void Reader::ReadEscape()
{
    ++mPos; // the backslash
    if (AtEnd()) {
        mDamaged = true;
        return;
    }
    const unsigned char e = *mPos++;
    char byte = 0;
    switch (e) {
    case '"': byte = '"'; break;
    case '/': byte = '/'; break;
    case '\\': byte = '\\'; break;
    case 'b': byte = 8; break;
    // A form feed is kept: dropped, "a\fb" and "ab" would read as one
    // member name, and one of the two values would be lost.
    case 'f': byte = 12; break;
    case 'n': byte = 10; break;
    case 'r': byte = 13; break;
    case 't': byte = 9; break;
    case 'u': {
        // The four bytes after "u" give one code unit, each hexadecimal
        // digit its value and any other byte 0; the end of the text before
        // them ends the string.
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (AtEnd()) {
                mDamaged = true;
                return;
            }
            const int digit = HexValue(*mPos++);
            if (digit < 0)
                mDamaged = true;
            unit = (unit << 4) | static_cast<unsigned>(digit < 0 ? 0 : digit);
        }
        unsigned char units[4] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8),
                                  0, 0};
        int length = 2;
        // A high surrogate takes the escaped low one right after it, so that
        // a character beyond U+FFFF that another writer escaped as a pair is
        // not lost (each half alone fails the conversion).
        unsigned low = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && ReadLowSurrogate(low)) {
            units[2] = static_cast<unsigned char>(low & 0xFF);
            units[3] = static_cast<unsigned char>(low >> 8);
            length = 4;
        }
        // A lone surrogate fails and adds nothing; code unit 0 adds nothing.
        char utf8[16];
        if (KTAVConvertTextEncoding(reinterpret_cast<const char*>(units), length, "UTF-16LE", utf8, sizeof(utf8),
                                    "UTF-8"))
            mText->append(utf8, strnlen(utf8, sizeof(utf8)));
        return;
    }
    default:
        // An escape JSON does not know is dropped with its backslash.
        mDamaged = true;
        return;
    }
    mText->push_back(byte);
}

// Reads "\u" and four hexadecimal digits when they stand at the cursor and
// give a low surrogate; otherwise leaves the cursor where it is.
bool Reader::ReadLowSurrogate(unsigned& low)
{
    if (mEnd - mPos < 6 || mPos[0] != '\\' || mPos[1] != 'u')
        return false;
    low = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = HexValue(mPos[i]);
        if (digit < 0)
            return false;
        low = (low << 4) | static_cast<unsigned>(digit);
    }
    if (low < 0xDC00 || low > 0xDFFF)
        return false;
    mPos += 6;
    return true;
}

void Reader::ReadRawBytes()
{
    // Take the longest run of multi-byte sequences; keep it only when it is
    // strictly well-formed UTF-8 (overlong forms, surrogates and values
    // beyond U+10FFFF drop it), which is what converting it from UTF-8 to
    // UTF-8 accepts, without a converter for each run.
    const unsigned char* run = mPos;
    const unsigned char* p = mPos;
    while (p < mEnd && *p != 0) {
        const size_t n = CQJSONSequenceLengthByShape(p, mEnd);
        if (n == 0)
            break;
        p += n;
    }
    if (p > run) {
        const size_t length = static_cast<size_t>(p - run);
        if (KTAVIsValidUTF8(reinterpret_cast<const char*>(run), length))
            mText->append(reinterpret_cast<const char*>(run), length);
        mPos = p;
        return;
    }
    // A control byte or a byte that starts no sequence is kept as it is.
    mText->push_back(static_cast<char>(*mPos));
    ++mPos;
}

size_t BoundedLength(const char* text, size_t length)
{
    return text == nullptr ? 0 : strnlen(text, length);
}

} // namespace

CQJSONObject* ParseObjectText(const char* text, size_t length, bool* wholeText, bool* tooDeep)
{
    Reader reader(text, BoundedLength(text, length));
    CQJSONObject* object = reader.ReadObject();
    if (wholeText != nullptr)
        *wholeText = text != nullptr && reader.ReadWhole() && BoundedLength(text, length) == length;
    if (tooDeep != nullptr)
        *tooDeep = reader.TooDeep();
    return object;
}

CQJSONArray* ParseArrayText(const char* text, size_t length, bool* wholeText, bool* tooDeep)
{
    Reader reader(text, BoundedLength(text, length));
    CQJSONArray* array = reader.ReadArray(false);
    if (wholeText != nullptr)
        *wholeText = text != nullptr && reader.ReadWhole() && BoundedLength(text, length) == length;
    if (tooDeep != nullptr)
        *tooDeep = reader.TooDeep();
    return array;
}

CQJSONObject* ParseObjectText(const char* text, bool* wholeText)
{
    return ParseObjectText(text, text != nullptr ? strlen(text) : 0, wholeText);
}

CQJSONArray* ParseArrayText(const char* text, bool* wholeText)
{
    return ParseArrayText(text, text != nullptr ? strlen(text) : 0, wholeText);
}
