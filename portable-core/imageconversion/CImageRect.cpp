/*
 * Hashes a rectangle by weighting its edges differently, so exchanging left and top normally
 * changes the result.
 */
#include "portable-core/imageconversion/CImageRect.h"

#include <bit>

uint32_t CImageRect::GetHash() const
{
    const double mixed = ((mLeft + 769.0 * mTop) + 6151.0 * mRight) + 49157.0 * mBottom;
    const uint64_t bits = std::bit_cast<uint64_t>(mixed);
    return static_cast<uint32_t>(bits) + std::rotl(static_cast<uint32_t>(bits >> 32), 3);
}
