/*
 * Rebuilds a recording from its sample log in one pass. The logged samples that lie inside the
 * file are replayed into a video and an audio track, which yields chunks, sizes, sync samples and
 * the end of the media data. From that come the time scales, the 'mdat' header in front of the
 * media and the 'moov' behind it. The log is deleted last, so a run that fails earlier leaves it
 * for another attempt.
 */
#include "engine/containers/MP4RecordingRecovery.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/buffers/KTAVFourCC.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CMdatAtom.h"
#include "engine/containers/CQtAtom.h"
#include "engine/containers/MP4FileFactory.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/containers/MP4SampleLog.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

namespace {

// The format of the first logged key picture.
bool ReadVideoFormat(const KTAVFileInterfacePtr& file, const MP4SampleLog::Sample& sample, bool hevc,
                     H264StreamInfo& h264, HEVCStreamInfo& hevcInfo) {
    // The stream parsers expect start codes while the file holds length-prefixed units, so the
    // picture is loaded whole and converted before it is parsed.
    std::vector<uint8_t> bytes(sample.size);
    if (sample.size < 5 || !file->ReadAt(static_cast<int64_t>(sample.offset), bytes.data(), bytes.size(), true).Succeeded())
        return false;
    // Converted in place, source and destination being one buffer; n is the length to parse from
    // here on.
    const int32_t n = LengthPrefixedToAnnexB(bytes.data(), bytes.data(), static_cast<int32_t>(bytes.size()));
    if (n <= 0) return false;
    if (hevc) return hevcInfo.ParseAnnexB(bytes.data(), n) == 0 && hevcInfo.HasCompleteFormat();
    // A positive frame duration is required because the time scale and the track length are both
    // derived from it.
    return H264ParseAnnexB(bytes.data(), n, h264) == 0 && h264.frameDuration > 0;
}

}  // namespace

