#pragma once

#include "engine/codecs/KTAVVideoEncoder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class KTAVCompressedData;

struct x264_t;
struct x264_param_t;
struct x264_picture_t;

// The software H.264 encoder (encoder type 1) over the x264 library. It
// takes RAM frames in "NV12" at the configured size, which the base's
// routing provides, and delivers each access unit as Annex B bytes (4-byte
// start codes, parameter sets before every key frame) in a
// KTAVCompressedData on output pin 0, stamped with its presentation time.
// Access units go out after the encoder mutex is let go, in the order x264
// made them, whichever thread made them.
class KTAVVideoEncoderX264 : public KTAVVideoEncoder {
public:
    explicit KTAVVideoEncoderX264(const KTAVFilterCreationDescriptor& descriptor, uint8_t encoderFlag = 0);
    ~KTAVVideoEncoderX264() override;

    // The base's Init, then parameters and encoder from the configuration;
    // Paused on success, deinitialised on failure.
    KTAVResult Init() override;
    // Closes with flush while the output still delivers (every delayed
    // picture goes out), then stores Uninitialized and runs the base's.
    void Deinit() override;

    KTAVResult TestConfiguration(const KTAVVideoEncoderConfiguration& requested, KTAVVideoEncoderConfiguration& out,
                                 int64_t& grantedFields) override;
    // "NV12" for H.264 only; "YV12" is left to the scaler.
    bool IsInputFourCCSupported(int32_t compression, KTAVFourCC fourCC) override;
    KTAVResult OpenEncoder(const KTAVVideoEncoderConfiguration& configuration,
                           KTAVVideoEncoderConfiguration& actual) override;
    void CloseEncoder(bool flush) override;
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame) override;

    // New parameters and picture in the slot from the configuration.
    virtual KTAVResult BuildParameters(const KTAVVideoEncoderConfiguration& configuration, x264_param_t** slot);

    // The parameters in use (null before BuildParameters); for tests.
    const x264_param_t* GetParameters() const { return mParameters; }

    // The configuration the parameters stand for; OkButIncomplete for every
    // field that changes.
    static KTAVResult ReadBackConfiguration(const x264_param_t* parameters,
                                            KTAVVideoEncoderConfiguration& configuration);

private:
    // Encodes under the encoder mutex; what comes out joins the outbox.
    KTAVResult EncodePicture(x264_picture_t* picture, int64_t pts);
    // The output buffer of one access unit into the outbox, or the reason
    // there is none; the outbox reaches output pin 0 once the locks are gone.
    KTAVResult DeliverEncodedFrame(const uint8_t* bytes, int32_t size, int64_t pts, bool keyFrame);
    // Closes under the encoder mutex, the flushed units joining the outbox.
    void CloseEncoderLocked(bool flush);
    // Writes the outbox to output pin 0 without the encoder mutex. One
    // thread writes at a time, in the order x264 made the units; a thread
    // that finds another writing leaves its units to it, and with
    // untilDelivered waits for them to be out (unless it is that writer).
    void DeliverOutbox(bool untilDelivered);

    x264_t* mEncoder = nullptr;
    x264_param_t* mParameters = nullptr;
    x264_picture_t* mPicture = nullptr;
    // Whether the picture's planes came from x264_picture_alloc.
    bool mPictureAllocated = false;
    // Encoded access units not yet written, in the order they were made;
    // filled under the encoder mutex.
    std::mutex mOutboxMutex;
    std::condition_variable mOutboxDrained;
    std::deque<std::shared_ptr<KTAVCompressedData>> mOutbox;
    // The thread writing the outbox; none while nobody does.
    std::thread::id mOutboxWriter;
};
