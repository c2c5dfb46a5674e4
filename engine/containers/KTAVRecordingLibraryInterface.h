#pragma once

#include <cstdint>

// What the MP4 metadata writers tell the recording library: that a
// recording changed, so its lists are read again after a delay. The
// recording helper implements it and installs itself when it is made; until
// then the requests go nowhere.
class KTAVRecordingLibraryInterface {
public:
    virtual ~KTAVRecordingLibraryInterface() = default;

    virtual void SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) = 0;

    // The installed library, or one that ignores the requests.
    static KTAVRecordingLibraryInterface& Get();
    // The library must outlive every later call; null uninstalls.
    static void Install(KTAVRecordingLibraryInterface* library);
};
