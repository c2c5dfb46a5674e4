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
// audio blocks, stamps them on the engine clock and hands them on.
// Frame n is stamped anchor + n frame times, block k anchor + k blocks, plus
// the time stamp offset. The video anchor is the time the first frame came
// in; the audio anchor follows from it through the stream, where sound and
// picture lie side by side: the first block's place in the stream, at the
// stream's byte rate, gives its time on the video's time line, so that a
// picture and the sound of the same instant carry the same stamp. The
// device's samples go on as they are; its clock's drift against the
// consumer's is absorbed by the source's audio ring.
class KTAVSorrelRTReaderClient : public CReadDataClient {
public:
    static constexpr const char* kParserQueueName = "sorrelRT_parser_queue";
    static constexpr size_t kPieceBytes = 0x8000;
    static constexpr int32_t kAudioBlockBytes = 4096;
    static constexpr int64_t kAudioBufferBytes = 16384;
    static constexpr int64_t kTimestampOffsetUs = 200000;
    // Blocks left out at most while the pictures' time line starts (a
    // third of a second).
    static constexpr int32_t kMaxBlocksBeforePictures = 16;
    // How far from its arrival the pictures' time line may put a first block.
    static constexpr int64_t kMaxAnchorOffsetUs = 100000;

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
    void DeliverVideo(KTAVTimestamp now, double frameRate, KTAVDuration frameDuration);
    void DeliverAudio(KTAVTimestamp now, int32_t channelCount);
    void ConvertAudio(float* output, int64_t capacityBytes, int32_t channelCount, int64_t* usedBytes) const;
    // The audio anchor on the video's time line, or false while the stream
    // has not shown its byte rate yet.
    bool AudioAnchorFromVideo(KTAVTimestamp now, int64_t blockDurationUs, KTAVTimestamp* anchor) const;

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
    KTAVTimestamp mVideoAnchor{0};
    KTAVTimestamp mAudioAnchor{0};
    int16_t mAudioScratch[kAudioBlockBytes / 2] = {};
    uint64_t mLateAudioFrames = 0;
    // Bytes parsed, at the end of the current piece; where the piece that
    // set the video anchor ended, and the last good frame since then.
    uint64_t mStreamBytes = 0;
    uint64_t mVideoAnchorBytes = 0;
    uint64_t mLastFrameBytes = 0;
    // Frames the stream carried (good or damaged), and their count at the anchor.
    uint64_t mFramesParsed = 0;
    uint64_t mFramesAtAnchor = 0;
    double mFrameTimeUs = 0.0;
    int32_t mBlocksBeforePictures = 0;
    SorrelRTParseResult mResult;
    // Last member: its worker is stopped first when the client goes.
    std::unique_ptr<NoxDispatchQueue> mParserQueue;
};