// The order matters: read the log, select samples, fill the tracks, write the header, write the
// 'moov', cut the file, delete the log.
KTAVResult MP4RecordingRecovery::Recover(const std::string& path) {
    MP4SampleLog::Contents log;
    KTAVResult result = MP4SampleLog::Read(path, log);
    // No log is the normal case of a finished recording, not an error; other read errors go to the
    // caller as they are.
    if (result.GetCode() == KTAVResult::ErrNotFound) return KTAVResult(KTAVResult::OkNoDataChanged);
    if (!result.Succeeded()) return result;
    const std::string logPath = MP4SampleLog::GetLogPath(path);
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    if (!file->Open(path, true).Succeeded()) return KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    // The writer removes the log once its 'moov' is complete, so a log means
    // the file's 'moov' (if any) may lack tables: it is built anew.
    int64_t fileSize = 0;
    file->GetSize(&fileSize);
    const bool hevc = log.videoCodec == KTAVMakeFourCC("HEVC") || log.videoCodec == KTAVMakeFourCC("H265");
    H264StreamInfo h264;
    HEVCStreamInfo hevcInfo;
    bool videoFormat = false;
    // Only samples wholly inside the file count; the first one that is not
    // ends the list (what follows was never stored).
    std::vector<MP4SampleLog::Sample> samples;
    const uint64_t fileBytes = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    for (const MP4SampleLog::Sample& s : log.samples) {
        // Compared without a sum that a hostile offset could wrap.
        if (s.offset < log.mediaStart || s.size == 0 || s.size > fileBytes || s.offset > fileBytes - s.size) break;
        // Tried again at each further video sync sample until one parses, so an unreadable first
        // key picture does not cost the video track.
        if (s.track == 1 && s.sync && !videoFormat) videoFormat = ReadVideoFormat(file, s, hevc, h264, hevcInfo);
        samples.push_back(s);
    }
    // In ticks of 90 kHz: 3000 stands for 30 pictures a second, 3003 for 29.97.
    const double frameDuration90k = hevc ? hevcInfo.GetFrameDuration90kHz() : h264.frameDuration;
    const bool audioFormat = log.audioConfiguration.fValid && AacSampleRateFromIndex(log.audioConfiguration.fSamplingFrequencyIndex) > 0;
    // A selection of 3 rules out video and 2 rules out audio; a track whose format is unknown is
    // left out and the other one can still be finished.
    const bool useVideo = videoFormat && frameDuration90k > 0 && log.trackSelection != 3;
    const bool useAudio = audioFormat && log.trackSelection != 2;
    // The 16 bytes before the media data are overwritten further down, so a smaller mediaStart
    // would put that write before the start of the file.
    if ((!useVideo && !useAudio) || log.mediaStart < 16) {
        file->Close();
        return KTAVResult(KTAVResult::ErrInvalidFormat, "no samples to finish %s with", path.c_str());
    }

    MP4TrackMux video;
    MP4TrackMux audio;
    video.SetTrackKind(1);
    audio.SetTrackKind(2);
    // The end of the media data as far as samples have been taken; the 'moov' goes there.
    uint64_t end = log.mediaStart;
    uint64_t videoCount = 0;
    uint64_t audioCount = 0;
    for (const MP4SampleLog::Sample& s : samples) {
        const bool isVideo = s.track == 1;
        if ((isVideo && !useVideo) || (!isVideo && !useAudio)) continue;
        MP4TrackMux& track = isVideo ? video : audio;
        (isVideo ? audio : video).CloseChunk();
        // A chunk stores one file offset, so its samples must adjoin. With end at 1500, a sample
        // at 1500 may continue the chunk, while one at 1600 must start another. Without video, the
        // chunk is closed before every audio sample.
        if (s.offset != end || (!isVideo && !useVideo)) track.CloseChunk();
        {
            CNoxThreadMutexLocker lock(track.fMutex);
            // AddSample is given no size, so the size goes into the table here, under the track's
            // lock.
            track.fTables.fSampleSizes.push_back(s.size);
        }
        track.AddSample(s.offset, 1, KTAVTimestamp(0));
        if (isVideo && s.sync) track.AddSyncSample();
        (isVideo ? videoCount : audioCount) += 1;
        // The maximum keeps end from moving back if a sample lies before one already taken.
        end = std::max(end, s.offset + s.size);
    }
    // The chunk map has entries for closed chunks only; without these two calls the last chunk of
    // each track would be missing from it.
    video.CloseChunk();
    audio.CloseChunk();

    const int32_t rate = AacSampleRateFromIndex(log.audioConfiguration.fSamplingFrequencyIndex);
    // A thousand units per picture, rounded: 3000 ticks give 30000 and 3003 ticks give 29970. The
    // sample delta computed below then comes to 1000 in both cases.
    const uint32_t videoScale = useVideo ? static_cast<uint32_t>(1000.0 / (frameDuration90k / 90000.0) + 0.5) : 0;
    const uint32_t audioScale = useAudio ? static_cast<uint32_t>(rate) : 0;
    const uint32_t movieScale = useVideo ? videoScale : audioScale;
    // The longer track sets the movie's length (and the room of the tables).
    const double videoSeconds = useVideo ? static_cast<double>(videoCount) * frameDuration90k / 90000.0 : 0;
    // Each logged audio sample counts as one AAC frame of 1024 PCM samples: 1000 frames at 48000
    // Hz last about 21.33 seconds.
    const double audioSeconds = useAudio ? static_cast<double>(audioCount) * 1024.0 / rate : 0;
    const double seconds = std::max(videoSeconds, audioSeconds);
    // Stands in for the track that is not used when the 'moov' is built.
    MP4TrackDescription none;
    MP4TrackDescription videoDescription(0, movieScale, videoScale, hevc ? nullptr : &h264, hevc ? &hevcInfo : nullptr,
                                         seconds, nullptr);
    MP4TrackDescription audioDescription(0, movieScale, audioScale, nullptr, nullptr, seconds, &log.audioConfiguration);
    if (useVideo) {
        video.SetDescription(videoDescription);
        video.SetSampleDelta(static_cast<int32_t>(std::llround(videoScale * frameDuration90k / 90000.0)));
    }
    if (useAudio) {
        audio.SetDescription(audioDescription);
        audio.SetSampleDelta(1024);
    }

    // 'wide' and the 'mdat' header (or a 64-bit header) over the 'free'.
    const uint64_t payload = end - log.mediaStart;
    CMdatAtom mdat(payload);
    uint8_t* header = nullptr;
    uint32_t headerSize = 0;
    result = mdat.Serialize(&header, &headerSize);
    if (result.Succeeded()) {
        uint8_t bytes[16] = {0, 0, 0, 8, 'w', 'i', 'd', 'e'};
        // A 64-bit header takes all 16 bytes and replaces 'wide'; a short one goes behind the 8
        // bytes of 'wide'. Either way the header ends exactly at mediaStart, where the payload
        // begins.
        const size_t at = mdat.IsLarge() ? 0 : 8;
        const size_t n = std::min<size_t>(headerSize, sizeof(bytes) - at);
        std::memcpy(bytes + at, header, n);
        mdat.FreeBuffer(header);
        result = file->Seek(static_cast<int64_t>(log.mediaStart) - 16, 0);
        if (result.Succeeded()) result = file->Write(bytes, at + n, nullptr);
    }
    CQtAtom moov("moov");
    if (result.Succeeded()) {
        // The 'moov' is built from the descriptions alone; the tables filled in the loop above are
        // not passed here.
        result = MP4Helper::BuildMoovAtom(moov, useVideo ? videoDescription : none, useAudio ? audioDescription : none,
                                          static_cast<int64_t>(end));
    }
    uint8_t* moovBytes = nullptr;
    uint32_t moovSize = 0;
    if (result.Succeeded()) result = moov.Serialize(&moovBytes, &moovSize);
    if (result.Succeeded()) {
        // Directly behind the last sample taken, over whatever the file holds there.
        result = file->Seek(static_cast<int64_t>(end), 0);
        if (result.Succeeded()) result = file->Write(moovBytes, moovSize, nullptr);
        moov.FreeBuffer(moovBytes);
    }
    // Here the collected tables of both tracks are handed over, together with the payload size,
    // while the file is still open.
    if (result.Succeeded()) result = MP4HelperTrimming::TrimAtomSizes(file, video, audio, static_cast<int64_t>(payload));
    file->Close();
    // The log still exists at this point, so a later call can start over from the same samples.
    if (!result.Succeeded()) return result;
    // Bytes of a sample cut off behind the media data would follow the 'moov'.
    if (::truncate(path.c_str(), static_cast<off_t>(end + moovSize)) != 0) return KTAVResult(KTAVResult::ErrUnknown);
    // Last of all, since the log is what marks the recording as unfinished.
    NoxFile_Delete(logPath);
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_MP4
