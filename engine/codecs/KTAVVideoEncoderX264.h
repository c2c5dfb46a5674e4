#pragma once

#include "engine/codecs/KTAVVideoEncoder.h"

#include <cstdint>
#include <memory>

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
    // Encodes under the encoder mutex; what comes out is delivered at once.
    KTAVResult EncodePicture(x264_picture_t* picture, int64_t pts);
    // The output buffer of one access unit, written to output pin 0 on the
    // calling thread, or the reason there is none.
    KTAVResult DeliverEncodedFrame(const uint8_t* bytes, int32_t size, int64_t pts, bool keyFrame);

    x264_t* mEncoder = nullptr;
    x264_param_t* mParameters = nullptr;
    x264_picture_t* mPicture = nullptr;
    // Whether the picture's planes came from x264_picture_alloc.
    bool mPictureAllocated = false;
};
