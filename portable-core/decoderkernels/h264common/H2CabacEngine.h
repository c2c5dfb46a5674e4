#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"

#include <cstdint>

// The CABAC arithmetic decoder of one kernel call. codIOffset is kept as
// mWindow >> mShift: renormalisation lowers mShift, and slice data enters the
// window 32 bits at a time. A decision has no branch on the bin value.
//
// Form names where a kernel's context keeps the state rows and the context
// variables; the engine itself only holds pointers to them.
//
// Loads never read past the slice data: a word at or beyond its end supplies
// zero bits (the fetch pointer still advances, so the end-of-data test sees
// how far the bins ran), and a word that straddles the end takes only the
// bytes before it.
template <class Form>
class H2CabacEngine {
public:
    using Context = typename Form::Context;

    H2CabacEngine(Context& context)
        : mRows(Form::StateRows(context)), mContexts(Form::Contexts(context))
    {
    }
    H2CabacEngine(const H2CabacStateRow* rows, uint8_t* contexts) : mRows(rows), mContexts(contexts) {}

    // Starts on the slice data at bitPos, the first bit after the header;
    // cabac_alignment_one_bits must be ones. False on failure, with Position()
    // then at the byte that failed.
    bool Start(const uint8_t* data, int32_t bitPos, int32_t bitLimit)
    {
        mData = data;
        mEnd = data + (bitLimit >> 3);
        const uint8_t* p = data + (bitPos >> 3);
        if (bitPos & 7) {
            const uint32_t mask = (1u << (8 - (bitPos & 7))) - 1;
            if (p >= mEnd || (*p & mask) != mask) {
                mNext = p;
                return false;
            }
            ++p;
        }
        return Restart(p);
    }

    // Takes up a state saved at a stop: the window, range and shift, with
    // the fetch pointer at the byte bitPos names (which may lie past the
    // data end; nothing is loaded from there). Reads nothing.
    void Resume(const uint8_t* data, int32_t bitPos, int32_t bitLimit, int64_t window, uint32_t range, int32_t shift)
    {
        mData = data;
        mEnd = data + (bitLimit >> 3);
        mNext = data + (bitPos >> 3);
        mGuard = Advance(mEnd, 4);
        mWindow = window;
        mRange = range;
        mShift = shift;
    }

    // Takes up the data at p as at the start, without the alignment step;
    // used behind I_PCM samples. The context variables keep their states.
    bool Restart(const uint8_t* p)
    {
        const uint32_t w = Load(p);
        mNext = Advance(p, 4);
        mGuard = Advance(mEnd, 4);
        if (w > 0xFEFFFFFFu)
            return false;
        mWindow = int64_t(w);
        mShift = 23;
        mRange = 510;
        return true;
    }

    // Inlined into the residual and syntax loops: a call per bin costs a
    // fifth of the bin's work.
    [[gnu::always_inline]] uint32_t H2CabacDecodeDecision(int ctxIdx)
    {
        const uint32_t s = mContexts[ctxIdx];
        const uint8_t* row = reinterpret_cast<const uint8_t*>(&mRows[s >> 1]);
        const uint32_t rLps = row[(mRange >> 6) & 3];
        const uint32_t rMps = mRange - rLps;
        // All ones when codIOffset >= rMps (the LPS path).
        const int64_t mask = (int64_t(rMps) - 1 - (mWindow >> mShift)) >> 63;
        const uint32_t lps = uint32_t(mask) & 1;
        mWindow -= (int64_t(rMps) << mShift) & mask;
        const uint32_t range = rMps ^ ((rMps ^ rLps) & uint32_t(mask));
        mContexts[ctxIdx] = uint8_t(row[5 - lps] | ((s & 1) ^ (lps & uint32_t(s < 2))));
        Renormalise(range);
        return (s & 1) ^ lps;
    }

    [[gnu::always_inline]] uint32_t H2CabacDecodeBypass()
    {
        if (--mShift < 0)
            H2CabacRefill();
        const int64_t mask = (int64_t(mRange) - 1 - (mWindow >> mShift)) >> 63;
        mWindow -= (int64_t(mRange) << mShift) & mask;
        return uint32_t(mask) & 1;
    }

    uint32_t H2CabacDecodeTerminate()
    {
        mRange -= 2;
        if ((mWindow >> mShift) >= int64_t(mRange))
            return 1;
        Renormalise(mRange);
        return 0;
    }

    // The test after an end_of_slice_flag of 0: the bins ran beyond the data.
    bool PastData() const { return reinterpret_cast<uintptr_t>(mNext) > reinterpret_cast<uintptr_t>(mGuard); }

    // The byte-granular bit position handed back to the reader on exit,
    // never beyond the data end.
    int32_t Position() const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(mNext);
        const uintptr_t end = reinterpret_cast<uintptr_t>(mEnd);
        return int32_t(8 * ((at < end ? at : end) - reinterpret_cast<uintptr_t>(mData)));
    }

    // The byte-granular bit position of the fetch pointer, past the data end
    // when the last refill ran beyond it.
    int64_t FetchBitPos() const
    {
        return int64_t(8 * (reinterpret_cast<uintptr_t>(mNext) - reinterpret_cast<uintptr_t>(mData)));
    }

    // The bit position the standard's decoder has reached: every loaded bit
    // but the mShift below codIOffset. I_PCM samples follow it after the
    // alignment bits.
    int64_t ReadBitPos() const
    {
        return int64_t(8 * (reinterpret_cast<uintptr_t>(mNext) - reinterpret_cast<uintptr_t>(mData))) - mShift;
    }

    uint32_t mRange = 0;
    int64_t mWindow = 0;
    int32_t mShift = 0;
    const uint8_t* mNext = nullptr;
    const uint8_t* mGuard = nullptr;

private:
    [[gnu::always_inline]] void Renormalise(uint32_t range)
    {
        // range is never 0 (at least the smallest rLPS).
        const int n = __builtin_clz(range) - 23;
        mRange = range << n;
        mShift -= n;
        if (mShift < 0)
            H2CabacRefill();
    }

    [[gnu::always_inline]] void H2CabacRefill()
    {
        mWindow = (mWindow << 32) | int64_t(Load(mNext));
        mNext = Advance(mNext, 4);
        mShift += 32;
    }

    // Addresses are compared as integers: the fetch pointer may run past
    // the buffer and is then never dereferenced.
    [[gnu::always_inline]] uint32_t Load(const uint8_t* p) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        const uintptr_t end = reinterpret_cast<uintptr_t>(mEnd);
        if (at + 4 <= end) [[likely]]
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        return LoadTail(p, mEnd);
    }

    // The last bytes of the data, zeros behind them (by value: an engine
    // held in registers stays there).
    [[gnu::noinline]] static uint32_t LoadTail(const uint8_t* p, const uint8_t* last)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        const uintptr_t end = reinterpret_cast<uintptr_t>(last);
        uint32_t w = 0;
        for (uintptr_t i = 0; at < end && i < end - at; ++i)
            w |= uint32_t(p[i]) << (24 - 8 * i);
        return w;
    }

    static const uint8_t* Advance(const uint8_t* p, uintptr_t bytes)
    {
        return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + bytes);
    }

    const H2CabacStateRow* mRows;
    uint8_t* mContexts;
    const uint8_t* mData = nullptr;
    const uint8_t* mEnd = nullptr;
};
