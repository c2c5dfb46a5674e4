#pragma once

#include "engine/containers/CQtAtom.h"

// 'pasp': the pixel aspect as horizontal and vertical spacing.
class CPaspAtom : public CQtAtom {
public:
    CPaspAtom(uint32_t horizontalSpacing, uint32_t verticalSpacing);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint32_t mHorizontalSpacing;
    uint32_t mVerticalSpacing;
};
