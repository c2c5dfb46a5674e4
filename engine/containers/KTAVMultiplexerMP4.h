#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CCttsAtom.h"
#include "engine/containers/CQtAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/KTAVTimeshiftBufferInterfaceRecorder.h"
#include "engine/containers/MP4SampleLog.h"
#include "engine/containers/MP4TrackMux.h"
#include "engine/core/KTAVFileInterface.h"
#include "engine/manager/KTAVRecordingStartInterface.h"
#include "engine/settings/KTAVTimeshiftSettings.h"
#include "portable-core/threads/CNoxThreadMutex.h"

// Writes one MP4 file from H.264 or HEVC access units and ADTS AAC frames,
// buffer by buffer: 'ftyp' and a 16-byte 'free' at once, the samples as the
// media data, and at Close the 'mdat' header over the 'free' and the 'moov'
// behind the media. The media data can be used as a timeshift ring, and the
// file being written can be read back. Every step of interest goes to the
// recording's log.
//
// A write that fails (a full disk, a file past its size limit, an I/O error)
// ends the file: no more samples are taken, and Close finishes it with the
// samples stored before. When a room for the 'moov' was reserved at Open
// (SetMoovRoom), a 'moov' that cannot go behind the media goes into that
// room, so the file does not grow; otherwise the file keeps its sample log
// for the recovery.
class KTAVMultiplexerMP4 : public KTAVTimeshiftBufferInterfaceRecorder, public KTAVRecordingStartInterface {
public:
    KTAVMultiplexerMP4();
    virtual ~KTAVMultiplexerMP4();

    KTAVResult Open(const KTAVFileInterfacePtr& file, const std::string& path, const KTAVTimeshiftSettings& settings);
    void Close(const std::string& thumbnailPath);

