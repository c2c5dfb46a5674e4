#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/codecs/KTAVMainConceptHelper.h"
#include "engine/codecs/KTAVVideoDecoder.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <utility>

// The software H.264 decoder (filter type 13): feeds each compressed buffer
// to a decoder stream of the codec library and renders every picture the
// library completes into a RAM video buffer in the output FourCC ("BGRA"),
// handed to the decoder base's output rules. Pictures before the first
// intra picture after an open are dropped.
class KTAVVideoDecoderH264_MainConcept : public KTAVVideoDecoder, private KTAVMainConceptHelper {
public:
    explicit KTAVVideoDecoderH264_MainConcept(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVVideoDecoderH264_MainConcept() override;

    KTAVResult Init() override;
    // Stores Uninitialized, closes the decoder, then the base's.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // The base's, then opens the decoder; Paused on success, deinitialised
    // on failure.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    // Drains the stream; with deliver the drained pictures go out.
    void Flush(bool deliver) override;

    bool GetEnableOSD() const { return mEnableOSD; }
    bool GetEnableDeinterlacing() const { return mEnableDeinterlacing; }
    int64_t GetDeinterlaceMode() const { return mDeinterlaceMode; }
    int64_t GetNumCPU() const { return mNumCPU; }
    int64_t GetSMPMode() const { return mSMPMode; }
    int64_t GetLoopFilter() const { return mLoopFilter; }
    int64_t GetSkipMode() const { return mSkipMode; }
    // A changed value closes the decoder, is stored, and the decoder opens
    // again.
    void SetEnableDeinterlacing(bool value);
    void SetNumCPU(int64_t value);

    // The picture's format from the library's frame and picture records.
    KTAVVideoFormat MakeVideoFormat(const uint8_t* frame, const uint8_t* picture) const;
    // Frames per second: the rate code's table entry, else numerator over
    // denominator, else 0.
    static double GetPictureFrameRate(const uint8_t* frame);
    // The display aspect, snapped to 221:100, 16:9, 4:3 or 1:1, else n:255.
    static std::pair<int32_t, int32_t> GetPictureAspectRatio(const uint8_t* frame);

    KTAVResult OpenDecoder();
    void CloseDecoder();
    void ResetDecoder();
    KTAVResult DecodeBuffer(const KTAVMediaBufferPtr& buffer);
    KTAVResult FetchPicture(uint32_t state);

private:
    uint32_t Info(uint32_t value, uint32_t id, void* pointer, uint32_t size);
    // Closes, stores through change, opens again (under the unit lock).
    template <class Change>
    void Reopen(Change change);

    mutable CNoxThreadMutex mUnitLock{true};
    MCStream* mStream = nullptr;
    bool mEnableOSD = false;
    bool mEnableDeinterlacing = true;
    int64_t mDeinterlaceMode = 512;
    int64_t mNumCPU = 1;
    int64_t mSMPMode = 1;
    int64_t mLoopFilter = 1;
    int64_t mSkipMode = 0;
    // The time stamp handed to the stream with the bytes being fed.
    int64_t mFeedTimestamp = 0;
};
