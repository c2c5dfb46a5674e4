// KTAVMultiplexerMP4: the export log's header and summary blocks.

#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/buffers/KTAVFourCC.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/time/NoxTimeOfDayText.h"

namespace {

const std::string kEquals(68, '=');
const std::string kDashes(68, '-');

std::string CompactJSON(const std::string& text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    return value.is_discarded() ? text : value.dump();
}

}  // namespace

const char* KTAVMultiplexerMP4::GetVideoCodecName(uint32_t fourCC) {
    struct Name {
        uint32_t code;
        const char* name;
    };
    static const Name kNames[] = {
        {0, "[INVALID]"},
        {KTAVMakeFourCC("P010"), "P010"}, {KTAVMakeFourCC("I420"), "I420"}, {KTAVMakeFourCC("NV12"), "NV12"},
        {KTAVMakeFourCC("YV12"), "YV12"}, {KTAVMakeFourCC("YUY2"), "YUV2"}, {KTAVMakeFourCC("RGB3"), "RGB3"},
        {KTAVMakeFourCC("BGR3"), "BGR3"}, {KTAVMakeFourCC("H264"), "H264"}, {KTAVMakeFourCC("H265"), "H265"},
        {KTAVMakeFourCC("RGB6"), "RGBA64"}, {KTAVMakeFourCC("RGBA"), "RGBA"}, {KTAVMakeFourCC("BGRA"), "BGRA"},
        {KTAVMakeFourCC("HEVC"), "HEVC"}, {KTAVMakeFourCC("IYUV"), "IYUV"}, {KTAVMakeFourCC("UYVY"), "UYVY"},
    };
    for (const Name& n : kNames) {
        if (n.code == fourCC) return n.name;
    }
    return "[UNDEFINED]";
}

const char* KTAVMultiplexerMP4::GetAudioCodecName(int32_t codec) {
    switch (codec) {
        case 0: return "[INVALID]";
        case 1: return "PCM";
        case 80: return "MP2";
        case 85: return "MP3";
        case 146: return "AC3";
        case 255: return "AAC";
        case 400: return "DTS";
        default: return "[UNDEFINED]";
    }
}

void KTAVMultiplexerMP4::WriteExportLogHeader() {
    KTAVFileLogger* log = KTAVManager::GetInstance()->GetFileLogger().get();
    if (!log) return;
    char when[128];
    FormatLocalDateTime(when, sizeof(when));
    const std::string encoder = CompactJSON(KTAVManager::GetInstance()->GetEngineSettings().videoEncoder.ToJSON());
    log->Log(2, "%s", kEquals.c_str());
    log->Log(2, " Velmora Lumicap - MP4 Export");
    log->Log(2, "%s", kEquals.c_str());
    log->Log(2, " VERSION");
    log->Log(2, "   Run time                    : %s", when);
    log->Log(2, "%s", kDashes.c_str());
    log->Log(2, " RECORDING");
    log->Log(2, "   Target file                 : %s", NoxFile_GetFileName(mPath).c_str());
    log->Log(2, "   Recording folder            : %s", NoxFile_GetDirectory(mPath).c_str());
    log->Log(2, "%s", kDashes.c_str());
    log->Log(2, " SETTINGS");
    if (mTrackSelection == 1 || mTrackSelection == 2) {
        log->Log(2, "   VideoCodec                  : %s", GetVideoCodecName(mVideoCodec));
    }
    if (mTrackSelection == 1 || mTrackSelection == 3) {
        log->Log(2, "   AudioCodec                  : %s", GetAudioCodecName(mAudioCodec));
    }
    log->Log(2, "   Encoder                     : %s", encoder.c_str());
    log->Log(2, "   AudioOnly                   : %d", mTrackSelection == 3 ? 1 : 0);
    log->Log(2, "   VideoOnly                   : %d", mTrackSelection == 2 ? 1 : 0);
    log->Log(2, "%s", kEquals.c_str());
}

