/*
 * Reads syntax elements through one bit cursor that only moves forward. The named readers fetch a
 * value, record it with its start bit and then check its range, so an out-of-range value is
 * already in the trace when the exception leaves. A failure does not rewind the cursor.
 */
#include "tests/support/decoderkernels/h264host/CH2HostRbspReader.h"

CH2HostRbspReader::CH2HostRbspReader(std::span<const uint8_t> bytes, std::vector<H2HostTraceField>* trace)
    : mBytes(bytes), mTrace(trace)
{
}

void CH2HostRbspReader::Fail(const std::string& why) const
{
    throw H2HostDamagedError(why + " at bit " + std::to_string(mPosition));
}

uint32_t CH2HostRbspReader::ReadBits(int bits)
{
    // A bad width is the caller's mistake, not stream damage, so it throws a different type from
    // Fail.
    if (bits < 0 || bits > 32)
        throw std::invalid_argument("a field has 0 to 32 bits");
    // Checking the whole width first means a read past the end fails before the cursor moves.
    if (mPosition + static_cast<size_t>(bits) > BitCount())
        Fail("the unit ends inside an element");
    uint64_t value = 0;
    // The upper bits of the position pick the byte and the low three the bit, from the top down:
    // position 10 is byte 1, shifted right by 5.
    for (int i = 0; i < bits; ++i, ++mPosition)
        value = (value << 1) | ((mBytes[mPosition >> 3] >> (7 - (mPosition & 7))) & 1);
    return static_cast<uint32_t>(value);
}

uint32_t CH2HostRbspReader::ReadExpGolomb()
{
    int zeros = 0;
    // The loop also consumes the 1 bit that ends the zeros, so only the suffix is left to read.
    while (ReadBits(1) == 0) {
        if (++zeros > 31)
            Fail("an Exp-Golomb code with more than 31 leading zeros");
    }
    if (zeros == 0)
        return 0;
    // For 00101 there are two zeros and the suffix is 01, giving 4 - 1 + 1 = 4. With 31 zeros the
    // largest result is 2^32 - 2, which still fits the return type.
    const uint64_t value = (uint64_t(1) << zeros) - 1 + ReadBits(zeros);
    if (value > 0xFFFFFFFEu)
        Fail("an Exp-Golomb value above 2^32 - 2");
    return static_cast<uint32_t>(value);
}

void CH2HostRbspReader::Record(std::string_view name, int64_t value, size_t start)
{
    if (mTrace)
        mTrace->push_back(H2HostTraceField{std::string(name), value, static_cast<int64_t>(start)});
}

uint32_t CH2HostRbspReader::U(int bits, std::string_view name)
{
    const size_t start = mPosition;
    const uint32_t value = ReadBits(bits);
    Record(name, value, start);
    return value;
}

void CH2HostRbspReader::Fixed(int bits, uint32_t expected, std::string_view name)
{
    if (U(bits, name) != expected)
        Fail(std::string(name) + " is not " + std::to_string(expected));
}

uint32_t CH2HostRbspReader::URange(int bits, std::string_view name, uint32_t minimum, uint32_t maximum)
{
    const uint32_t value = U(bits, name);
    if (value < minimum || value > maximum)
        Fail(std::string(name) + " = " + std::to_string(value) + " is out of range");
    return value;
}

uint32_t CH2HostRbspReader::Ue(std::string_view name, uint32_t minimum, uint32_t maximum)
{
    const size_t start = mPosition;
    const uint32_t value = ReadExpGolomb();
    Record(name, value, start);
    if (value < minimum || value > maximum)
        Fail(std::string(name) + " = " + std::to_string(value) + " is out of range");
    return value;
}

int32_t CH2HostRbspReader::Se(std::string_view name, int32_t minimum, int32_t maximum)
{
    const size_t start = mPosition;
    // The recorded value is the signed one: code 3 gives 2 and code 4 gives -2.
    const uint32_t k = ReadExpGolomb();
    // codeNum k: (k + 1) / 2 for odd k, -(k / 2) for even k.
    const int64_t value = (k & 1) ? (int64_t(k) + 1) / 2 : -(int64_t(k) / 2);
    Record(name, value, start);
    if (value < minimum || value > maximum)
        Fail(std::string(name) + " = " + std::to_string(value) + " is out of range");
    return static_cast<int32_t>(value);
}

bool CH2HostRbspReader::MoreRbspData() const
{
    // Zero bytes at the end are skipped, so the byte found holds the last 1 bit. That also keeps
    // the argument of __builtin_ctz nonzero, as its result for 0 is undefined.
    size_t last = mBytes.size();
    while (last > 0 && mBytes[last - 1] == 0)
        --last;
    if (last == 0)
        return false;
    const uint8_t byte = mBytes[last - 1];
    // Turns the count from the low end into a position from the high end: 0xA8 has three trailing
    // zeros, so its stop bit is bit 4 of that byte.
    const size_t stopBit = (last - 1) * 8 + (7 - static_cast<size_t>(__builtin_ctz(byte)));
    return mPosition < stopBit;
}

void CH2HostRbspReader::TrailingBits()
{
    Fixed(1, 1, "rbsp_stop_one_bit");
    // When the stop bit is the last bit of its byte the cursor is already aligned and no zero is
    // read.
    while (mPosition & 7)
        Fixed(1, 0, "rbsp_alignment_zero_bit");
}

std::string CH2HostRbspReader::Indexed(std::string_view name, int i)
{
    return std::string(name) + "[" + std::to_string(i) + "]";
}

std::string CH2HostRbspReader::Indexed(std::string_view name, int i, int j)
{
    return Indexed(name, i) + "[" + std::to_string(j) + "]";
}
