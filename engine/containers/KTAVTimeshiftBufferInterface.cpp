/*
 * Reads an MP4 file sample by sample and wraps each sample as a stand-alone compressed buffer.
 * InitTimeshiftBufferInterface must have allocated the read buffer, and the implementer must have
 * set the open flag, before ReadVideo or ReadAudio works. Both take the next sample's place from
 * their track, load its bytes through ReadData, convert them to a stream format and stamp time and
 * duration. They share the single read buffer, so every operation that touches it holds
 * mInterfaceMutex.
 */
#include "engine/containers/KTAVTimeshiftBufferInterface.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

const char* const kProducerName = "KTAVTimeshiftBufferInterface";

// One frame of the rate, rounded to the nearest microsecond; 0 without a rate.
int64_t VideoFrameDuration(double rate) {
    // 30 frames per second give 33333 microseconds, and 29.97 give 33367.
    return rate > 0 ? static_cast<int64_t>(std::llround(1000000.0 / rate)) : 0;
}

// 1024 samples at the rate, truncated to whole microseconds.
int64_t AudioFrameDuration(uint32_t sampleRate) {
    // 48000 Hz gives 21333 microseconds, and 44100 Hz gives 23219.
    return sampleRate > 0 ? static_cast<int64_t>(1024000000.0 / sampleRate) : 0;
}

}  // namespace

KTAVTimeshiftBufferInterface::KTAVTimeshiftBufferInterface() {
    InstallBitstreamSyncFrameTests();
}

KTAVTimeshiftBufferInterface::~KTAVTimeshiftBufferInterface() {
    std::free(mReadBuffer);
}

KTAVResult KTAVTimeshiftBufferInterface::InitTimeshiftBufferInterface(const std::string& /*path*/) {
    CNoxThreadMutexLocker lock(mInterfaceMutex);
    if (mReadBuffer) {
        return KTAVResult(KTAVResult::Ok);
    }
    // The size is set even if the allocation fails, so the reading methods test the pointer and
    // not the size.
    mReadBufferSize = kReadBufferSize;
    mReadBuffer = static_cast<uint8_t*>(std::malloc(mReadBufferSize));
    return mReadBuffer ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrInsufficientMemory);
}

void KTAVTimeshiftBufferInterface::DeinitTimeshiftBufferInterface() {
    CNoxThreadMutexLocker lock(mInterfaceMutex);
    // The open flag is cleared before the buffer goes, because IsTimeshiftBufferOpen reads it
    // without the mutex.
    SetOpen(false);
    std::free(mReadBuffer);
    mReadBuffer = nullptr;
    mReadBufferSize = 0;
}

