#pragma once

#include "tests/support/KTAVTestSourceUnits.h"

// The test sources registered for the life of the object: the combined
// A/V test generator (source type 1), the audio test source (6), the video
// test source (7), and the stand-in for the audio level meter (filter type
// 10) that an audio source makes.
class KTAVScopedTestSourceUnits {
public:
    KTAVScopedTestSourceUnits();

private:
    KTAVScopedUnitType mTestGenerator;
    KTAVScopedUnitType mAudioTest;
    KTAVScopedUnitType mVideoTest;
    KTAVScopedUnitType mLevelmeter;
};
