#pragma once

#include "engine/pipelines/KTAVRecordingFileName.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>

// For the tests of recording file names: while it lives, the local zone is
// fixed one hour east of UTC ("XXX-1") and the names' counter starts at zero;
// when it goes, the zone is the one before and the counter is at zero again.
class KTAVFixedRecordingZone {
public:
    KTAVFixedRecordingZone()
    {
        setenv("TZ", "XXX-1", 1);
        tzset();
        ResetRecordingFileNameCounterForTesting();
    }
    ~KTAVFixedRecordingZone()
    {
        mSaved.reset();
        tzset();
        ResetRecordingFileNameCounterForTesting();
    }
    KTAVFixedRecordingZone(const KTAVFixedRecordingZone&) = delete;
    KTAVFixedRecordingZone& operator=(const KTAVFixedRecordingZone&) = delete;

private:
    std::unique_ptr<CTestSavedEnvironment> mSaved =
        std::make_unique<CTestSavedEnvironment>(std::initializer_list<const char*>{"TZ"});
};
