#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "portable-core/sound/SoundLoopsGainArithmetic.h"
#include "portable-core/sound/SoundLoopsKernelTable.h"
#include "portable-core/sound/SoundLoopsRecords.h"

// The vectorised automatic-gain kernels, written once over a single-precision
// vector type: Ops is the scalar reference (SoundLoopsGainVectorReference.cpp),
// SSE2 (SoundLoopsGainVectorSSE2.cpp) or AVX2 (SoundLoopsGainVectorAVX2.cpp).
// Blocks of B samples (8 or 4), lane gains refreshed from the double slots
// every 32 samples.
//
// Ops provides: kLanes (4, or 8 for an 8-sample block in one vector); V;
// Set(float); Make(const float*); Add, Sub, Mul; Limit(y, T, K, C);
// LoadFloat/StoreFloat(p); for 4 lanes LoadShort8/StoreShort8(p, lo, hi,
// swapped) for 8 samples and LoadShort4/StoreShort4(p, v, swapped) for 4, for
// 8 lanes LoadShort8/StoreShort8(p, v, swapped); StoreShort rounding to even
// and saturating. An Ops with kRampLanes also provides RampLanes(base, step,
// batchStep, framesPerBlock, n, out), which writes the float lane gains of one
// batch from the double lane gains in base and moves base on by batchStep, with
// the same double operations, lane by lane, as the plain refresh below, and
// SteadyGains(gains, n), the lane gains of one block from the double slots,
// and AnyAbove(a, b, c, d, T), whether any lane of the four has a magnitude
// above T.