    // The projected total is the multiplexer's duration of the track so far,
    // the ring's time axis.
    virtual KTAVResult WriteH264Buffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected);
    virtual KTAVResult WriteHEVCBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected);
    virtual KTAVResult WriteAACBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected);
    virtual KTAVResult WriteVideoBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected);
    virtual KTAVResult WriteAudioBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected);

    KTAVResult FinalizeAtoms(const std::string& thumbnailPath);
    KTAVResult WriteMoovPlaceHolder(KTAVDuration endTime);
    KTAVResult TrimAtoms(uint64_t mdatPayload);
    KTAVResult WriteMdatHeader();
    // Adds the video track's composition offsets to the written 'moov' (a
    // stream with B pictures presents in another order than it decodes).
    KTAVResult WriteCompositionOffsets();
    KTAVResult WriteAtom(CQtAtom& atom, bool keepPosition);
    KTAVResult WriteBytes(const void* data, uint64_t size, bool keepPosition);
    bool EnsureFileOpen();

    // Bytes reserved behind the 'ftyp' as a 'free' atom, for a 'moov' that
    // cannot be written behind the media after a failed write; 0 (the
    // default) reserves nothing. Taken at Open.
    void SetMoovRoom(uint32_t bytes) { mMoovRoom = bytes; }
    uint32_t GetMoovRoom() const { return mMoovRoom; }
    // The room given to recording files.
    static constexpr uint32_t kRecordingMoovRoom = 1024 * 1024;
    // A write failed since Open: samples are refused with ErrInvalidState.
    bool HasWriteFailed() const { return mWriteFailed; }

    // 1 video and audio, 2 video only, 3 audio only.
    int32_t GetTrackSelection() const { return mTrackSelection; }
    void SetTrackSelection(int32_t selection) { mTrackSelection = selection; }
    uint32_t GetVideoCodec() const { return mVideoCodec; }
    // Four characters, first in the lowest byte; other lengths give 0.
    void SetVideoCodec(const std::string& fourCharacters);
    void SetVideoCodec(uint32_t fourCC) { mVideoCodec = fourCC; }
    std::string GetVideoCodecText() const;
    int32_t GetAudioCodec() const { return mAudioCodec; }
    void SetAudioCodec(int32_t codec) { mAudioCodec = codec; }

    // Every NAL unit of a buffer behind a 4-byte start code; the length
    // written comes back through capacity. False for null arguments or a
    // capacity below the source's length.
    static bool NormalizeStartCodes(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t& capacity);

    // The export log (the recording's file log of the engine manager).
    void WriteExportLogHeader();
    void WriteSummary();
    static const char* GetVideoCodecName(uint32_t fourCC);
    static const char* GetAudioCodecName(int32_t codec);

    // Timeshift read-back.
    KTAVResult InitTimeshiftBufferInterface(const std::string& path) override;
    void DeinitTimeshiftBufferInterface() override;
    KTAVVideoFormat GetVideoFormat() const override;
    KTAVAudioFormat GetAudioFormat() const override;
    const void* GetCodecInfo() const override;
    size_t GetCodecInfoSize() const override;
    KTAVDuration GetTimeshiftOffset() const override;
    KTAVDuration GetRecordedDuration() const override;
    KTAV_MP4::MP4Track& GetVideoTrack() override { return mVideoTrack; }
    KTAV_MP4::MP4Track& GetAudioTrack() override { return mAudioTrack; }
    KTAVResult ReadData(uint64_t offset, uint8_t* destination, uint64_t size) override;
    KTAVResult SetReadPosition(const KTAVTimestamp& time) override;

    // A recording taken from the buffer begins at the position (the ring's
    // time axis): the first video and the first audio sample at or after it
    // are its first samples, and from the earlier of their file offsets on
    // the ring no longer turns over the media while the recording runs.
    // ErrNotFound (-13) when neither track has a sample there; the mark is
    // then cleared.
    KTAVResult SetRecordingStart(const KTAVTimestamp& position) override;
    // Where the capture stands at the engine time on the ring's time axis:
    // the latest picture written, moved on by the time since it was
    // captured (pictures still in the encoders and the GOP cache included).
    // Invalid while nothing has been written.
    KTAVTimestamp GetLivePosition(const KTAVTimestamp& now) const override;

    // The file written gets an edit list on the track: its media before the
    // start is decoded but not shown, and it is presented for the duration
    // (which the caller keeps within what the track holds). A negative
    // duration removes it.
    void SetTrackEdit(bool video, KTAVDuration start, KTAVDuration duration);
    // The recording's first sample of a track (1-based, 0 while none is
    // marked) and the file offset the ring keeps clear (0 without a mark).
    uint64_t GetRecordingStartSample(bool video) const;
    uint64_t GetRecordingMark() const { return mRecordingMark.load(std::memory_order_acquire); }

    // Ring state, for the multiplexer's owner and tests.
    uint64_t GetWritePosition() const { return mWritePosition; }
    uint64_t GetMdatPayload() const { return mMdatPayload; }
    uint64_t GetMediaStart() const { return mMediaStart; }
    uint64_t GetWrapCount() const { return mWrapCount; }
    uint64_t GetReadMark() const { return mReadMark.load(std::memory_order_acquire); }
    uint64_t GetRingEnd() const { return mRingEnd; }
    bool IsMoovWritten() const { return mMoovWritten; }
    KTAV_MP4::MP4TrackMux& GetVideoTrackMux() { return mVideoTrack; }
    KTAV_MP4::MP4TrackMux& GetAudioTrackMux() { return mAudioTrack; }

