#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The scalar form of the deblocking filter's sample work, the reference for
// the vector form: one line of samples across an edge, p0 at base - step and
// q0 at base, with the normal (bS below 4) or strong (bS 4) filter.
template <int Form>
struct H2DeblockScalarFilterForm {
    // The walk decides the motion rule one segment at a time.
    static constexpr bool kMacroblockMotion = false;
    // Luma edges go to LumaGroup eight lines at a time.
    static constexpr bool kLumaEdge16 = false;
    // Chroma edges go to ChromaGroup one plane at a time.
    static constexpr bool kChromaPair = false;

    // Two sets of 16 bS bytes counted by value, 12 bits a count (bS 0 to 4).
    static uint64_t Tally(const uint8_t* v, const uint8_t* h)
    {
        uint64_t tally = 0;
        for (int k = 0; k < 16; ++k)
            tally += (uint64_t(1) << (12 * v[k])) + (uint64_t(1) << (12 * h[k]));
        return tally;
    }

    static int Clip3(int lo, int hi, int v) { return std::clamp(v, lo, hi); }
    static uint8_t Clip1(int v) { return uint8_t(std::clamp(v, 0, 255)); }

    static void LumaLine(uint8_t* q, ptrdiff_t step, int bS, int alpha, int beta, int tc0)
    {
        const int p0 = q[-step], p1 = q[-2 * step], q0 = q[0], q1 = q[step];
        if (!(std::abs(p0 - q0) < alpha && std::abs(p1 - p0) < beta && std::abs(q1 - q0) < beta))
            return;
        const int p2 = q[-3 * step], q2 = q[2 * step];
        const bool ap = std::abs(p2 - p0) < beta, aq = std::abs(q2 - q0) < beta;
        if (bS < 4) {
            const int tc = tc0 + ap + aq;
            const int delta = Clip3(-tc, tc, (((q0 - p0) << 2) + (p1 - q1) + 4) >> 3);
            q[-step] = Clip1(p0 + delta);
            q[0] = Clip1(q0 - delta);
            if (ap)
                q[-2 * step] = uint8_t(p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - (p1 << 1)) >> 1));
            if (aq)
                q[step] = uint8_t(q1 + Clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - (q1 << 1)) >> 1));
            return;
        }
        const int p3 = q[-4 * step], q3 = q[3 * step];
        const bool small = std::abs(p0 - q0) < (alpha >> 2) + 2;
        if (ap && small) {
            q[-step] = uint8_t((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
            q[-2 * step] = uint8_t((p2 + p1 + p0 + q0 + 2) >> 2);
            q[-3 * step] = uint8_t((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
        } else {
            q[-step] = uint8_t((2 * p1 + p0 + q1 + 2) >> 2);
        }
        if (aq && small) {
            q[0] = uint8_t((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
            q[step] = uint8_t((p0 + q0 + q1 + q2 + 2) >> 2);
            q[2 * step] = uint8_t((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
        } else {
            q[0] = uint8_t((2 * q1 + q0 + p1 + 2) >> 2);
        }
    }

    // Eight lines `along` apart, bS and tc0 per segment (4 luma lines, 2
    // chroma lines); bS 0 leaves a line alone.
    static void LumaGroup(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS, int alpha, int beta,
                          const uint8_t* tc0)
    {
        for (int line = 0; line < 8; ++line)
            if (bS[line >> 2])
                LumaLine(q + line * along, step, bS[line >> 2], alpha, beta, tc0[line >> 2]);
    }
    static void ChromaGroup(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS, int alpha, int beta,
                            const uint8_t* tc0)
    {
        for (int line = 0; line < 8; ++line)
            if (bS[line >> 1])
                ChromaLine(q + line * along, step, bS[line >> 1], alpha, beta, tc0[line >> 1]);
    }

    static void ChromaLine(uint8_t* q, ptrdiff_t step, int bS, int alpha, int beta, int tc0)
    {
        const int p0 = q[-step], p1 = q[-2 * step], q0 = q[0], q1 = q[step];
        if (!(std::abs(p0 - q0) < alpha && std::abs(p1 - p0) < beta && std::abs(q1 - q0) < beta))
            return;
        if (bS < 4) {
            const int tc = tc0 + 1;
            const int delta = Clip3(-tc, tc, (((q0 - p0) << 2) + (p1 - q1) + 4) >> 3);
            q[-step] = Clip1(p0 + delta);
            q[0] = Clip1(q0 - delta);
            return;
        }
        q[-step] = uint8_t((2 * p1 + p0 + q1 + 2) >> 2);
        q[0] = uint8_t((2 * q1 + q0 + p1 + 2) >> 2);
    }
};

using H2DeblockScalarFilter = H2DeblockScalarFilterForm<0>;