namespace soundloops {

// count vectors of float samples at one lane gain, scaled (or mixed) and
// limited: the same products as the loop that calls it, worked out again
// here, out of line, so that the loop keeps its vectors in registers.
template <class Ops, bool Mix>
[[gnu::noinline]] void LimitFloatVectors(const unsigned char* in, unsigned char* out, const typename Ops::V* gain,
                                         int count, float threshold, float knee, float constant)
{
    using V = typename Ops::V;
    const V T = Ops::Set(threshold), K = Ops::Set(knee), C = Ops::Set(constant);
    for (int i = 0; i < count; ++i) {
        const V x = Ops::LoadFloat(in + 4 * Ops::kLanes * i);
        const V y = Mix ? Ops::Add(Ops::Mul(x, *gain), Ops::LoadFloat(out + 4 * Ops::kLanes * i)) : Ops::Mul(x, *gain);
        Ops::StoreFloat(out + 4 * Ops::kLanes * i, Ops::Limit(y, T, K, C));
    }
}

// The kernel on the record; a variant without a source reads its samples
// from input when that is not null (the destination is only written), which
// gives the destination what copying input there first and then running in
// place would: every sample is read before its own place is written, and no
// other place is read.
template <class Ops, int B, int Variant>
void VectorGainFrom(SoundLoopsContext* r, const void* input)
{
    using V = typename Ops::V;
    constexpr GainVariant kV = DecodeGainVariant(Variant);
    constexpr int kLanes = Ops::kLanes;
    static_assert(B % kLanes == 0, "a block is whole vectors");
    constexpr int kVectors = B / kLanes;
    r->mProcessed = 0;
    const int32_t n = r->mChannelCount;
    // n divides B (a power of two) exactly when it is a power of two: lane j
    // then belongs to channel j & (n - 1), without a division.
    if (n < 1 || n > B || (n & B) != 0 || (n & (n - 1)) != 0)
        return;
    const int channelMask = n - 1;
    float threshold = 0, knee = 0, constant = 0;
    if constexpr (kV.limit) {
        threshold = static_cast<float>(r->mThreshold);
        knee = static_cast<float>(r->mKnee);
        constant = static_cast<float>(r->mLimiterConstant);
    }
    if (r->mDestination == nullptr)
        return;

    // A constant gain (factor 1, or increment 0 on a gain that is not -0)
    // leaves every lane gain and slot as it is: the batches would only
    // recompute the same values, so the whole run goes in one loop, and the
    // block steps are not needed.
    bool steady = true;
    for (int c = 0; c < n; ++c)
        steady = steady && (kV.additive ? r->mStep[c] == 0.0 && !std::signbit(r->mGain[c]) : r->mStep[c] == 1.0);
    const int framesPerBlock = B >> std::countr_zero(static_cast<unsigned>(n));
    double blockStep[8];
    V steps[kVectors]{};
    if (!steady) {
        for (int c = 0; c < n; ++c) {
            double step = r->mStep[c];
            for (int i = 1; i < framesPerBlock; ++i)
                step = kV.additive ? step + r->mStep[c] : step * r->mStep[c];
            blockStep[c] = step;
        }
        alignas(32) float laneStep[8];
        for (int j = 0; j < B; ++j)
            laneStep[j] = static_cast<float>(blockStep[j & channelMask]);
        for (int v = 0; v < kVectors; ++v)
            steps[v] = Ops::Make(laneStep + kLanes * v);
    }

    constexpr int kWidth = kV.type == 0 ? 4 : 2;
    [[maybe_unused]] constexpr bool kSwapped = kV.type == 2;
    const int64_t total = static_cast<int64_t>(r->mFrameCount) * n;
    int64_t remaining = total;
    auto* out = static_cast<unsigned char*>(r->mDestination);
    const auto* in =
        static_cast<const unsigned char*>(kV.mix ? r->mSource : (input != nullptr ? input : r->mDestination));
    const V T = Ops::Set(threshold), K = Ops::Set(knee), C = Ops::Set(constant);
    const V unit = Ops::Set(1.0f / 32768.0f), full = Ops::Set(32768.0f);
    // One block of B samples with the lane gains g, pointers moved on.
    auto block = [&](const V* gains) {
        V x[kVectors];
        V d[kVectors];
        if constexpr (kV.type == 0) {
            for (int v = 0; v < kVectors; ++v) {
                x[v] = Ops::LoadFloat(in + 4 * kLanes * v);
                if constexpr (kV.mix)
                    d[v] = Ops::LoadFloat(out + 4 * kLanes * v);
            }
        } else if constexpr (kLanes == 8) {
            x[0] = Ops::LoadShort8(in, kSwapped);
            if constexpr (kV.mix)
                d[0] = Ops::LoadShort8(out, kSwapped);
        } else if constexpr (B == 8) {
            Ops::LoadShort8(in, x[0], x[1], kSwapped);
            if constexpr (kV.mix)
                Ops::LoadShort8(out, d[0], d[1], kSwapped);
        } else {
            x[0] = Ops::LoadShort4(in, kSwapped);
            if constexpr (kV.mix)
                d[0] = Ops::LoadShort4(out, kSwapped);
        }
        V y[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            if constexpr (kV.type == 0) {
                y[v] = kV.mix ? Ops::Add(Ops::Mul(x[v], gains[v]), d[v]) : Ops::Mul(x[v], gains[v]);
                if constexpr (kV.limit)
                    y[v] = Ops::Limit(y[v], T, K, C);
            } else if constexpr (kV.limit) {
                const V scaled = kV.mix ? Ops::Mul(Ops::Add(Ops::Mul(x[v], gains[v]), d[v]), unit)
                                        : Ops::Mul(x[v], Ops::Mul(gains[v], unit));
                y[v] = Ops::Mul(full, Ops::Limit(scaled, T, K, C));
            } else {
                y[v] = kV.mix ? Ops::Add(Ops::Mul(x[v], gains[v]), d[v]) : Ops::Mul(x[v], gains[v]);
            }
        }
        if constexpr (kV.type == 0) {
            for (int v = 0; v < kVectors; ++v)
                Ops::StoreFloat(out + 4 * kLanes * v, y[v]);
        } else if constexpr (kLanes == 8) {
            Ops::StoreShort8(out, y[0], kSwapped);
        } else if constexpr (B == 8) {
            Ops::StoreShort8(out, y[0], y[1], kSwapped);
        } else {
            Ops::StoreShort4(out, y[0], kSwapped);
        }
        in += B * kWidth;
        out += B * kWidth;
    };

    if (steady) {
        V gains[kVectors];
        if constexpr (Ops::kRampLanes) {
            static_assert(kVectors == 1, "one vector per block");
            gains[0] = Ops::SteadyGains(r->mGain, n);
        } else {
            alignas(32) float laneGain[8];
            for (int j = 0; j < B; ++j)
                laneGain[j] = static_cast<float>(r->mGain[j & channelMask]);
            for (int v = 0; v < kVectors; ++v)
                gains[v] = Ops::Make(laneGain + kLanes * v);
        }
        int64_t b = total / B;
        if constexpr (kV.limit && kV.type == 0 && Ops::kRampLanes) {
            // Float samples four blocks at a time: when none of them has a
            // sample above the threshold, the limiter would return every one
            // as it is, so the products are stored without it.
            static_assert(kVectors == 1, "one vector per block");
            for (; b >= 4; b -= 4) {
                V y[4];
                for (int i = 0; i < 4; ++i) {
                    const V x = Ops::LoadFloat(in + 4 * B * i);
                    y[i] = kV.mix ? Ops::Add(Ops::Mul(x, gains[0]), Ops::LoadFloat(out + 4 * B * i))
                                  : Ops::Mul(x, gains[0]);
                }
                if (Ops::AnyAbove(y[0], y[1], y[2], y[3], T)) [[unlikely]] {
                    LimitFloatVectors<Ops, kV.mix>(in, out, gains, 4, threshold, knee, constant);
                } else {
                    for (int i = 0; i < 4; ++i)
                        Ops::StoreFloat(out + 4 * B * i, y[i]);
                }
                in += 4 * B * kWidth;
                out += 4 * B * kWidth;
            }
        }
#pragma GCC unroll 4
        for (; b > 0; --b)
            block(gains);
        remaining = total % B;
    }
    if constexpr (Ops::kRampLanes) {
        // Whole batches of 32 samples each move a slot on by the same power
        // (or multiple) of its block step: it is worked out once, with the
        // same operations as below, and the lane gains come from a vector of
        // double lane gains that RampLanes keeps.
        if (!steady && remaining >= 32) {
            constexpr int kBlocks = 32 / B;
            alignas(32) double base[8], stepLane[8], batchStep[8];
            double power[8];
            for (int c = 0; c < n; ++c) {
                if constexpr (kV.additive) {
                    power[c] = blockStep[c] * kBlocks;
                } else {
                    double p = 1.0, square = blockStep[c];
                    for (int bits = kBlocks; bits != 0; bits >>= 1) {
                        if (bits & 1)
                            p = p * square;
                        square = square * square;
                    }
                    power[c] = p;
                }
            }
            for (int j = 0; j < B; ++j) {
                base[j] = r->mGain[j & channelMask];
                stepLane[j] = r->mStep[j & channelMask];
                batchStep[j] = power[j & channelMask];
            }
            for (; remaining >= 32; remaining -= 32) {
                alignas(32) float laneGain[8];
                Ops::template RampLanes<kV.additive>(base, stepLane, batchStep, framesPerBlock, n, laneGain);
                V gains[kVectors];
                for (int v = 0; v < kVectors; ++v)
                    gains[v] = Ops::Make(laneGain + kLanes * v);
                for (int b = 0; b < kBlocks; ++b) {
                    block(gains);
                    for (int v = 0; v < kVectors; ++v)
                        gains[v] = kV.additive ? Ops::Add(gains[v], steps[v]) : Ops::Mul(gains[v], steps[v]);
                }
            }
            for (int c = 0; c < n; ++c)
                r->mGain[c] = base[c];
        }
    }
    while (!steady) {
        const int64_t m = remaining < 32 ? remaining : 32;
        if (m < B)
            break;
        const int blocks = static_cast<int>(m / B);
        remaining -= static_cast<int64_t>(blocks) * B;

        alignas(32) float laneGain[8];
        for (int c = 0; c < n; ++c) {
            double g = r->mGain[c];
            for (int f = 0; f < framesPerBlock; ++f) {
                laneGain[f * n + c] = static_cast<float>(g);
                g = kV.additive ? g + r->mStep[c] : g * r->mStep[c];
            }
        }
        for (int c = 0; c < n; ++c) {
            if constexpr (kV.additive) {
                r->mGain[c] = blockStep[c] * blocks + r->mGain[c];
            } else {
                double p = 1.0, base = blockStep[c];
                for (int bits = blocks; bits != 0; bits >>= 1) {
                    if (bits & 1)
                        p = p * base;
                    base = base * base;
                }
                r->mGain[c] = p * r->mGain[c];
            }
        }
        V gains[kVectors];
        for (int v = 0; v < kVectors; ++v)
            gains[v] = Ops::Make(laneGain + kLanes * v);

        for (int b = 0; b < blocks; ++b) {
            block(gains);
            for (int v = 0; v < kVectors; ++v)
                gains[v] = kV.additive ? Ops::Add(gains[v], steps[v]) : Ops::Mul(gains[v], steps[v]);
        }
    }
    r->mProcessed = static_cast<int32_t>(total - remaining);
}

template <class Ops, int B, int Variant>
void VectorGain(void* record)
{
    VectorGainFrom<Ops, B, Variant>(static_cast<SoundLoopsContext*>(record), nullptr);
}

}  // namespace soundloops