void KTAVMultiplexerMP4::WriteSummary() {
    KTAVFileLogger* log = KTAVManager::GetInstance()->GetFileLogger().get();
    if (!log) return;
    const bool h264 = mVideoCodec == KTAVMakeFourCC("H264");
    const bool hevc = mVideoCodec == KTAVMakeFourCC("HEVC") || mVideoCodec == KTAVMakeFourCC("H265");
    const bool videoOnly = mTrackSelection == 2;
    const bool audioOnly = mTrackSelection == 3;
    int64_t frameDuration = 0;
    if (h264) {
        frameDuration = static_cast<int64_t>(mCurrentH264.frameDuration) * 100 / 9;
    } else if (hevc) {
        if (mVideoCodec == KTAVMakeFourCC("H265")) KTAVAssertionFailed();
        frameDuration = static_cast<int64_t>(mHEVCInfo.GetFrameDuration90kHz()) * 100 / 9;
    } else if (!audioOnly) {
        KTAVAssertionFailed();
    }
    const int32_t rate = AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex);
    const int64_t aacDuration = rate > 0 ? 1024000000LL / rate : 0;
    const int64_t videoPts = mVideoTrack.fLastSampleTime - mVideoTrack.fFirstSampleTime;
    const int64_t audioPts = mAudioTrack.fLastSampleTime - mAudioTrack.fFirstSampleTime;
    const int64_t countedVideo = frameDuration * static_cast<int64_t>(mVideoTrack.fSamplesSinceDeltaChange);
    const int64_t countedAudio = aacDuration * static_cast<int64_t>(mAudioTrack.fSampleCount);
    const double missing = static_cast<double>(countedVideo - countedAudio) / 1e6;
    const double missingPercent =
        countedVideo >= 1000 ? missing / (static_cast<double>(countedVideo) / 1e6) * 100 + 0.005 : 0.005;
    const int64_t dropped = videoPts - countedVideo;
    const double droppedPercent =
        videoPts >= 1000 ? (static_cast<double>(dropped) / 1e6) * 100 / (static_cast<double>(videoPts) / 1e6) + 0.005
                         : 0.005;
    const uint32_t bitrate = EstimateAacBitrate(rate, static_cast<uint32_t>(mAudioTrack.fSampleCount), mAudioAdtsBytes);
    const int level = (mTrackSelection == 1 && std::fabs(missing) > 0.2) ? 0 : 2;
    auto text = [](int64_t us) { return KTAVDuration(us).ToString(); };

    log->Log(2, "%s", kEquals.c_str());
    log->Log(2, " MP4 SUMMARY");
    log->Log(2, "%s", kEquals.c_str());
    if (h264) {
        const double ar = mCurrentH264.height != 0
                              ? static_cast<double>(mCurrentH264.width) / mCurrentH264.height
                              : 0;
        log->Log(2, "   Pixel AR = %.3f, video size (avc1) %dx%d -> video AR %.3f", mCurrentH264.sampleAspect,
                 mCurrentH264.width, mCurrentH264.height, ar);
    } else if (hevc) {
        log->Log(2, "   Pixel AR = %s, video size (hev1) %s -> video AR %s", mHEVCInfo.GetSampleAspectRatioText().c_str(),
                 mHEVCInfo.GetResolutionText().c_str(), mHEVCInfo.GetDisplayAspectRatioText().c_str());
    }
    log->Log(2, "   Time Scale Movie    : %u ticks/sec", static_cast<uint32_t>(mMovieTimeScale));
    if (!audioOnly) log->Log(2, "   Time Scale Video    : %u ticks/sec", static_cast<uint32_t>(mVideoTimeScale));
    if (!videoOnly) log->Log(2, "   Time Scale Audio    : %u ticks/sec", mAudioTimeScale);
    log->Log(2, "%s", kDashes.c_str());
    if (!videoOnly) log->Log(2, "   AAC Bitrate         : %d bps (stbl->stsd->mp4a->esds)", static_cast<int>(bitrate));
    log->Log(2, "%s", kDashes.c_str());
    if (!audioOnly) {
        log->Log(level, "   Video duration (PTS): %12s (Last %s, First %s)", text(videoPts).c_str(),
                 text(mVideoTrack.fLastSampleTime).c_str(), text(mVideoTrack.fFirstSampleTime).c_str());
        log->Log(level, "   Counted frames video: %12s", text(countedVideo).c_str());
    }
    if (!videoOnly) {
        log->Log(level, "   Audio duration (PTS): %12s (Last %s, First %s))", text(audioPts).c_str(),
                 text(mAudioTrack.fLastSampleTime).c_str(), text(mAudioTrack.fFirstSampleTime).c_str());
    }
    if (audioOnly) {
        log->Log(level, "   Counted frames audio: %12s", text(countedAudio).c_str());
    } else if (!videoOnly) {
        log->Log(level, "   Counted frames audio: %12s -> %2.3f sec (%2.2f percent) %s missing", text(countedAudio).c_str(),
                 std::fabs(missing), std::fabs(missingPercent), missing > 0 ? "audio" : "video");
    }
    log->Log(level, "   Dropped             : %12s -> %2.3f sec (%2.2f percent) (PTS-counted)", "",
             static_cast<double>(dropped) / 1e6, droppedPercent);
    log->Log(2, "%s", kEquals.c_str());
}
