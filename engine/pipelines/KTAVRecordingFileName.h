#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The name a recording's file gets, with its clip number and whether it is
// a main recording.
struct KTAVRecordingFileName {
    std::string mName;
    int32_t mClipNumber = 0;
    bool mMain = false;
};

// Type 1: the prefix, the local time of now as "%Y-%m-%d_%H-%M-%S", "-" and
// the next value of a process-wide counter (so two recordings started in the
// same second differ). Types 2 and 4: the prefix and the ID, numbered by the
// sub-track counter, which is advanced. Type 3: the prefix alone. Any other
// type asserts and gets the fallback prefix alone.
KTAVRecordingFileName MakeRecordingFileName(int32_t recordingType, const std::string& recordingID,
                                            int32_t& subtrackClipCounter, std::time_t now);

// For tests: the process-wide counter back to 0.
void ResetRecordingFileNameCounterForTesting();
