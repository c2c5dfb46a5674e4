#include "portable-core/JSON/CQJSONScalars.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <utility>

#include "portable-core/JSON/CQJSONWriter.h"

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

constexpr std::array<uint64_t, 28> MakePowersOfFive()
{
    std::array<uint64_t, 28> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}

constexpr std::array<uint64_t, 28> kPowersOfFive = MakePowersOfFive();

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes value as "%.17g" writes it, for normal values of magnitude 1e-11 up
// to 1e17, and answers the length; answers 0 for any other value. The 17
// digits are the value scaled by 10^(16 - exponent), which is m * 5^q *
// 2^(e + q) for value = m * 2^e: exact in 128 bits over that range, then
// rounded half to even as printf does. std::to_chars with a precision costs
// several times as much for the same text.
size_t WriteSeventeenDigits(double value, char* out)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF || std::fabs(value) >= 1e17)
        return 0;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int e = biased - 1075;
    // floor(log10 |value|), or one less: |value| lies in [2^(e+52), 2^(e+53)).
    int exponent = ((e + 52) * 78913) >> 18;
    if (exponent < -11)
        return 0;
    constexpr uint64_t kSeventeenDigits = 100000000000000000ull;
    uint64_t digits = 0;
    for (;;) {
        const int q = 16 - exponent; // 0 to 27
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfFive[q];
        const int shift = e + q;
        if (shift >= 0) {
            const unsigned __int128 whole = scaled << shift;
            if (whole >= kSeventeenDigits) {
                ++exponent;
                continue;
            }
            digits = static_cast<uint64_t>(whole);
            break;
        }
        const int drop = -shift; // below 100 over the range taken
        const unsigned __int128 whole = scaled >> drop;
        if (whole >= kSeventeenDigits) {
            ++exponent;
            continue;
        }
        digits = static_cast<uint64_t>(whole);
        const unsigned __int128 rest = scaled - (whole << drop);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
        if (rest > half || (rest == half && (digits & 1) != 0))
            ++digits;
        // No double of the range rounds up into the next decade; kept so
        // that the step stays right should the range widen.
        if (digits == kSeventeenDigits) {
            digits /= 10;
            ++exponent;
        }
        break;
    }
    // The leading digit and two groups of eight, each written as four pairs
    // independent of one another: dividing by 100 one step after the other
    // took half of this function's time.
    auto eightDigits = [](uint32_t eight, char* at) {
        const uint32_t high = eight / 10000;
        const uint32_t low = eight % 10000;
        memcpy(at, kDigitPairs + 2 * (high / 100), 2);
        memcpy(at + 2, kDigitPairs + 2 * (high % 100), 2);
        memcpy(at + 4, kDigitPairs + 2 * (low / 100), 2);
        memcpy(at + 6, kDigitPairs + 2 * (low % 100), 2);
    };
    char d[18];
    const auto top = static_cast<uint32_t>(digits / 100000000); // below 10^9
    d[0] = static_cast<char>('0' + top / 100000000);
    eightDigits(top % 100000000, d + 1);
    eightDigits(static_cast<uint32_t>(digits % 100000000), d + 9);
    int significant = 17;
    while (significant > 1 && d[significant - 1] == '0')
        --significant;
    char* p = out;
    if ((bits >> 63) != 0)
        *p++ = '-';
    if (exponent < -4 || exponent >= 17) {
        *p++ = d[0];
        if (significant > 1) {
            *p++ = '.';
            memcpy(p, d + 1, static_cast<size_t>(significant - 1));
            p += significant - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        memcpy(p, kDigitPairs + 2 * std::abs(exponent), 2);
        p += 2;
    } else if (exponent >= 0) {
        memcpy(p, d, static_cast<size_t>(exponent + 1));
        p += exponent + 1;
        if (significant > exponent + 1) {
            *p++ = '.';
            memcpy(p, d + exponent + 1, static_cast<size_t>(significant - exponent - 1));
            p += significant - exponent - 1;
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        memset(p, '0', static_cast<size_t>(-exponent - 1));
        p += -exponent - 1;
        memcpy(p, d, static_cast<size_t>(significant));
        p += significant;
    }
    return static_cast<size_t>(p - out);
}

} // namespace

CQJSONNull::CQJSONNull() : CQJSON(kCQJSONNull) {}

void CQJSONNull::Write(int*, CQJSONParseBuffer& buffer) const
{
    buffer.Append("null", 4);
}

CQJSONBool::CQJSONBool(bool value) : CQJSON(kCQJSONBool), mValue(value ? 1 : 0) {}

void CQJSONBool::Write(int*, CQJSONParseBuffer& buffer) const
{
    if (mValue != 0)
        buffer.Append("true", 4);
    else
        buffer.Append("false", 5);
}

CQJSONInt::CQJSONInt(int64_t value) : CQJSON(kCQJSONInt), mValue(value) {}

void CQJSONInt::Write(int*, CQJSONParseBuffer& buffer) const
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof(text), mValue);
    buffer.Append(text, result.ptr - text);
}

CQJSONDouble::CQJSONDouble(double value) : CQJSON(kCQJSONDouble), mValue(value) {}

int64_t CQJSONDouble::GetInt() const
{
    const double rounded = mValue + 0.5;
    if (std::isnan(rounded))
        return 0;
    if (rounded >= 9223372036854775808.0)
        return INT64_MAX;
    if (rounded <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(rounded);
}

void CQJSONDouble::Write(int*, CQJSONParseBuffer& buffer) const
{
    if (!std::isfinite(mValue)) {
        buffer.Append("null", 4);
        return;
    }
    // Same digits as "%.17g" in the C locale, whatever the process locale.
    char text[64];
    const size_t quick = WriteSeventeenDigits(mValue, text);
    if (quick != 0) {
        buffer.Append(text, static_cast<int64_t>(quick));
        return;
    }
    const auto result =
        std::to_chars(text, text + sizeof(text), mValue, std::chars_format::general, 17);
    buffer.Append(text, result.ptr - text);
}

CQJSONString::CQJSONString(const std::string& value) : CQJSON(kCQJSONString), mValue(value) {}

CQJSONString::CQJSONString(std::string&& value) : CQJSON(kCQJSONString), mValue(std::move(value)) {}

bool CQJSONString::GetBool() const
{
    return strtoll(mValue.c_str(), nullptr, 10) != 0;
}

int64_t CQJSONString::GetInt() const
{
    return strtoll(mValue.c_str(), nullptr, 10);
}

double CQJSONString::GetDouble() const
{
    return strtod_l(mValue.c_str(), nullptr, CLocale());
}

void CQJSONString::Write(int*, CQJSONParseBuffer& buffer) const
{
    buffer.Append("\"", 1);
    CQJSONAppendEscaped(mValue, buffer);
    buffer.Append("\"", 1);
}
