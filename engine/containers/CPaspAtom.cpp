/*
 * Writes the two pixel spacings as big-endian words, 8 bytes in all; players use their ratio, so 4
 * and 3 describe pixels a third wider than high.
 */
#include "engine/containers/CPaspAtom.h"

CPaspAtom::CPaspAtom(uint32_t horizontalSpacing, uint32_t verticalSpacing)
    : CQtAtom("pasp"), mHorizontalSpacing(horizontalSpacing), mVerticalSpacing(verticalSpacing) {
    AddToOwnSize(8);
}

KTAVResult CPaspAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, mHorizontalSpacing);
    WriteUInt32(destination + 4, mVerticalSpacing);
    *length = 8;
    return KTAVResult::Ok;
}