protected:
    void Reset();
    void UpdateTimeScales();
    void UpdateTimeshiftOffset();
    void UpdateFilePosition(uint64_t offset);
    // Ring check before a chunk opens.
    void CheckRing(const KTAVDuration* projected);
    bool IsWrapPending() const;
    bool ShouldWrap(const KTAVDuration* projected) const;
    bool IsRecordingState() const;
    // Frame duration of the video format in 90 kHz ticks (0 when unknown).
    double VideoFrameDuration90k() const;
    bool HasVideoFormat() const;
    // A failed write takes back the samples just added for these bytes.
    KTAVResult WriteSampleBytes(KTAV_MP4::MP4TrackMux& track, const uint8_t* data, uint64_t size,
                                int addedSamples = 1);
    // The 'moov' of the samples written, with its tables and composition
    // offsets, in memory.
    KTAVResult BuildMoov(KTAVDuration endTime, CQtAtom& moov);
    KTAVResult BuildFinalMoov(KTAVDuration endTime, std::vector<uint8_t>& bytes);
    KTAVDuration GetFinalEndTime() const;
    void UpdateSampleDeltas();
    // Adds the composition offsets behind the video track's 'stts' of a
    // 'moov' held in memory.
    KTAVResult InsertCompositionOffsets(std::vector<uint8_t>& moov);
    // After a failed write or finalisation: the bytes behind the last whole
    // sample are cut off, and the 'moov' goes into the room when it fits.
    KTAVResult FinalizeAfterFailure(const std::string& thumbnailPath);
    KTAVResult WriteAt(uint64_t position, const void* data, size_t size);
    // A video buffer's NAL units into the scratch memory, behind start codes
    // at starts, length bytes in all.
    KTAVResult CopyToScratch(const uint8_t* data, uint32_t dataSize, uint32_t& length, std::vector<uint32_t>& starts);
    KTAVResult AddVideoPicture(int sliceType, bool sync, KTAVTimestamp time, const KTAVDuration* projected,
                               double frameDuration90k, int& picturesInBuffer);

    int32_t mTrackSelection = 1;
    uint32_t mVideoCodec;
    int32_t mAudioCodec = 255;
    mutable CNoxThreadMutex mWriterMutex{true};
    uint32_t mCreationTime = 0;
    uint64_t mWritePosition = 0;
    uint64_t mMdatPayload = 0;
    uint64_t mMediaStart = 0;
    std::atomic<uint64_t> mReadMark{0};
    std::atomic<uint64_t> mRecordingMark{0};
    uint64_t mRecordingStartVideo = 0;
    uint64_t mRecordingStartAudio = 0;
    uint64_t mRingEnd = 0;
    // The newest capture time among the video (audio-only: audio) samples
    // written.
    int64_t mLatestCaptureTime = -1;
    struct TrackEdit {
        KTAVDuration start{0};
        KTAVDuration duration{-1};
    };
    TrackEdit mVideoEdit;
    TrackEdit mAudioEdit;
    int32_t mHeaderReserve = 8;
    H264StreamInfo mInitialH264;
    H264StreamInfo mCurrentH264;
    HEVCStreamInfo mHEVCInfo;
    // What GetCodecInfo hands to a reader: copies of the two records above,
    // taken under the writer's lock and guarded by the interface's.
    mutable H264StreamInfo mReadH264;
    mutable HEVCStreamInfo mReadHEVCInfo;
    int32_t mVideoBuffersWritten = 0;
    bool mDoubleRate = false;
    CStssAtom mSyncSamples;
    uint8_t* mScratch = nullptr;
    uint32_t mScratchCapacity = 0;
    bool mHasBFrames = false;
    CCttsAtom mCompositionOffsets;
    int32_t mFramesSinceI = 0;
    KTAVTimestamp mLastITimestamp{0};
    AdtsHeader mAudioConfiguration;
    uint64_t mAudioPayloadBytes = 0;
    uint64_t mAudioAdtsBytes = 0;
    int32_t mAudioBuffersWritten = 0;
    KTAV_MP4::MP4TrackMux mVideoTrack;
    KTAV_MP4::MP4TrackMux mAudioTrack;
    KTAVTimeshiftSettings mTimeshiftSettings;
    uint64_t mWrapCount = 1;
    bool mMoovWritten = false;
    KTAVTimestamp mLastAtomUpdate{-1};
    std::atomic<int64_t> mTimeshiftOffset{0};
    int32_t mMovieTimeScale = 0;
    int32_t mVideoTimeScale = 0;
    uint32_t mAudioTimeScale = 0;
    std::weak_ptr<KTAVFileInterface> mFile;
    std::string mPath;
    // Every sample written, for finishing a recording whose process died;
    // not kept for a timeshift ring.
    KTAV_MP4::MP4SampleLog mSampleLog;
    bool mPictureIsSync = false;
    uint32_t mMoovRoom = 0;
    // Where the room starts (0 without one).
    uint64_t mRoomStart = 0;
    bool mWriteFailed = false;
    // The 'moov' and its tables were written whole by FinalizeAtoms.
    bool mMoovComplete = false;
};