KTAVResult KTAVTimeshiftBufferInterface::SetPosition(KTAVTimestamp& position) {
    CNoxThreadMutexLocker lock(mInterfaceMutex);
    const int64_t p = position.GetMicroseconds();
    KTAV_MP4::MP4Track& video = GetVideoTrack();
    KTAV_MP4::MP4Track& audio = GetAudioTrack();
    int64_t reached = p;
    // Video leads when it is there, and audio follows the time video reached instead of the time
    // asked for. At 30 frames per second and 48000 Hz, position 1000000 gives video index 30. If
    // the track keeps that index, the reached time is 33333 * 30 = 999990 and the audio index
    // 999990 / 21333 = 46. Without tables for audio the video branch runs whatever the video kind
    // is, so its error is what the caller gets.
    if (video.GetTrackKind() == 1 || !audio.HasTables()) {
        const double rate = GetVideoFormat().mFrameRate.GetRate();
        int64_t index = static_cast<int64_t>(static_cast<double>(p) * rate / 1000000.0);
        KTAVResult result = video.SetPosition(index, true);
        if (!result.Succeeded()) {
            result.LogIfFailed("GetVideoTrack().SetPosition()");
            return result;
        }
        reached = VideoFrameDuration(rate) * index;
        position = KTAVTimestamp(reached);
    }
    // A file without video is positioned by the audio time alone: by the
    // video step it could not be positioned at all.
    const int64_t d = AudioFrameDuration(GetAudioFormat().GetSampleRate());
    // Without a sample rate the duration is 0, and the division below would be undefined.
    if (d <= 0) {
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    int64_t audioIndex = reached / d;
    KTAVResult result = audio.SetPosition(audioIndex, false);
    result.LogIfFailed("GetAudioTrack().SetPosition()");
    // With audio alone the caller gets the start of the audio frame, not the time asked for:
    // 1000000 at 48000 Hz becomes 46 * 21333 = 981318.
    if (result.Succeeded() && video.GetTrackKind() != 1) {
        position = KTAVTimestamp(audioIndex * d);
    }
    return result;
}

KTAVResult KTAVTimeshiftBufferInterface::ReadVideo(KTAVMediaBufferPtr& buffer) {
    CNoxThreadMutexLocker lock(mInterfaceMutex);
    if (!IsTimeshiftBufferOpen() || !mReadBuffer) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    uint64_t offset = 0;
    uint64_t size = 0;
    int64_t index = 0;
    KTAVResult result = GetVideoTrack().ReadNextSampleInfo(offset, size, index);
    if (!result.Succeeded()) {
        return result;
    }
    // The size comes from the file's tables, so it is checked against the buffer before any byte
    // is read.
    if (size == 0 || size > mReadBufferSize) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    result = ReadData(offset, mReadBuffer, size);
    if (!result.Succeeded()) {
        return result;
    }
    // A short read is told apart from a failed one, since the end of the buffer would still hold
    // bytes of an earlier sample.
    if (result.GetCode() == KTAVResult::OkButIncomplete) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    // Converts in place, so from here on mReadBuffer holds n bytes of Annex B data, which both the
    // new buffer and the key-frame test below rely on.
    const int32_t n = LengthPrefixedToAnnexB(mReadBuffer, mReadBuffer, static_cast<int32_t>(size));
    if (n <= 0) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    auto data = KTAVCompressedData::GetDataBuffer(kProducerName, static_cast<uint32_t>(n), mReadBuffer);
    if (!data) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory);
    }
    const KTAVVideoFormat format = GetVideoFormat();
    data->SetMediaFormat(std::make_shared<KTAVVideoFormat>(format));
    const int64_t duration = VideoFrameDuration(format.mFrameRate.GetRate());
    data->SetDuration(KTAVDuration(duration));
    // The tables' times keep B pictures in their presentation order (times
    // from the index would stamp them in decoding order); without them the
    // time follows from the index.
    int64_t time = duration * index;
    // time already holds the value from the index, so that value remains if the track has no time
    // to give.
    GetVideoTrack().GetSampleTime(index, time);
    data->SetTimestamp(KTAVTimestamp(time));
    // Anything but H.264 is treated as HEVC. The cast of GetCodecInfo below depends on this
    // branch, because for H.264 the pointer leads to a different type.
    const bool h264 = format.mFourCC == KTAVMakeFourCC("H264");
    if (!h264) {
        // Decoders take the parameter sets as an hvcC record: the stream
        // information's bytes copied would carry its containers' pointers.
        data->SetCodecConfig(KTAVCompressedData::CodecTypeHEVC, nullptr, 0);
        const auto* hevc = static_cast<const HEVCStreamInfo*>(GetCodecInfo());
        if (hevc) {
            std::vector<uint8_t> record;
            if (hevc->BuildHvcC(record) == 0 && !record.empty()) {
                data->SetCodecConfig(KTAVCompressedData::CodecTypeHEVC, record.data(), record.size());
            }
        }
    }
    data->SetKeyFrame(IsSyncFrame(h264 ? kNoxCodecTypeH264 : kNoxCodecTypeHEVC, mReadBuffer, static_cast<size_t>(n)));
    buffer = data;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVTimeshiftBufferInterface::ReadAudio(KTAVMediaBufferPtr& buffer) {
    CNoxThreadMutexLocker lock(mInterfaceMutex);
    if (!IsTimeshiftBufferOpen() || !mReadBuffer) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    uint64_t offset = 0;
    uint64_t size = 0;
    int64_t index = 0;
    KTAVResult result = GetAudioTrack().ReadNextSampleInfo(offset, size, index);
    if (!result.Succeeded()) {
        return result;
    }
    const KTAVAudioFormat format = GetAudioFormat();
    AdtsHeader header(static_cast<int32_t>(format.GetSampleRate()), static_cast<int32_t>(format.GetChannelCount()), true);
    uint32_t h = 8;
    // h ends up as the header's length and so as the offset of the payload, which puts both in one
    // contiguous frame; 0 marks failure. The size is tested first, so its cast to a signed 32-bit
    // value cannot overflow.
    if (size > static_cast<uint64_t>(kAdtsMaxPayload) ||
        !WriteAdtsHeader(header, mReadBuffer, h, static_cast<int32_t>(size), 1).Succeeded()) {
        h = 0;
    }
    // A payload that no ADTS header can describe is not handed on headerless.
    if (size == 0 || h == 0 || size > mReadBufferSize - h) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    result = ReadData(offset, mReadBuffer + h, size);
    if (!result.Succeeded()) {
        return result;
    }
    if (result.GetCode() == KTAVResult::OkButIncomplete) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    auto data = KTAVCompressedData::GetDataBuffer(kProducerName, static_cast<uint32_t>(h + size), mReadBuffer);
    if (!data) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory);
    }
    data->SetMediaFormat(std::make_shared<KTAVAudioFormat>(format));
    const int64_t d = AudioFrameDuration(format.GetSampleRate());
    data->SetDuration(KTAVDuration(d));
    // The fallback time when the track supplies none: index 47 at 48000 Hz gives 21333 * 47 =
    // 1002651.
    int64_t time = d * index;
    GetAudioTrack().GetSampleTime(index, time);
    data->SetTimestamp(KTAVTimestamp(time));
    buffer = data;
    return KTAVResult(KTAVResult::Ok);
}
