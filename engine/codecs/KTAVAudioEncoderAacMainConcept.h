#pragma once

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/codecs/KTAVAudioEncoderAacConfiguration.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVBufferRAM;
class KTAVCompressedData;

// The AAC encoder (filter type 7): PCM audio in, converted to interleaved
// 16-bit samples and handed whole to the codec library's AAC encoder, whose
// ADTS frames come back through an output-stream record of callbacks during
// the same call and leave on output pin 0, one buffer per 1024-sample frame
// stamped with the library's time. A time stamp gap above the limit, a new
// configuration and Deinit end the library's run after draining it, so the
// frames it still held go out; input at another rate than the configured
// one is refused.
class KTAVAudioEncoderAacMainConcept : public KTAVFilter, public KTAVUnitPushInterface {
public:
    explicit KTAVAudioEncoderAacMainConcept(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVAudioEncoderAacMainConcept() override;

    // Threaded input, Passthrough output; Paused on success.
    KTAVResult Init() override;
    // Drains and closes the encoder, then stores Uninitialized.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    bool AcceptsVideo() override { return false; }
    bool AcceptsAudio() override { return true; }
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr) override { return KTAVResult::ErrNoData; }
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;
    // "(Cmd) Reinit Unit": reinitialises the unit on a thread of its own.
    virtual void SetReinitUnit(bool);

    std::string GetAudioEncoderConfig() const;
    // Reads the text and closes the encoder; the next buffer opens it anew.
    void SetAudioEncoderConfig(const std::string& text);
    int64_t GetMaxAllowedTimestampGapMs() const { return mMaxAllowedTimestampGapMs.load(); }
    void SetMaxAllowedTimestampGapMs(int64_t value) { mMaxAllowedTimestampGapMs.store(value); }

    // The library's code for a bit rate: the first whose rate reaches it;
    // 20 (160 kbit/s) above the table.
    static int32_t AacBitrateCodeFromBitrate(uint32_t bitRate);

    KTAVResult OpenEncoder(const KTAVMediaBufferPtr& buffer);
    void CloseEncoder();

    // The output stream's callbacks, reached through the record's owner.
    uint8_t* RequestOutputBuffer(uint32_t size);
    uint32_t ConfirmOutputBytes(uint32_t count);
    uint32_t HandleAuxInfo(uint32_t offset, uint32_t id, const void* info, uint32_t size);

    static const KVCMap* GetPropertyList();

private:
    void* mEncoder = nullptr;
    mutable CNoxThreadMutex mMutex{true};
    std::unique_ptr<uint8_t[]> mOutputStream;
    std::shared_ptr<KTAVCompressedData> mPendingBuffer;
    std::shared_ptr<KTAVBufferRAM> mPendingStorage;
    std::shared_ptr<KTAVAudioFormat> mInputFormat;
    KTAVTimestamp mNextTimestamp = KTAVTimestamp::Invalid();
    bool mEncoderOpen = false;
    KTAVAudioEncoderAacConfiguration mConfiguration;
    std::atomic<int64_t> mMaxAllowedTimestampGapMs{20};
    bool mRateRefusalLogged = false;
};
