/*
 * Narrows an interval held in mLow and mRange with every bin and writes out the bits that are
 * settled. Renormalise brings the range back to at least 256 after decisions and terminate bins;
 * bits whose value still hangs on a carry are counted in mOutstanding until PutBit resolves them.
 */
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"

CH2HostCabacEncoder::CH2HostCabacEncoder(std::span<const H2CabacStateRow, kH2CabacStateCount> rows,
                                         std::span<uint8_t, kH2CabacContextCount> contexts)
    : mRows(rows), mContexts(contexts)
{
}

void CH2HostCabacEncoder::EncodeDecision(int ctxIdx, uint32_t bin)
{
    // A context byte is state * 2 + mps: 13 means state 6 with mps 1.
    const uint32_t s = mContexts[size_t(ctxIdx)];
    uint32_t state = s >> 1;
    uint32_t mps = s & 1;
    const H2CabacStateRow& row = mRows[state];
    // The range lies in 256..510 here, so bits 6 and 7 pick one of four columns: 256 gives 0, 510
    // gives 3.
    const uint32_t rLps = row.mRangeLps[(mRange >> 6) & 3];
    mRange -= rLps;
    if ((bin & 1) != mps) {
        mLow += mRange;
        mRange = rLps;
        if (state == 0)
            mps ^= 1;
        state = row.mNextStateLps >> 1;
    } else {
        state = row.mNextStateMps >> 1;
    }
    mContexts[size_t(ctxIdx)] = uint8_t(state * 2 + mps);
    Renormalise();
}

void CH2HostCabacEncoder::EncodeBypass(uint32_t bin)
{
    // Doubling mLow in place of halving the range keeps mRange unchanged, hence limits twice those
    // of Renormalise.
    mLow <<= 1;
    if (bin & 1)
        mLow += mRange;
    if (mLow >= 1024) {
        PutBit(1);
        mLow -= 1024;
    } else if (mLow < 512) {
        PutBit(0);
    } else {
        mLow -= 512;
        ++mOutstanding;
    }
}

void CH2HostCabacEncoder::EncodeTerminate(uint32_t bin)
{
    mRange -= 2;
    if (bin & 1) {
        mLow += mRange;
        // A range of 2 makes Renormalise shift seven times, which pushes out the settled bits
        // before the last ones are written.
        mRange = 2;
        Renormalise();
        PutBit((mLow >> 9) & 1);
        WriteBit((mLow >> 8) & 1);
        WriteBit(1);
    } else {
        Renormalise();
    }
}

void CH2HostCabacEncoder::PutBits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        WriteBit((value >> i) & 1);
}

void CH2HostCabacEncoder::AlignWithZeros()
{
    while (mBitCount & 7)
        WriteBit(0);
}

void CH2HostCabacEncoder::AlignWithOnes()
{
    while (mBitCount & 7)
        WriteBit(1);
}

// Contexts and bytes written so far are kept; only the interval starts over.
void CH2HostCabacEncoder::Restart()
{
    mLow = 0;
    mRange = 510;
    mOutstanding = 0;
    mFirstBit = true;
}

void CH2HostCabacEncoder::Renormalise()
{
    while (mRange < 256) {
        if (mLow < 256) {
            PutBit(0);
        } else if (mLow >= 512) {
            mLow -= 512;
            PutBit(1);
        } else {
            mLow -= 256;
            ++mOutstanding;
        }
        mRange <<= 1;
        mLow <<= 1;
    }
}

void CH2HostCabacEncoder::PutBit(uint32_t bit)
{
    // The first bit the engine yields is a surplus leading bit and is dropped.
    if (mFirstBit)
        mFirstBit = false;
    else
        WriteBit(bit);
    // Held-back bits are the inverse of the bit that settles them: a 1 with two outstanding writes
    // 1 0 0.
    for (; mOutstanding > 0; --mOutstanding)
        WriteBit(1 - bit);
}

void CH2HostCabacEncoder::WriteBit(uint32_t bit)
{
    if ((mBitCount & 7) == 0)
        mBytes.push_back(0);
    if (bit)
        mBytes.back() |= uint8_t(0x80 >> (mBitCount & 7));
    ++mBitCount;
}
