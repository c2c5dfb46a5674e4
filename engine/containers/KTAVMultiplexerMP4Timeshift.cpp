// KTAVMultiplexerMP4: the media data as a timeshift ring, and reading the
// file back while it is written.

#include <algorithm>
#include "engine/core/KTAVConstantsFileNames.h"
#include <cstring>

#include "engine/buffers/KTAVFourCC.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// Ahead of the write position by less than this, the reader's mark is in the
// way of the next chunk.
constexpr uint64_t kWrapGuard = 10485760;

int32_t ColorValueFromMatrix(int matrix) {
    static const int32_t kValues[] = {0, 709, 0, 0, 0, 601, 601, 0, 0, 2020};
    return matrix >= 1 && matrix <= 9 ? kValues[matrix] : 0;
}

}  // namespace

bool KTAVMultiplexerMP4::IsRecordingState() const {
    const int64_t state = KTAVManager::GetInstance()->GetTimeshiftState();
    return state == 1 || state == 3;
}

bool KTAVMultiplexerMP4::IsWrapPending() const {
    if (!IsRecordingState()) return false;
    // The reader's mark, and while a recording from the buffer runs its
    // first sample: neither is written over.
    for (const uint64_t mark : {mReadMark.load(std::memory_order_acquire), mRecordingMark.load(std::memory_order_acquire)}) {
        if (mWritePosition < mark && mark < mWritePosition + kWrapGuard) return true;
    }
    return false;
}

bool KTAVMultiplexerMP4::ShouldWrap(const KTAVDuration* projected) const {
    if (!projected || IsRecordingState()) return false;
    const int64_t length = mTimeshiftSettings.mSize.GetMicroseconds();
    // A length of 0 would turn the ring at every chunk and overwrite what was
    // just written.
    return length > 0 && static_cast<int64_t>(mWrapCount) * length < projected->GetMicroseconds();
}

void KTAVMultiplexerMP4::CheckRing(const KTAVDuration* projected) {
    if (IsWrapPending()) {
        UpdateFilePosition(mRingEnd);
    } else if (ShouldWrap(projected)) {
        mRingEnd = std::max(mWritePosition, mRingEnd);
        ++mWrapCount;
        UpdateFilePosition(mMediaStart);
    }
}

void KTAVMultiplexerMP4::UpdateFilePosition(uint64_t offset) {
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) {
        KTAVAssertionFailed();
        return;
    }
    CNoxThreadMutexLocker lock(mWriterMutex);
    KTAVResult result = file->Seek(static_cast<int64_t>(offset), 0);
    if (!result.Succeeded()) {
        result.LogIfFailed("#### TB-RB: KTAVMultiplexerMP4::UpdateFilePosition() - ptr->SeekTo()");
        return;
    }
    mWritePosition = offset;
}

void KTAVMultiplexerMP4::UpdateTimeshiftOffset() {
    const int64_t offset = mWrapCount >= 2
                               ? (GetRecordedDuration() - mTimeshiftSettings.mSize).GetMicroseconds()
                               : 0;
    mTimeshiftOffset.store(offset, std::memory_order_release);
}

KTAVResult KTAVMultiplexerMP4::SetReadPosition(const KTAVTimestamp& time) {
    mReadMark.store(0, std::memory_order_release);
    uint64_t video = 0;
    uint64_t audio = 0;
    const bool hasVideo = mVideoTrack.FindChunkOffset(time, video).Succeeded();
    const bool hasAudio = mAudioTrack.FindChunkOffset(time, audio).Succeeded();
    if (!hasVideo && !hasAudio) return KTAVResult(KTAVResult::ErrNotFound);
    const uint64_t mark = hasVideo && hasAudio ? std::min(video, audio) : (hasVideo ? video : audio);
    mReadMark.store(mark, std::memory_order_release);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVMultiplexerMP4::SetRecordingStart(const KTAVTimestamp& position) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    mRecordingMark.store(0, std::memory_order_release);
    mRecordingStartVideo = 0;
    mRecordingStartAudio = 0;
    const double videoDuration = VideoFrameDuration90k() * 100.0 / 9.0;
    const int32_t rate = mAudioConfiguration.fValid ? AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex) : 0;
    const double audioDuration = rate > 0 ? 1024000000.0 / rate : 0;
    uint64_t videoOffset = 0;
    uint64_t audioOffset = 0;
    const bool video = mTrackSelection != 3 && videoDuration > 0 &&
                       mVideoTrack.FindSampleAt(position, videoDuration, mRecordingStartVideo, videoOffset).Succeeded();
    const bool audio = mTrackSelection != 2 && audioDuration > 0 &&
                       mAudioTrack.FindSampleAt(position, audioDuration, mRecordingStartAudio, audioOffset).Succeeded();
    if (!video && !audio) return KTAVResult(KTAVResult::ErrNotFound);
    const uint64_t mark = video && audio ? std::min(videoOffset, audioOffset) : (video ? videoOffset : audioOffset);
    mRecordingMark.store(mark, std::memory_order_release);
    return KTAVResult(KTAVResult::Ok);
}

