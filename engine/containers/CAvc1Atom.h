#pragma once

#include "engine/containers/CQtAtom.h"

// 'avc1', the H.264 visual sample entry (86 bytes without children): data
// reference 1, the picture size, 72 dpi, one frame per sample, the counted
// compressor name "\tH.264/AVC", depth 24 and no colour table. Its children
// (avcC, uuid, pasp, colr) are added by the track builder.
class CAvc1Atom : public CQtAtom {
public:
    CAvc1Atom(uint16_t width, uint16_t height);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint16_t mWidth;
    uint16_t mHeight;
};
