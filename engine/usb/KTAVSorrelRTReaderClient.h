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
// Picture and sound share one time line: the device sends them interleaved
// on its own clock, so their places in the stream (pictures and sound
// frames since the anchor, at the device's exact rates) give both their
// device times. The anchor is the arrival of the first picture after a
// reset; a picture is stamped anchor + n frame times, a block anchor + one
// frame time + its first sample's place, plus a correction that follows the
// device's clock against the host's (the lower envelope of the arrivals'
// lateness, slewed), plus the time stamp offset. A picture or sound left out
// of the stream is seen against the other medium's count and still advances
// its own time line. The device's samples go on as they are.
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
    // Data more than this late against the time line restart it.
    static constexpr int64_t kRestartLatenessUs = 500000;
    // Lateness that holds this long beyond the correction moves it at once.
    static constexpr int64_t kJumpLatenessUs = 100000;
    static constexpr int64_t kJumpWindowUs = 250000;
    // A restarted time line is checked against the arrivals of this long
    // after it: a restart comes on the backlog of the reads in flight.
    static constexpr int64_t kSettleWindowUs = 250000;
    // The correction follows the envelope with this time constant, at most
    // this fast (5000 ppm), and not within the dead band.
    static constexpr double kFollowTimeUs = 4000000.0;
    static constexpr double kSlewPerSecondUs = 5000.0;
    static constexpr double kDeadBandUs = 500.0;
    static constexpr int kEnvelopeSeconds = 10;
    // A difference between the media's counts beyond this is data left out.
    static constexpr int64_t kLeftOutAudioFrames = 240;
    // Copies of reads kept for reuse at most: a read is copied in one or two
    // spans, which a parser that keeps up is done with before the next read,
    // and one more covers a parser a read behind (with two, about one read
    // in ten faulted a fresh block in and gave another back to the system);
    // a burst of reads beyond them does not stay resident.
    static constexpr size_t kKeptReadCopies = 3;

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
    // Moves a restarted line back onto its arrivals once; the microseconds it moved.
    int64_t SettleLocked(int64_t at, int64_t lateness);
    void TakeVideoBuffer();
    void DeliverVideo(KTAVTimestamp now, bool deliver);
    void DeliverAudio(KTAVTimestamp now, int32_t channelCount);
    void ConvertAudio(float* output, int64_t capacityBytes, int32_t channelCount, int64_t* usedBytes) const;
    // Sound frames the stream has carried so far, the part block included.
    uint64_t AudioFramesInStream() const;
    // Device time since the anchor, in microseconds (rounded), of picture n
    // and of sound frame n.
    int64_t PictureTimeUs(int64_t n) const;
    int64_t AudioTimeUs(int64_t n) const;
    // A new anchor at this arrival, for both media.
    void AnchorLocked(KTAVTimestamp now);
    // Takes the lateness of data whose last device time is deviceUs; false
    // when it restarted the timing (more than half a second late).
    bool TakeLatenessLocked(KTAVTimestamp now, int64_t deviceUs);
    void LogTimingLocked(KTAVTimestamp now, const char* what, int64_t us);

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
    // The time line: the anchor's arrival and the stream's sound frames
    // there; pictures since the anchor; sound frames added to the stream's
    // count (sound it left out, and the part of the anchor's piece that
    // came after its picture).
    KTAVTimestamp mAnchor{0};
    uint64_t mAnchorAudioFrames = 0;
    int64_t mPictures = 0;
    int64_t mAudioFramesLeftOut = 0;
    // The device's picture rate as a ratio (frames per second = num / den).
    int64_t mRateNumerator = 0;
    int64_t mRateDenominator = 1;
    // Sound frames of the blocks completed since the parser was made.
    uint64_t mAudioBlockFrames = 0;
    int16_t mAudioScratch[kAudioBlockBytes / 2] = {};
    int32_t mBlocksBeforePictures = 0;
    // The clock correction (host minus device time since the anchor) and
    // what it follows: the least lateness per second over the last
    // kEnvelopeSeconds, and the arrivals of the last kJumpWindowUs.
    double mCorrectionUs = 0.0;
    // The device time since the anchor that the correction last moved at.
    int64_t mCorrectedDeviceUs = 0;
    int64_t mEnvelope[kEnvelopeSeconds] = {};
    int64_t mEnvelopeSecond = -1;
    int64_t mLateSince = -1;
    int64_t mLeastLateSince = 0;
    // The envelope when it first held a whole window, and the correction then.
    int64_t mBaseline = INT64_MAX;
    int64_t mBaselineAt = -1;
    double mBaselineCorrectionUs = 0.0;
    // Since a restart (host time), the least lateness of its arrivals; then
    // the pictures still to leave out and the sound stamp to go on from,
    // after the time line moved back onto the arrivals.
    int64_t mSettleSince = -1;
    int64_t mLeastLateSettling = 0;
    int64_t mPicturesToLeaveOut = 0;
    int64_t mSoundResumesAtUs = 0;
    int64_t mSoundEndUs = 0;
    // Counted for the log.
    uint64_t mPicturesLeftOut = 0;
    uint64_t mTimingRestarts = 0;
    uint64_t mCorrectionJumps = 0;
    int64_t mTimingLoggedAt = -1;
    SorrelRTParseResult mResult;
    // Copies of reads the parser is done with, kept for the next reads:
    // picture-sized blocks that would otherwise be asked of the system
    // anew for every read.
    class ReadCopies;
    std::shared_ptr<ReadCopies> mReadCopies;
    // Last member: its worker is stopped first when the client goes.
    std::unique_ptr<NoxDispatchQueue> mParserQueue;
};
