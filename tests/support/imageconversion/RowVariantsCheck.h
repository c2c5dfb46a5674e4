#pragma once

// The check every family of SIMD rows (repack, fixed RGB) passes against its
// reference: every kind of every variant the machine runs, finished by the
// reference, gives the reference's bytes at every width, from misaligned
// rows, with plain and non-temporal stores, and writes nothing past what the
// reference writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "tests/support/imageconversion/RunnableKernelWords.h"

// Args is the family's row arguments (s[], d[], width, alpha, stream); the
// functions are the family's selection, reference rows, runner and names.
template <class Args, class Row, class Kind, class ReferenceRow>
void CheckRowVariantsAgainstTheReference(int kindCount, Row (*select)(uint32_t, Kind),
                                         const ReferenceRow* referenceRows, void (*run)(Row, Kind, const Args&),
                                         const char* (*variantName)(uint32_t, Kind))
{
    constexpr int kSources = static_cast<int>(std::extent_v<decltype(Args::s)>);
    constexpr int kDestinations = static_cast<int>(std::extent_v<decltype(Args::d)>);
    std::vector<int> widths;
    for (int width = 0; width <= 200; ++width)
        widths.push_back(width);
    for (int width : {1023, 1024, 1920, 1921})
        widths.push_back(width);
    constexpr int kMaxWidth = 1921;
    constexpr int kRowBytes = 4 * (kMaxWidth + 64);
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> sources(kSources, std::vector<uint8_t>(kRowBytes));
    for (std::vector<uint8_t>& row : sources)
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
    for (uint32_t word : GetRunnableKernelWords())
        for (int kind = 0; kind < kindCount; ++kind) {
            const Row rows = select(word, Kind(kind));
            ASSERT_NE(rows, nullptr) << kind;
            for (int width : widths)
                for (int offset : {0, 5, 16})
                    for (bool stream : {false, true}) {
                        std::vector<std::vector<uint8_t>> expected(kDestinations,
                                                                   std::vector<uint8_t>(kRowBytes, 0xA5));
                        std::vector<std::vector<uint8_t>> actual(expected);
                        Args args;
                        for (int i = 0; i < kSources; ++i)
                            args.s[i] = sources[i].data() + offset;
                        args.width = width;
                        args.alpha = static_cast<uint8_t>(width * 7);
                        for (int i = 0; i < kDestinations; ++i)
                            args.d[i] = expected[i].data() + offset;
                        referenceRows[kind](args, 0);
                        for (int i = 0; i < kDestinations; ++i)
                            args.d[i] = actual[i].data() + offset;
                        args.stream = stream;
                        run(rows, Kind(kind), args);
                        ASSERT_EQ(actual, expected) << variantName(word, Kind(kind)) << " kind " << kind << " width "
                                                    << width << " offset " << offset;
                    }
        }
}