// The 24 variants of one family, in variant order.
#define PONTARO_VECTOR_GAIN_ROW(Ops, B)                                                                            \
    {&soundloops::VectorGain<Ops, B, 0>,  &soundloops::VectorGain<Ops, B, 1>,  &soundloops::VectorGain<Ops, B, 2>,  \
     &soundloops::VectorGain<Ops, B, 3>,  &soundloops::VectorGain<Ops, B, 4>,  &soundloops::VectorGain<Ops, B, 5>,  \
     &soundloops::VectorGain<Ops, B, 6>,  &soundloops::VectorGain<Ops, B, 7>,  &soundloops::VectorGain<Ops, B, 8>,  \
     &soundloops::VectorGain<Ops, B, 9>,  &soundloops::VectorGain<Ops, B, 10>, &soundloops::VectorGain<Ops, B, 11>, \
     &soundloops::VectorGain<Ops, B, 12>, &soundloops::VectorGain<Ops, B, 13>, &soundloops::VectorGain<Ops, B, 14>, \
     &soundloops::VectorGain<Ops, B, 15>, &soundloops::VectorGain<Ops, B, 16>, &soundloops::VectorGain<Ops, B, 17>, \
     &soundloops::VectorGain<Ops, B, 18>, &soundloops::VectorGain<Ops, B, 19>, &soundloops::VectorGain<Ops, B, 20>, \
     &soundloops::VectorGain<Ops, B, 21>, &soundloops::VectorGain<Ops, B, 22>, &soundloops::VectorGain<Ops, B, 23>}

