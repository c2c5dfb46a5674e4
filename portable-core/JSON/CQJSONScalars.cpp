#include "portable-core/JSON/CQJSONScalars.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

#include "portable-core/JSON/CQJSONWriter.h"

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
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
