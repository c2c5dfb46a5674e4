#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVVideoFrameGeneratorInterface;

// The video test source (source type 7, "VideoTestGenerator"): a thread of
// its own draws one picture per turn through the frame generator of the
// chosen video type and writes it to output pin 0, a blocking pull queue
// of 3 frames, so it runs at the pace of the processor that pulls. The
// pictures carry the time stamps T0, T0 + d, T0 + 2d, ... from the thread's
// start (d: one frame at the test signal's rate), in the canvas FourCC.
// "Source Mute Video" holds the thread and its time stamps.
class KTAVSourceVideoTest : public KTAVSource {
public:
    explicit KTAVSourceVideoTest(KTAVSourceCreationDescriptor descriptor);
    // Deinitialises a source that is still initialised (reported).
    ~KTAVSourceVideoTest() override;

    // Stops the thread, releases the generator and the pins.
    void Deinit() override;
    // The canvas FourCC and colour 709, one PullBlocking pin (whatever mode
    // is given) limited to 3 frames, the thread started; then Paused.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    double GetVideoFramerate() const override;
    KTCSizeInteger GetVideoSize() const override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }

    // The test signal's format; the setters hold the generator mutex, so no
    // picture is drawn from a half-changed format.
    void SetTestSignalFramerate(double framesPerSecond);
    double GetTestSignalFramerate() const;
    // The line stride follows the width for the current FourCC.
    void SetTestSignalResolution(const KTCSizeInteger& size);
    KTCSizeInteger GetTestSignalResolution() const;
    // A text of 4 characters is the FourCC (first character lowest), any
    // other text FourCC 0; reads back as 4 characters, 4 blanks for 0.
    void SetSourceColorSpace(const std::string& fourCC);
    std::string GetSourceColorSpace() const;
    // A new generator for a changed type (or while there is none); a type
    // without generator leaves none (reported) and nothing is drawn.
    void SetVideoType(int64_t videoType);
    int64_t GetVideoType() const;
    // A changed value becomes the buffer limit of output pin 0's queue.
    void SetOutputQueueSize(int64_t size);
    int64_t GetOutputQueueSize() const;

    // The platform's generator for the type when it has one, else the
    // portable one of the type (type 0 only); empty otherwise (reported).
    static std::shared_ptr<KTAVVideoFrameGeneratorInterface> CreateVideoFrameGenerator(int32_t videoType);
    // A copy of the test signal's format.
    KTAVVideoFormat GetFormat() const;

    // The source's properties plus the five test signal properties.
    static const KVCMap* GetPropertyList();

private:
    static int64_t ThreadProc(void* source);
    void Run();

    KTAVVideoFormat mVideoFormat;
    std::atomic<int32_t> mVideoType{0};
    std::atomic<int64_t> mOutputQueueSize{0};
    // Guards the generator and the format.
    mutable CNoxThreadMutex mGeneratorMutex{true};
    std::shared_ptr<KTAVVideoFrameGeneratorInterface> mGenerator;
    CNoxThread mFrameThread{false};
};
