#pragma once

#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "portable-core/decoderkernels/h264common/H2Transform8x8Sse2.h"

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The SSE2 to SSE4.1 form of the kernels' sample arithmetic, byte for byte
// the results of H2ScalarOps: eight 16-bit lanes, 32-bit products, pshufb
// only when the caller allows byte shuffles. Included only by the files built
// for SSE4.1.
struct H2Sse41Ops : H2ScalarOpsForm<1> {
    using Scalar = H2ScalarOpsForm<1>;

    static constexpr bool kVector = true;

    // (v x s + round) >> shift, saturated: the 16-bit path forms the 32-bit
    // products from int16 scales, the wide path multiplies 32-bit lanes.
    static __m128i DequantVector(__m128i v, const int32_t* scale, __m128i round, __m128i shift, bool wide)
    {
        __m128i lo, hi;
        if (!wide) {
            const __m128i s = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(scale)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + 4)));
            const __m128i pl = _mm_mullo_epi16(v, s), ph = _mm_mulhi_epi16(v, s);
            lo = _mm_unpacklo_epi16(pl, ph);
            hi = _mm_unpackhi_epi16(pl, ph);
        } else {
            lo = _mm_mullo_epi32(_mm_cvtepi16_epi32(v), _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale)));
            hi = _mm_mullo_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(v, 8)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + 4)));
        }
        lo = _mm_sra_epi32(_mm_add_epi32(lo, round), shift);
        hi = _mm_sra_epi32(_mm_add_epi32(hi, round), shift);
        return _mm_packs_epi32(lo, hi);
    }

    // (v x s + round) >> shift of eight values with their eight scales
    // already in lanes: 16-bit scales, or two vectors of 32-bit ones.
    static __m128i DequantLanes16(__m128i v, __m128i s, __m128i round, __m128i shift)
    {
        const __m128i pl = _mm_mullo_epi16(v, s), ph = _mm_mulhi_epi16(v, s);
        const __m128i lo = _mm_sra_epi32(_mm_add_epi32(_mm_unpacklo_epi16(pl, ph), round), shift);
        const __m128i hi = _mm_sra_epi32(_mm_add_epi32(_mm_unpackhi_epi16(pl, ph), round), shift);
        return _mm_packs_epi32(lo, hi);
    }
    static __m128i DequantLanes32(__m128i v, __m128i sLo, __m128i sHi, __m128i round, __m128i shift)
    {
        const __m128i lo = _mm_mullo_epi32(_mm_cvtepi16_epi32(v), sLo);
        const __m128i hi = _mm_mullo_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(v, 8)), sHi);
        return _mm_packs_epi32(_mm_sra_epi32(_mm_add_epi32(lo, round), shift),
                               _mm_sra_epi32(_mm_add_epi32(hi, round), shift));
    }

    // Value 2p + b of the interleaved pair takes scale[p]: each scale is
    // doubled into the two lanes of its position.
    static void DequantPair(int16_t* v, const int32_t* scale, int32_t round, int shift, bool wide)
    {
        const __m128i r = _mm_set1_epi32(round), s = _mm_cvtsi32_si128(shift);
        __m128i* p = reinterpret_cast<__m128i*>(v);
        for (int half = 0; half < 2; ++half) {
            const __m128i* q = reinterpret_cast<const __m128i*>(scale + 8 * half);
            const __m128i s0 = _mm_loadu_si128(q), s1 = _mm_loadu_si128(q + 1);
            if (!wide) {
                const __m128i packed = _mm_packs_epi32(s0, s1);
                _mm_store_si128(p + 2 * half, DequantLanes16(_mm_load_si128(p + 2 * half),
                                                             _mm_unpacklo_epi16(packed, packed), r, s));
                _mm_store_si128(p + 2 * half + 1, DequantLanes16(_mm_load_si128(p + 2 * half + 1),
                                                                 _mm_unpackhi_epi16(packed, packed), r, s));
            } else {
                _mm_store_si128(p + 2 * half,
                                DequantLanes32(_mm_load_si128(p + 2 * half), _mm_shuffle_epi32(s0, 0x50),
                                               _mm_shuffle_epi32(s0, 0xFA), r, s));
                _mm_store_si128(p + 2 * half + 1,
                                DequantLanes32(_mm_load_si128(p + 2 * half + 1), _mm_shuffle_epi32(s1, 0x50),
                                               _mm_shuffle_epi32(s1, 0xFA), r, s));
            }
        }
    }
    static void Dequant8x8(int16_t* v, const int32_t* scale, int32_t round, int shift, bool wide)
    {
        const __m128i r = _mm_set1_epi32(round), s = _mm_cvtsi32_si128(shift);
        for (int i = 0; i < 8; ++i) {
            __m128i* p = reinterpret_cast<__m128i*>(v) + i;
            _mm_store_si128(p, DequantVector(_mm_load_si128(p), scale + 8 * i, r, s, wide));
        }
    }

    // 51 aligned 16-byte stores: cheaper than a string store for 816 bytes.
    // 51 aligned 16-byte stores. The empty statement hides the pointer from
    // the compiler, which would otherwise turn the loop into a string store
    // whose start-up costs more than the stores.
    static void H2ClearResidual(void* residual)
    {
        __m128i* p = static_cast<__m128i*>(residual);
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 17; ++i, p += 3) {
            __asm__("" : "+r"(p));
            _mm_store_si128(p, zero);
            _mm_store_si128(p + 1, zero);
            _mm_store_si128(p + 2, zero);
        }
    }

    // The luma DC transform on 16-bit lanes: the column pass over the four
    // columns at once, a transpose, the row pass, the 32-bit scale and the
    // saturating pack; the block order falls out of one 32-bit interleave.
    static void LumaDcTransform(int16_t* dc, int32_t scale, int32_t round, int shift)
    {
        const __m128i ab = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dc));
        const __m128i cd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dc + 8));
        // The four outputs of Hadamard4 on lanes a, b, c, d.
        auto hadamard = [](__m128i a, __m128i b, __m128i c, __m128i d, __m128i (&out)[4]) {
            const __m128i apb = _mm_add_epi16(a, b), amb = _mm_sub_epi16(a, b);
            const __m128i cpd = _mm_add_epi16(c, d), cmd = _mm_sub_epi16(c, d);
            out[0] = _mm_add_epi16(apb, cpd);
            out[1] = _mm_sub_epi16(apb, cpd);
            out[2] = _mm_sub_epi16(amb, cmd);
            out[3] = _mm_add_epi16(amb, cmd);
        };
        // Lane r of m[i] is m[r][i] of the scalar form.
        __m128i m[4];
        hadamard(ab, _mm_unpackhi_epi64(ab, ab), cd, _mm_unpackhi_epi64(cd, cd), m);
        // Lane c of vk is m[k][c].
        const __m128i t0 = _mm_unpacklo_epi16(m[0], m[1]), t1 = _mm_unpacklo_epi16(m[2], m[3]);
        const __m128i v01 = _mm_unpacklo_epi32(t0, t1), v23 = _mm_unpackhi_epi32(t0, t1);
        // Lane x of f[y] is f[y][x].
        __m128i f[4];
        hadamard(v01, _mm_unpackhi_epi64(v01, v01), v23, _mm_unpackhi_epi64(v23, v23), f);
        const __m128i f0 = f[0], f1 = f[1], f2 = f[2], f3 = f[3];
        // Values 0..7 are f0 x0 x1, f1 x0 x1, f0 x2 x3, f1 x2 x3; 8..15 the same of f2 and f3.
        const __m128i low = _mm_unpacklo_epi32(f0, f1), high = _mm_unpacklo_epi32(f2, f3);
        const __m128i s = _mm_set1_epi32(scale), r = _mm_set1_epi32(round), n = _mm_cvtsi32_si128(shift);
        auto scaled = [&](__m128i v16) {
            return _mm_sra_epi32(_mm_add_epi32(_mm_mullo_epi32(_mm_cvtepi16_epi32(v16), s), r), n);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dc),
                         _mm_packs_epi32(scaled(low), scaled(_mm_unpackhi_epi64(low, low))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dc + 8),
                         _mm_packs_epi32(scaled(high), scaled(_mm_unpackhi_epi64(high, high))));
    }

    // Plane prediction rows, eight 16-bit sums a vector: shifted, packed
    // with unsigned saturation (the clip), carried by a 16-bit add of c.
    static void PlaneRows(const int16_t* terms, int16_t c, int size, uint8_t* pred)
    {
        const __m128i step = _mm_set1_epi16(c);
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms));
        if (size == 8) {
            for (int y = 0; y < 8; y += 2) {
                const __m128i next = _mm_add_epi16(low, step);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + 8 * y),
                                 _mm_packus_epi16(_mm_srai_epi16(low, 5), _mm_srai_epi16(next, 5)));
                low = _mm_add_epi16(next, step);
            }
            return;
        }
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms + 8));
        for (int y = 0; y < size; ++y) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pred + size * y),
                             _mm_packus_epi16(_mm_srai_epi16(low, 5), _mm_srai_epi16(high, 5)));
            low = _mm_add_epi16(low, step);
            high = _mm_add_epi16(high, step);
        }
    }

    static void Butterfly4(__m128i& d0, __m128i& d1, __m128i& d2, __m128i& d3)
    {
        const __m128i e0 = _mm_add_epi16(d0, d2), e1 = _mm_sub_epi16(d0, d2);
        const __m128i e2 = _mm_sub_epi16(_mm_srai_epi16(d1, 1), d3), e3 = _mm_add_epi16(d1, _mm_srai_epi16(d3, 1));
        d0 = _mm_add_epi16(e0, e3);
        d1 = _mm_add_epi16(e1, e2);
        d2 = _mm_sub_epi16(e1, e2);
        d3 = _mm_sub_epi16(e0, e3);
    }
    // Lanes in (j, b) order 2j + b to 4b + j.
    static __m128i Deinterleave(__m128i x)
    {
        x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
        x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 1, 2, 0));
        return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));
    }
    // The column-major pair's four vectors are the rows' d0..d3 already; one
    // transposition between the passes.
    static void InverseTransformPair(int16_t* v)
    {
        __m128i* p = reinterpret_cast<__m128i*>(v);
        __m128i w0 = _mm_load_si128(p), w1 = _mm_load_si128(p + 1), w2 = _mm_load_si128(p + 2),
                w3 = _mm_load_si128(p + 3);
        Butterfly4(w0, w1, w2, w3);
        const __m128i t0 = _mm_unpacklo_epi32(w0, w1), t1 = _mm_unpackhi_epi32(w0, w1);
        const __m128i t2 = _mm_unpacklo_epi32(w2, w3), t3 = _mm_unpackhi_epi32(w2, w3);
        __m128i x0 = Deinterleave(_mm_unpacklo_epi64(t0, t2)), x1 = Deinterleave(_mm_unpackhi_epi64(t0, t2));
        __m128i x2 = Deinterleave(_mm_unpacklo_epi64(t1, t3)), x3 = Deinterleave(_mm_unpackhi_epi64(t1, t3));
        Butterfly4(x0, x1, x2, x3);
        const __m128i bias = _mm_set1_epi16(32);
        _mm_store_si128(p, _mm_srai_epi16(_mm_add_epi16(x0, bias), 6));
        _mm_store_si128(p + 1, _mm_srai_epi16(_mm_add_epi16(x1, bias), 6));
        _mm_store_si128(p + 2, _mm_srai_epi16(_mm_add_epi16(x2, bias), 6));
        _mm_store_si128(p + 3, _mm_srai_epi16(_mm_add_epi16(x3, bias), 6));
    }

    static void Transpose8x8(__m128i* r) { H2Transpose8x8Sse2(r); }
    static void Butterfly8(__m128i* d) { H2Butterfly8Sse2(d); }
    // Transposed before each pass, so each pass works on whole vectors.
    static void InverseTransform8x8(int16_t* v)
    {
        __m128i* p = reinterpret_cast<__m128i*>(v);
        __m128i r[8];
        for (int i = 0; i < 8; ++i)
            r[i] = _mm_load_si128(p + i);
        Transpose8x8(r);
        Butterfly8(r);
        Transpose8x8(r);
        Butterfly8(r);
        const __m128i bias = _mm_set1_epi16(32);
        for (int i = 0; i < 8; ++i)
            _mm_store_si128(p + i, _mm_srai_epi16(_mm_add_epi16(r[i], bias), 6));
    }

    // A w x h prediction plus its residual, added in 16-bit lanes and
    // saturated to 0..255, stored at dst.
    static void H2AddResidual(const uint8_t* pred, int predStride, const int16_t* res, int resStride, uint8_t* dst,
                              int32_t stride, int w, int h)
    {
        if (w != 4 && w != 8) {
            Scalar::H2AddResidual(pred, predStride, res, resStride, dst, stride, w, h);
            return;
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* row = dst + ptrdiff_t(y) * stride;
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(res + y * resStride));
            __m128i q;
            if (w == 8) {
                q = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + y * predStride)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(_mm_add_epi16(q, r), r));
            } else {
                int32_t four;
                std::memcpy(&four, pred + y * predStride, 4);
                q = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(four));
                four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(q, r), r));
                std::memcpy(row, &four, 4);
            }
        }
    }

    static void StoreBlock(uint8_t* dst, int32_t stride, const uint8_t* pred, int predStride, const int16_t* res,
                           int resStride, int w, int h)
    {
        if (res == nullptr)
            Scalar::StoreBlock(dst, stride, pred, predStride, res, resStride, w, h);
        else
            H2AddResidual(pred, predStride, res, resStride, dst, stride, w, h);
    }

    // Byte selection by pshufb, or byte by byte when shuffles are not allowed.
    static __m128i SelectVector(__m128i ref, const uint8_t* mask, bool shuffles)
    {
        if (shuffles)
            return _mm_shuffle_epi8(ref, _mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
        alignas(16) uint8_t r[16], out[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), ref);
        Scalar::Select(r, mask, out);
        return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
    }
    static __m128i ThreeTapVector(__m128i a, __m128i b, __m128i c)
    {
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero)),
                                         _mm_add_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(b, zero), 1), two));
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero)),
                                         _mm_add_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(b, zero), 1), two));
        return _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
    }
    static void ThreeTap(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         ThreeTapVector(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c))));
    }
    static void Directional4x4(const uint8_t* r4, const uint8_t (*masks)[16], uint8_t* out, bool shuffles)
    {
        const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r4));
        const __m128i a = SelectVector(ref, masks[0], shuffles), b = SelectVector(ref, masks[1], shuffles),
                      c = SelectVector(ref, masks[2], shuffles);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ThreeTapVector(a, b, c));
    }
    static void Directional8x8Rows(const uint8_t* s1, const uint8_t* s2, const uint8_t (*masks)[16], uint8_t* out,
                                   bool shuffles)
    {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2));
        __m128i t[3];
        for (int tap = 0; tap < 3; ++tap)
            t[tap] = _mm_or_si128(SelectVector(v1, masks[tap], shuffles), SelectVector(v2, masks[3 + tap], shuffles));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ThreeTapVector(t[0], t[1], t[2]));
    }

    // Both components of the three vectors in one pass of two minimum and
    // two maximum operations on 16-bit lanes.
    static uint32_t MedianMv(uint32_t a, uint32_t b, uint32_t c)
    {
        const __m128i va = _mm_cvtsi32_si128(int32_t(a)), vb = _mm_cvtsi32_si128(int32_t(b)),
                      vc = _mm_cvtsi32_si128(int32_t(c));
        const __m128i m = _mm_max_epi16(_mm_max_epi16(_mm_min_epi16(va, vb), _mm_min_epi16(va, vc)),
                                        _mm_min_epi16(vb, vc));
        return uint32_t(_mm_cvtsi128_si32(m));
    }

    static void AveragePiece(const uint8_t* s0, const uint8_t* s1, uint8_t* out)
    {
        for (int i = 0; i < 32; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i))));
    }

    // One row of eight samples per step: 16-bit lanes, or 32-bit lanes for a
    // wide pair.
    static void WeightPiece(const uint8_t* s0, const uint8_t* s1, uint8_t* out, const H2BlockWeights& w)
    {
        const __m128i shift = _mm_cvtsi32_si128(w.mShift), one16 = _mm_set1_epi16(1);
        const __m128i w0 = _mm_set_epi16(w.mWeight0[1], w.mWeight0[1], w.mWeight0[1], w.mWeight0[1], w.mWeight0[0],
                                         w.mWeight0[0], w.mWeight0[0], w.mWeight0[0]);
        const __m128i w1 = _mm_set_epi16(w.mWeight1[1], w.mWeight1[1], w.mWeight1[1], w.mWeight1[1], w.mWeight1[0],
                                         w.mWeight1[0], w.mWeight1[0], w.mWeight1[0]);
        const __m128i o = _mm_set_epi16(w.mOffset[1], w.mOffset[1], w.mOffset[1], w.mOffset[1], w.mOffset[0],
                                        w.mOffset[0], w.mOffset[0], w.mOffset[0]);
        for (int row = 0; row < 4; ++row) {
            const __m128i a = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0 + 8 * row)));
            const __m128i b = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1 + 8 * row)));
            __m128i t;
            if (!w.mWide) {
                t = _mm_sra_epi16(_mm_add_epi16(_mm_mullo_epi16(a, w0), _mm_mullo_epi16(b, w1)), shift);
                t = _mm_srai_epi16(_mm_add_epi16(t, one16), 1);
            } else {
                const __m128i one32 = _mm_set1_epi32(1);
                __m128i lo = _mm_add_epi32(_mm_mullo_epi32(_mm_cvtepi16_epi32(a), _mm_cvtepi16_epi32(w0)),
                                           _mm_mullo_epi32(_mm_cvtepi16_epi32(b), _mm_cvtepi16_epi32(w1)));
                __m128i hi = _mm_add_epi32(
                    _mm_mullo_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(a, 8)), _mm_cvtepi16_epi32(_mm_srli_si128(w0, 8))),
                    _mm_mullo_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(b, 8)), _mm_cvtepi16_epi32(_mm_srli_si128(w1, 8))));
                lo = _mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(lo, shift), one32), 1);
                hi = _mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(hi, shift), one32), 1);
                t = _mm_packs_epi32(lo, hi);
            }
            const __m128i p = _mm_adds_epi16(t, o);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * row), _mm_packus_epi16(p, p));
        }
    }

    // Two rows per 16-byte store.
    static void CopyRows8(uint8_t* dst, const uint8_t* src, int32_t stride, int rows)
    {
        for (int i = 0; i < rows; i += 2, src += 2 * ptrdiff_t(stride)) {
            const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
            const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + stride));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * i), _mm_unpacklo_epi64(lo, hi));
        }
    }

    // The residual of an 8x4 piece added to its prediction rows (0 and 1 in
    // p01, 2 and 3 in p23) in 16-bit lanes (wrap-around), saturated to 0..255.
    [[gnu::always_inline]] static void H2AddResidual(__m128i& p01, __m128i& p23, const int16_t* res)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i* r = reinterpret_cast<const __m128i*>(res);
        p01 = _mm_packus_epi16(_mm_add_epi16(_mm_unpacklo_epi8(p01, zero), _mm_loadu_si128(r)),
                               _mm_add_epi16(_mm_unpackhi_epi8(p01, zero), _mm_loadu_si128(r + 1)));
        p23 = _mm_packus_epi16(_mm_add_epi16(_mm_unpacklo_epi8(p23, zero), _mm_loadu_si128(r + 2)),
                               _mm_add_epi16(_mm_unpackhi_epi8(p23, zero), _mm_loadu_si128(r + 3)));
    }

    // An 8x4 piece as two vectors of two rows each, plus the residual when
    // there is one, stored.
    [[gnu::always_inline]] static void StorePiece(__m128i p01, __m128i p23, const int16_t* res, uint8_t* dst,
                                                  int32_t stride)
    {
        if (res != nullptr)
            H2AddResidual(p01, p23, res);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(p01, p01));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * ptrdiff_t(stride)), p23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * ptrdiff_t(stride)), _mm_unpackhi_epi64(p23, p23));
    }

    // Two rows of weighted samples in 16-bit lanes (no pair wide); without
    // list 1 weights the second source is not read.
    template <bool kTwoLists>
    static __m128i WeightRows16(__m128i a, __m128i b, __m128i w0, __m128i w1, __m128i o, __m128i shift)
    {
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0);
        if constexpr (kTwoLists) {
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1));
        }
        lo = _mm_adds_epi16(_mm_srai_epi16(_mm_add_epi16(_mm_sra_epi16(lo, shift), one), 1), o);
        hi = _mm_adds_epi16(_mm_srai_epi16(_mm_add_epi16(_mm_sra_epi16(hi, shift), one), 1), o);
        return _mm_packus_epi16(lo, hi);
    }
    // One row in 32-bit lanes from 16-bit samples: wl holds the pair
    // (w0, w1) of the left half in every 32-bit lane, wr the right half's.
    static __m128i WeightRow32(__m128i a, __m128i b, __m128i wl, __m128i wr, __m128i shift)
    {
        const __m128i one = _mm_set1_epi32(1);
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wl);
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wr);
        lo = _mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(lo, shift), one), 1);
        hi = _mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(hi, shift), one), 1);
        return _mm_packs_epi32(lo, hi);
    }
    static __m128i WeightRows32(__m128i a, __m128i b, __m128i wl, __m128i wr, __m128i o, __m128i shift)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i r0 = WeightRow32(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wl, wr, shift);
        const __m128i r1 = WeightRow32(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wl, wr, shift);
        return _mm_packus_epi16(_mm_adds_epi16(r0, o), _mm_adds_epi16(r1, o));
    }

    // A piece's weights in lanes: 16-bit (w0 and w1 per half, the offsets)
    // or, for a wide pair, (w0, w1) per 32-bit lane of each half.
    struct PieceWeights {
        __m128i w0, w1, offset, shift;
        bool wide;
        bool twoLists;  // some list 1 weight is not 0
    };
    static PieceWeights PrepareWeights(const H2BlockWeights& w)
    {
        PieceWeights p;
        p.shift = _mm_cvtsi32_si128(w.mShift);
        p.offset = _mm_set_epi16(w.mOffset[1], w.mOffset[1], w.mOffset[1], w.mOffset[1], w.mOffset[0],
                                 w.mOffset[0], w.mOffset[0], w.mOffset[0]);
        p.wide = w.mWide;
        p.twoLists = w.mWeight1[0] != 0 || w.mWeight1[1] != 0;
        if (w.mWide) {
            p.w0 = _mm_set1_epi32(int32_t(uint32_t(uint16_t(w.mWeight0[0])) | (uint32_t(uint16_t(w.mWeight1[0])) << 16)));
            p.w1 = _mm_set1_epi32(int32_t(uint32_t(uint16_t(w.mWeight0[1])) | (uint32_t(uint16_t(w.mWeight1[1])) << 16)));
        } else {
            p.w0 = _mm_set_epi16(w.mWeight0[1], w.mWeight0[1], w.mWeight0[1], w.mWeight0[1], w.mWeight0[0],
                                 w.mWeight0[0], w.mWeight0[0], w.mWeight0[0]);
            p.w1 = _mm_set_epi16(w.mWeight1[1], w.mWeight1[1], w.mWeight1[1], w.mWeight1[1], w.mWeight1[0],
                                 w.mWeight1[0], w.mWeight1[0], w.mWeight1[0]);
        }
        return p;
    }

    [[gnu::always_inline]] static void PredictPiece(int kind, const uint8_t* s0, const uint8_t* s1, const PieceWeights& w,
                             const int16_t* res, uint8_t* dst, int32_t stride)
    {
        const __m128i* a = reinterpret_cast<const __m128i*>(s0);
        const __m128i* b = reinterpret_cast<const __m128i*>(s1);
        __m128i p01, p23;
        if (kind == kPieceCopy) {
            p01 = _mm_loadu_si128(a);
            p23 = _mm_loadu_si128(a + 1);
        } else if (kind == kPieceAverage) {
            p01 = _mm_avg_epu8(_mm_loadu_si128(a), _mm_loadu_si128(b));
            p23 = _mm_avg_epu8(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1));
        } else if (kind == kPieceFill) {
            p01 = p23 = _mm_set1_epi8(char(128));
        } else if (w.wide) {
            // w0 holds the left half's pair, w1 the right half's.
            p01 = WeightRows32(_mm_loadu_si128(a), _mm_loadu_si128(b), w.w0, w.w1, w.offset, w.shift);
            p23 = WeightRows32(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1), w.w0, w.w1, w.offset, w.shift);
        } else if (!w.twoLists) {
            const __m128i zero = _mm_setzero_si128();
            p01 = WeightRows16<false>(_mm_loadu_si128(a), zero, w.w0, w.w1, w.offset, w.shift);
            p23 = WeightRows16<false>(_mm_loadu_si128(a + 1), zero, w.w0, w.w1, w.offset, w.shift);
        } else {
            p01 = WeightRows16<true>(_mm_loadu_si128(a), _mm_loadu_si128(b), w.w0, w.w1, w.offset, w.shift);
            p23 = WeightRows16<true>(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1), w.w0, w.w1, w.offset, w.shift);
        }
        StorePiece(p01, p23, res, dst, stride);
    }

    // All eight components at once against mOnes: v + 1 as an unsigned
    // value at most 2 (no wrap-around at -32768), two lanes per vector.
    static uint32_t SmallVectors4(const uint32_t* mv, const int16_t* ones)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mv));
        const __m128i one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones));
        const __m128i t = _mm_add_epi16(v, one);
        const __m128i small = _mm_cmpeq_epi16(_mm_min_epu16(t, _mm_add_epi16(one, one)), t);
        const __m128i smallVector = _mm_cmpeq_epi32(small, _mm_set1_epi32(-1));
        return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(smallVector)));
    }
};
