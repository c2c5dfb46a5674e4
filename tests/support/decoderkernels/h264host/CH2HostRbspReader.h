#pragma once

#include "tests/support/decoderkernels/h264host/H2HostTraceField.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the reader throws at the first damaged element: reading past the end,
// an Exp-Golomb code with more than 31 leading zeros, or a value outside its
// range. The parsers turn it into a "damaged" result.
class H2HostDamagedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the syntax elements of parameter sets and slice headers from the
// bytes of one NAL unit (header byte first), most significant bit first,
// never outside those bytes, and records every element it reads.
class CH2HostRbspReader {
public:
    explicit CH2HostRbspReader(std::span<const uint8_t> bytes, std::vector<H2HostTraceField>* trace = nullptr);

    // u(n), 0 <= n <= 32.
    uint32_t U(int bits, std::string_view name);
    bool Flag(std::string_view name) { return U(1, name) != 0; }
    // u(n) that must equal one value.
    void Fixed(int bits, uint32_t expected, std::string_view name);
    // ue(v) and se(v) with their inclusive ranges.
    uint32_t Ue(std::string_view name, uint32_t minimum, uint32_t maximum);
    int32_t Se(std::string_view name, int32_t minimum, int32_t maximum);
    uint32_t URange(int bits, std::string_view name, uint32_t minimum, uint32_t maximum);

    // more_rbsp_data(): a bit before the last 1 bit of the unit remains.
    bool MoreRbspData() const;
    // rbsp_trailing_bits(): the stop bit and zeros up to the byte boundary.
    void TrailingBits();

    size_t Position() const { return mPosition; }
    size_t BitCount() const { return mBytes.size() * 8; }

    // Element names with subscripts: "name[i]", "name[i][j]".
    static std::string Indexed(std::string_view name, int i);
    static std::string Indexed(std::string_view name, int i, int j);

    [[noreturn]] void Fail(const std::string& why) const;

private:
    uint32_t ReadBits(int bits);
    uint32_t ReadExpGolomb();
    void Record(std::string_view name, int64_t value, size_t start);

    std::span<const uint8_t> mBytes;
    size_t mPosition = 0;
    std::vector<H2HostTraceField>* mTrace;
};
