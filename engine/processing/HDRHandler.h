#pragma once

#include "portable-core/threads/CNoxThread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class KTAVSource;

// The HDR detection of a source, made with the source's first video buffer
// converter when the source takes HDR input. Its thread ("HDRHandler
// Detection Thread <source name>") samples the source's "Video: Is HDR"
// about every 500 ms, decides through a window of samples (the source's
// "Source: Interval HDR Hysteresis (msec)" / 500, else 3) and reports the
// decision back through that property. In mode 2 it also switches the
// converter's "HDR to SDR (Enable)": on for HDR unless the device tone-maps
// itself ("Device HDR Tone Mapping"). It keeps the source weakly and lives
// until the source's Deinit.
class HDRHandler {
public:
    // Starts the detection thread.
    HDRHandler(const std::shared_ptr<KTAVSource>& source, int32_t mode);
    // Stops the thread, waiting up to 10 s (reported when it does not stop).
    ~HDRHandler();
    HDRHandler(const HDRHandler&) = delete;
    HDRHandler& operator=(const HDRHandler&) = delete;

    // Ends the current wait: the next pass decides from its sample alone.
    void TriggerDetection();

    int GetMode() const;
    const std::string& GetSourceName() const;
    // "HDRHandler Detection Thread <" + source name + ">".
    std::string GetThreadName() const;
    std::shared_ptr<KTAVSource> GetSource() const;
    // Passes the thread has finished.
    int64_t GetPassCount() const;

    // The window for a hysteresis of milliseconds: ceil(ms / 500), or 3
    // when the source has none (or -1).
    static int32_t GetWindowLength(bool hasHysteresis, int64_t hysteresisMsec);

    // The handler's mode, source, source name and trigger, with what the
    // thread shares with it: it outlives the handler while the thread runs,
    // since the source's last reference can go on that thread itself.
    struct State;

private:
    friend class HDRHandlerTesting;

    static int64_t ThreadEntry(void* user);
    static void DetectionLoop(const std::shared_ptr<State>& state);
    bool StartDetectionThread();

    // The pass interval and the wait's step; test seams.
    static std::chrono::milliseconds GetPassInterval();
    static std::chrono::milliseconds GetWaitStep();

    std::shared_ptr<State> mState;
    CNoxThread mThread{false};
};
