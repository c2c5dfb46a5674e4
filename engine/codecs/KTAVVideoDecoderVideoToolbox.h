#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/codecs/KTAVVideoDecoder.h"
#include "platform/videotoolbox/VTDecompressionSession.h"
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KTAVBufferRAM;
class KTAVCompressedData;

// The platform video decoder (filter type 20): H.264 and HEVC in Annex B
// with four-byte start codes, decoded by a VideoToolbox decompression
// session into GPU video buffers that hold the session's pixel buffers
// (never copied). The session is made from the first buffer's parameter
// sets, made anew when they change, and ended at Deinit. Output pictures
// carry time stamps that run on from the first buffer's by each picture's
// duration.
class KTAVVideoDecoderVideoToolbox : public KTAVVideoDecoder {
public:
    // A NAL unit of an Annex B buffer: its bytes after the start code, its
    // type, and a flag the callback may set to end the walk.
    using NalUnitCallback = std::function<void(const uint8_t* unit, size_t size, int type, bool* stop)>;

    explicit KTAVVideoDecoderVideoToolbox(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVVideoDecoderVideoToolbox() override;

    KTAVResult Init() override;
    // Stops the input statistics, stores Uninitialized, ends the session,
    // then the base's.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // The base's, then the GPU of the pipeline (its failure fails Init) and
    // the input statistics; Paused on success, deinitialised on failure.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    // With deliver the session's delayed pictures go out.
    void Flush(bool deliver) override;

    KTAVResult InputMediaBufferReceivedH264(const std::shared_ptr<KTAVUnitInputPin>& pin, int pinIndex,
                                            const KTAVMediaBufferPtr& buffer);
    KTAVResult InputMediaBufferReceivedH265(const std::shared_ptr<KTAVUnitInputPin>& pin, int pinIndex,
                                            const KTAVMediaBufferPtr& buffer);
    KTAVResult decodeBuffer(KTAVFourCC codec, const KTAVMediaBufferPtr& buffer,
                            const std::shared_ptr<KTAVBufferRAM>& storage);
    // Every NAL unit of the buffer after its four-byte start code (three-byte
    // ones are not recognised; a buffer not starting with 0 gives none), up
    // to the next start code or the end. The type is H.264's 5 bits or
    // HEVC's 6, 0 for another codec. Slices are split like every other
    // unit: a unit holding further start codes would reach the session as
    // one slice with the next ones' bytes inside it.
    static void EnumerateNalUnits(KTAVFourCC codec, const uint8_t* data, size_t size,
                                  const NalUnitCallback& callback);
    // The sample of a buffer: each unit behind its 4-byte big-endian length,
    // written into out (never more than capacity bytes; size bytes always
    // suffice); answers whether a unit makes it a sync sample (H.264 IDR;
    // HEVC IRAP, types 16 to 23).
    static bool BuildSample(KTAVFourCC codec, const uint8_t* data, size_t size, uint8_t* out, size_t capacity,
                            size_t* written);

    KTAVResult OpenDecoder();
    void CloseDecoder();

private:
    class Impl;

    void HandleOutput(OSStatus status, CVImageBufferRef image, CMTime presentationTime, CMTime duration,
                      bool keyFrame, KTAVVideoFormat format);
    // Ends the session and drops the description (under the private lock).
    void EndSession();
    // Makes the session for a new description (taken over; released on
    // failure) with the pipeline's output format; false when none is made.
    bool StartSession(CMFormatDescriptionRef description, CFDictionaryRef specification,
                      const std::vector<std::vector<uint8_t>>& parameterSets);

    std::unique_ptr<Impl> mImpl;
    CNoxVideoStatistics mInputStatistics;
};
