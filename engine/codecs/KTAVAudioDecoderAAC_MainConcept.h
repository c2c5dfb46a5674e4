#pragma once

#include "engine/codecs/KTAVFilterMainConcept.h"
#include "platform/mainconcept/MCCodecLibrary.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The AAC decoder (filter type 21): ADTS or raw AAC frames in, fed to a
// decoder stream of the codec library that writes each decoded frame into
// the unit's output block from the RAM pool; the unit copies it into an
// audio buffer stamped with its input's time and delivers it on output pin
// 0, as float unless "Output Float" is off. A change of framing or of a
// decoder property reopens the stream.
class KTAVAudioDecoderAAC_MainConcept : public KTAVFilterMainConcept {
public:
    // The output block handed to the stream: data, then a size (capacity in,
    // decoded bytes out).
    struct OutputDescriptor {
        uint8_t* data = nullptr;
        uint64_t size = 0;
    };

    explicit KTAVAudioDecoderAAC_MainConcept(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVAudioDecoderAAC_MainConcept() override;

    KTAVResult Init() override;
    // Stores Uninitialized, closes the decoder, gives the block back.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // Makes the pins, allocates the block and opens the decoder; Paused on
    // success, deinitialised on failure.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;

    void SetDeliverImmediately(bool value) { mDeliverImmediately.store(value); }
    bool GetDeliverImmediately() const { return mDeliverImmediately.load(); }
    void SetOutputFloat(bool value) { mOutputFloat.store(value); }
    bool GetOutputFloat() const { return mOutputFloat.load(); }
    void SetBitStreamFormat(int64_t value) { SetDecoderProperty(mBitStreamFormat, value); }
    int64_t GetBitStreamFormat() const { return mBitStreamFormat.load(); }
    void SetOutputBufferSize(int64_t value);
    int64_t GetOutputBufferSize() const { return mOutputBufferSize.load(); }
    void SetInsertSilenceOnError(int64_t value) { SetDecoderProperty(mInsertSilenceOnError, value); }
    int64_t GetInsertSilenceOnError() const { return mInsertSilenceOnError.load(); }
    void SetMaxOutputChannels(int64_t value) { SetDecoderProperty(mMaxOutputChannels, value); }
    int64_t GetMaxOutputChannels() const { return mMaxOutputChannels.load(); }
    void SetOutputFormat(int64_t value) { SetDecoderProperty(mOutputFormat, value); }
    int64_t GetOutputFormat() const { return mOutputFormat.load(); }
    void SetDecodeHE(int64_t value) { SetDecoderProperty(mDecodeHE, value); }
    int64_t GetDecodeHE() const { return mDecodeHE.load(); }
    // Drains the stream and delivers nothing, whatever the value.
    void DoFlush(bool);

    KTAVResult OpenDecoder();
    void CloseDecoder();
    void ResetDecoder();
    void DrainDecoder(bool deliver);
    KTAVResult AllocateOutputBuffer();
    void FreeOutputBuffer();
    // 0 for ADTS, 4 for anything else; applied as a property change.
    void DetectBitStreamFormat(const uint8_t* data, int64_t size);
    KTAVResult DeliverDecodedAudio(uint32_t status);

    static const KVCMap* GetPropertyList();

private:
    // A changed value closes the decoder, is stored and the decoder opens again.
    void SetDecoderProperty(std::atomic<int64_t>& field, int64_t value);
    uint32_t Info(uint32_t id, void* pointer, uint32_t size);

    mutable CNoxThreadMutex mDecoderMutex{true};
    MCStream* mDecoder = nullptr;
    mutable CNoxThreadMutex mOutputMutex{true};
    std::unique_ptr<OutputDescriptor> mOutputBlock;
    // The bytes the block holds; the stream is never offered more.
    int64_t mBlockCapacity = 0;
    bool mHasDecodedOutput = false;
    int64_t mLastInputTimestamp = -1;
    std::atomic<bool> mDeliverImmediately{false};
    std::atomic<bool> mOutputFloat{true};
    std::atomic<int64_t> mOutputBufferSize{32768};
    std::atomic<int64_t> mBitStreamFormat{0};
    std::atomic<int64_t> mInsertSilenceOnError{1};
    std::atomic<int64_t> mMaxOutputChannels{2};
    std::atomic<int64_t> mOutputFormat{2};
    std::atomic<int64_t> mDecodeHE{1};
};