KTAVTimestamp KTAVMultiplexerMP4::GetLivePosition(const KTAVTimestamp& now) const {
    CNoxThreadMutexLocker lock(mWriterMutex);
    const bool audioOnly = mTrackSelection == 3;
    const KTAV_MP4::MP4TrackMux& track = audioOnly ? mAudioTrack : mVideoTrack;
    double duration = VideoFrameDuration90k() * 100.0 / 9.0;
    if (audioOnly) {
        const int32_t rate =
            mAudioConfiguration.fValid ? AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex) : 0;
        duration = rate > 0 ? 1024000000.0 / rate : 0;
    }
    if (track.fSampleCount == 0 || mLatestCaptureTime < 0 || duration <= 0) return KTAVTimestamp::Invalid();
    // The latest picture's place among the samples, as the file's tables
    // will give it, plus the time the capture went on since.
    const double latest = duration * static_cast<double>(track.fSampleCount - 1);
    return KTAVTimestamp(static_cast<int64_t>(latest) + (now.GetMicroseconds() - mLatestCaptureTime));
}

uint64_t KTAVMultiplexerMP4::GetRecordingStartSample(bool video) const {
    CNoxThreadMutexLocker lock(mWriterMutex);
    return video ? mRecordingStartVideo : mRecordingStartAudio;
}

KTAVResult KTAVMultiplexerMP4::InitTimeshiftBufferInterface(const std::string& path) {
    if (path.find(kKTAVTidebankFilePart) == std::string::npos) KTAVAssertionFailed();
    KTAVResult result = KTAVTimeshiftBufferInterface::InitTimeshiftBufferInterface(path);
    if (result.Succeeded() && GetRecordedDuration() < KTAVTimeshiftMinimumReadableDuration) {
        result = KTAVResult(KTAVResult::ErrNoData);
    }
    SetOpen(result.Succeeded());
    if (!result.Succeeded()) DeinitTimeshiftBufferInterface();
    return result;
}

void KTAVMultiplexerMP4::DeinitTimeshiftBufferInterface() {
    SetOpen(false);
    KTAVTimeshiftBufferInterface::DeinitTimeshiftBufferInterface();
}

KTAVVideoFormat KTAVMultiplexerMP4::GetVideoFormat() const {
    CNoxThreadMutexLocker lock(mWriterMutex);
    KTAVVideoFormat format;
    double frameDuration = 0;
    int matrix = 0;
    if (mVideoCodec == KTAVMakeFourCC("H264")) {
        format.mFourCC = KTAVMakeFourCC("H264");
        format.mWidth = mCurrentH264.width;
        format.mHeight = mCurrentH264.height;
        frameDuration = mCurrentH264.frameDuration;
        matrix = mCurrentH264.sps.vui.matrix_coefficients;
    } else if (mVideoCodec == KTAVMakeFourCC("HEVC") || mVideoCodec == KTAVMakeFourCC("H265")) {
        if (mVideoCodec == KTAVMakeFourCC("H265")) KTAVAssertionFailed();
        format.mFourCC = KTAVMakeFourCC("HEVC");
        int w = 0;
        int h = 0;
        mHEVCInfo.GetResolution(w, h);
        format.mWidth = w;
        format.mHeight = h;
        frameDuration = mHEVCInfo.GetFrameDuration90kHz();
        mHEVCInfo.GetMatrixCoefficients(matrix);
    } else {
        return format;
    }
    format.mBitsPerPixel = 24;
    if (frameDuration > 0) {
        format.mFrameRate = 90000.0 / frameDuration;
    } else {
        KTAVAssertionFailed();
    }
    format.mColorValue = ColorValueFromMatrix(matrix);
    return format;
}

KTAVAudioFormat KTAVMultiplexerMP4::GetAudioFormat() const {
    CNoxThreadMutexLocker lock(mWriterMutex);
    return KTAVAudioFormat(static_cast<uint32_t>(AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex)),
                           AacChannelCountFromConfig(mAudioConfiguration.fChannelConfiguration),
                           KTAVAudioSampleTypeFloat, 0, false);
}

const void* KTAVMultiplexerMP4::GetCodecInfo() const {
    // The writer keeps parsing into its records, so the reader gets a copy
    // taken under the writer's lock. It stays as it is while the reader holds
    // the interface's lock (the reading operations do) and until its next call.
    CNoxThreadMutexLocker reader(mInterfaceMutex);
    CNoxThreadMutexLocker writer(mWriterMutex);
    if (mVideoCodec == KTAVMakeFourCC("HEVC")) {
        mReadHEVCInfo = mHEVCInfo;
        return &mReadHEVCInfo;
    }
    if (mVideoCodec == KTAVMakeFourCC("H264")) {
        mReadH264 = mCurrentH264;
        return &mReadH264;
    }
    return nullptr;
}

size_t KTAVMultiplexerMP4::GetCodecInfoSize() const {
    if (mVideoCodec == KTAVMakeFourCC("HEVC")) return sizeof(HEVCStreamInfo);
    if (mVideoCodec == KTAVMakeFourCC("H264")) return sizeof(H264StreamInfo);
    return 0;
}

KTAVDuration KTAVMultiplexerMP4::GetTimeshiftOffset() const {
    return KTAVDuration(mTimeshiftOffset.load(std::memory_order_acquire));
}

KTAVDuration KTAVMultiplexerMP4::GetRecordedDuration() const {
    CNoxThreadMutexLocker lock(mWriterMutex);
    // An audio-only recording is as long as its audio: its empty video track
    // would read 0 and the buffer could never be opened for reading.
    const KTAV_MP4::MP4TrackMux& track = mTrackSelection == 3 ? mAudioTrack : mVideoTrack;
    return KTAVDuration(track.fLastSampleTime - track.fFirstSampleTime);
}

KTAVResult KTAVMultiplexerMP4::ReadData(uint64_t offset, uint8_t* destination, uint64_t size) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) return KTAVResult(KTAVResult::ErrNotImplemented);
    return file->ReadAt(static_cast<int64_t>(offset), destination, static_cast<size_t>(size), true);
}
