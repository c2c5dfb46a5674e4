#pragma once

#include "engine/units/KTAVVideoFrameGeneratorInterface.h"

#include <cstdint>

// The video test picture: one flat colour per frame, white for the 300 ms
// around every whole second of the time stamp (tenths 9, 0 and 1), else a
// red-green mix with blue 32 whose red moves one step per coloured frame,
// up from 1 to 126 and down to 2 again. The step is shared by every
// generator of the process.
class KTAVVideoFrameGeneratorSimple : public KTAVVideoFrameGeneratorInterface {
public:
    // A new RAM picture of format ("KTAVVideoFrameGeneratorSimple"); empty
    // when none can be made, and then the colour does not move.
    std::shared_ptr<KTAVVideoBuffer> DrawFrame(const KTAVVideoFormat& format, KTAVTimestamp timestamp,
                                               const KTAVUnitPtr& owner) override;

private:
    friend class KTAVTestSourcesTesting;

    // Red back to 0, rising (as at program start).
    static void ResetAnimation();
};