// The same 24 kernels reading from a separate input (see VectorGainFrom).
#define PONTARO_VECTOR_GAIN_FROM_ROW(Ops, B)                                                                       \
    {&soundloops::VectorGainFrom<Ops, B, 0>,  &soundloops::VectorGainFrom<Ops, B, 1>,                              \
     &soundloops::VectorGainFrom<Ops, B, 2>,  &soundloops::VectorGainFrom<Ops, B, 3>,                              \
     &soundloops::VectorGainFrom<Ops, B, 4>,  &soundloops::VectorGainFrom<Ops, B, 5>,                              \
     &soundloops::VectorGainFrom<Ops, B, 6>,  &soundloops::VectorGainFrom<Ops, B, 7>,                              \
     &soundloops::VectorGainFrom<Ops, B, 8>,  &soundloops::VectorGainFrom<Ops, B, 9>,                              \
     &soundloops::VectorGainFrom<Ops, B, 10>, &soundloops::VectorGainFrom<Ops, B, 11>,                             \
     &soundloops::VectorGainFrom<Ops, B, 12>, &soundloops::VectorGainFrom<Ops, B, 13>,                             \
     &soundloops::VectorGainFrom<Ops, B, 14>, &soundloops::VectorGainFrom<Ops, B, 15>,                             \
     &soundloops::VectorGainFrom<Ops, B, 16>, &soundloops::VectorGainFrom<Ops, B, 17>,                             \
     &soundloops::VectorGainFrom<Ops, B, 18>, &soundloops::VectorGainFrom<Ops, B, 19>,                             \
     &soundloops::VectorGainFrom<Ops, B, 20>, &soundloops::VectorGainFrom<Ops, B, 21>,                             \
     &soundloops::VectorGainFrom<Ops, B, 22>, &soundloops::VectorGainFrom<Ops, B, 23>}
