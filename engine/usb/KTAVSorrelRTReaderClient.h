#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/usb/CReadDataClient.h"
#include "engine/usb/KTAVUSBDeviceInterface.h"
#include "engine/usb/SorrelRTDataParser.h"
#include "engine/usb/SorrelRTParseResult.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/NoxDispatchQueue.h"

#include <cstdint>
#include <memory>

struct KX200_ChipContext;

// The data client of a Sorrel device's isochronous reader: copies each span
// and parses it on its own serial queue into YUY2 frames and float stereo
// audio blocks, stamps them on the engine clock and hands them on. Audio is
// resampled by nearest sample while the device's clock is seen to drift.
class KTAVSorrelRTReaderClient : public CReadDataClient {
public:
    static constexpr const char* kParserQueueName = "sorrelRT_parser_queue";
    static constexpr size_t kPieceBytes = 0x8000;
    static constexpr int32_t kAudioBlockBytes = 4096;
    static constexpr int64_t kAudioBufferBytes = 16384;
    static constexpr int64_t kTimestampOffsetUs = 200000;

    // The context is the board's and outlives this client.
    KTAVSorrelRTReaderClient(KX200_ChipContext* context, int32_t readSize);
    ~KTAVSorrelRTReaderClient() override;

    int32_t GetReadSize() override;
    // Copies the span and queues its parsing; never parses here.
    int32_t AddReadData(uint8_t* data, int32_t length, int32_t* carryOver) override;

    // A new signal: the parser is replaced in queue order (none without a
    // signal); the audio rate becomes the nominal and estimated rate.
    void SetFormat(const KTAVUSBDeviceInterface::SignalInfo& signal, int32_t audioRate);
    // The same for a client no other thread reaches yet (before its reads
    // start), without its lock: a device sets it while the signal's
    // observers hold the format lock, which parse tasks take under this
    // client's lock.
    void SetInitialFormat(const KTAVUSBDeviceInterface::SignalInfo& signal, int32_t audioRate);
    void ResetTiming();

    KTAVUSBDeviceInterface::VideoBufferProvider mVideoBufferProvider;
    KTAVUSBDeviceInterface::AudioBufferProvider mAudioBufferProvider;
    KTAVUSBDeviceInterface::MediaBufferDeliverer mDeliverer;

private:
    friend struct KTAVSorrelRTReaderClientTesting;

    void ParseReadData(const uint8_t* data, size_t length);
    // Replaces the parser for the signal, in queue order.
    void QueueParser(const KTAVUSBDeviceInterface::SignalInfo& signal);
    void ResetTimingLocked();
    void TakeVideoBuffer();
    void DeliverVideo(KTAVTimestamp now, KTAVDuration frameDuration);
    void DeliverAudio(KTAVTimestamp now, int32_t channelCount);
    void ConvertAudio(float* output, int64_t capacityBytes, int32_t channelCount, int64_t* usedBytes) const;

    KX200_ChipContext* const mContext;
    const int32_t mReadSize;
    KTAVUSBDeviceInterface::SignalInfo mSignal;
    int32_t mNominalAudioRate = 0;
    std::shared_ptr<SorrelRTDataParser> mParser;
    KTAVVideoBufferPtr mVideoBuffer;
    // Bytes of the current video buffer that hold a frame written by the
    // parser; the rest is made black before a substitute goes out.
    int64_t mVideoBufferWritten = 0;
    KTAVAudioBufferPtr mAudioBuffer;
    CNoxThreadMutex mMutex{true};
    uint64_t mVideoFrames = 0;
    uint64_t mAudioFramesReceived = 0;
    uint64_t mAudioFramesDelivered = 0;
    uint64_t mOnTimeAudioFrames = 0;
    KTAVTimestamp mVideoAnchor{0};
    KTAVTimestamp mAudioAnchor{0};
    int16_t mAudioScratch[kAudioBlockBytes / 2] = {};
    uint64_t mLateAudioFrames = 0;
    int32_t mEstimatedAudioRate = 0;
    SorrelRTParseResult mResult;
    // Last member: its worker is stopped first when the client goes.
    std::unique_ptr<NoxDispatchQueue> mParserQueue;
};
