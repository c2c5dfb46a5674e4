// MP4Helper: rewriting a recording by demultiplexing and multiplexing it
// again.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/containers/MP4FileFactory.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/containers/testing/MP4RemuxTesting.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "engine/settings/KTAVVideoCodecFourCC.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_MP4 {

namespace {

std::mutex sStopQueryMutex;
std::function<bool()> sStopQuery;
std::atomic<bool> sIgnoreEngineState{false};

// Writes one sample read from the source at the clock (the sample keeps its
// presentation time, so reordered pictures keep their order); the clock
// moves on by the sample's duration.
KTAVResult CopySample(KTAVMultiplexerMP4& mux, const KTAVMediaBufferPtr& buffer, KTAVDuration& clock, bool video) {
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    if (!data) return KTAVResult(KTAVResult::ErrInvalidCast);
    const KTAVDuration projected = clock;
    clock += data->GetDuration();
    return video ? mux.WriteVideoBuffer(data, &projected) : mux.WriteAudioBuffer(data, &projected);
}

}  // namespace

void MP4Helper::SetRecordingWorkerStopQuery(std::function<bool()> query) {
    std::lock_guard<std::mutex> lock(sStopQueryMutex);
    sStopQuery = std::move(query);
}

bool MP4Helper::ShouldCancelRecordingFileWork() {
    if (!sIgnoreEngineState.load() && !KTAVManager::GetInstance()->IsInitialized()) return true;
    std::function<bool()> query;
    {
        std::lock_guard<std::mutex> lock(sStopQueryMutex);
        query = sStopQuery;
    }
    return query && query();
}

void MP4Helper::SetMuxVideoFourCC(KTAVMultiplexerMP4& mux, const std::string& text) { mux.SetVideoCodec(text); }

KTAVResult MP4Helper::RemuxMP4(const std::string& sourcePath, const std::string& destinationPath,
                               const KTAVFileInterfacePtr& destination) {
    std::shared_ptr<KTAVDemultiplexerMP4> demux = KTAVDemultiplexerMP4::Create();
    KTAVResult result = demux->InitTimeshiftBufferInterface(sourcePath);
    if (!result.Succeeded()) {
        result.LogIfFailed("demux->InitTimeshiftBufferInterface()");
        return result;
    }
    const bool hasVideo = demux->HasVideoTrack() && demux->GetVideoTrack().HasTables();
    const bool hasAudio = demux->HasAudioTrack() && demux->GetAudioTrack().HasTables();
    const int mode = hasVideo && hasAudio ? 1 : (hasAudio ? 3 : (hasVideo ? 2 : 0));
    if (mode == 0) {
        KTAVAssertionFailed();
        demux->DeinitTimeshiftBufferInterface();
        return KTAVResult(KTAVResult::ErrNoData);
    }

    KTAVMultiplexerMP4 mux;
    if (mode == 2 || mode == 3) mux.SetTrackSelection(mode);
    KTAV_Recording::KTAVRecordingMetaData metadata;
    if (KTAV_Recording::ReadMetaDataJSON(sourcePath, metadata).Succeeded()) {
        KTAVVideoEncoderConfiguration configuration;
        if (configuration.FromJSON(metadata.mMisc.mEncoderSettings).Succeeded() && configuration.mCompression == 2) {
            const KTAVFourCC code = KTAVGetVideoCodecFourCC(static_cast<KTAVVideoCompression>(2));
            char text[5] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF),
                            static_cast<char>((code >> 16) & 0xFF), static_cast<char>((code >> 24) & 0xFF), 0};
            SetMuxVideoFourCC(mux, text);
        }
    }
    // The stream itself decides the codec: a side file may be missing or stale.
    if (hasVideo) mux.SetVideoCodec(demux->GetVideoFormat().mFourCC);
    // The samples are copied from the first on, so the source's edits (the
    // head before a cut's presented start) go along unchanged.
    {
        auto source = std::make_shared<KTAVFile>();
        if (source->Open(sourcePath, false).Succeeded()) {
            if (uint8_t* moov = ReadMoovAtom(source)) {
                for (const bool video : {true, false}) {
                    int64_t start = 0;
                    int64_t duration = 0;
                    if ((video ? hasVideo : hasAudio) && GetTrackEdit(moov, video, start, duration))
                        mux.SetTrackEdit(video, KTAVDuration(start), KTAVDuration(duration));
                }
                std::free(moov);
            }
            source->Close();
        }
    }
    KTAVTimeshiftSettings settings;
    settings.mStartMode = KTAVTimeshiftSettings::Disabled;
    settings.mSizeMin = KTAVDuration::OneMinute() * 5;
    settings.mSizeMax = KTAVDuration::OneDay() * 10;
    settings.mSize = KTAVDuration::OneDay() * 10;
    result = mux.Open(destination, destinationPath, settings);
    if (!result.Succeeded()) {
        result.LogIfFailed("mux->InitMuxWithFileWriter()");
        demux->DeinitTimeshiftBufferInterface();
        return result;
    }

    KTAVDuration videoClock(0);
    KTAVDuration audioClock(0);
    bool audioDone = !hasAudio;
    auto copyAudioUntil = [&](const KTAVDuration* limit) {
        while (!audioDone && (!limit || audioClock < *limit)) {
            KTAVMediaBufferPtr audio;
            KTAVResult r = demux->ReadAudio(audio);
            if (!r.Succeeded()) {
                // A sample that cannot be read fails the copy: passing over it
                // would replace the recording with one whose sound has gaps.
                audioDone = true;
                return r.GetCode() == KTAVResult::ErrNoData ? KTAVResult(KTAVResult::Ok) : r;
            }
            r = CopySample(mux, audio, audioClock, false);
            if (!r.Succeeded()) return r;
        }
        return KTAVResult(KTAVResult::Ok);
    };
    while (result.Succeeded()) {
        if (mode == 3) {
            KTAVMediaBufferPtr audio;
            result = demux->ReadAudio(audio);
            if (result.Succeeded()) result = CopySample(mux, audio, audioClock, false);
        } else {
            KTAVMediaBufferPtr video;
            result = demux->ReadVideo(video);
            if (result.Succeeded()) {
                const bool key = video->IsKeyFrame();
                result = CopySample(mux, video, videoClock, true);
                if (result.Succeeded() && key) result = copyAudioUntil(&videoClock);
            }
        }
        // A short pause per sample leaves the disk and the processor to a
        // recording that may be running.
        usleep(100);
        if (result.Succeeded() && ShouldCancelRecordingFileWork()) result = KTAVResult(KTAVResult::ErrInvalidState);
    }
    if (result.GetCode() == KTAVResult::ErrNoData) {
        // The audio behind the last key frame goes along too: stopping at the
        // end of the video would cut up to a GOP of sound off every copy.
        result = copyAudioUntil(nullptr);
    }

    std::string coverPath;
    if (result.Succeeded()) {
        auto source = std::make_shared<KTAVFile>();
        if (source->Open(sourcePath, false).Succeeded()) {
            const std::string png = sourcePath + ".png";
            if (ExtractCoverImageMP4(source, png).Succeeded()) coverPath = png;
            source->Close();
        }
    }
    mux.Close(coverPath);
    if (!coverPath.empty()) NoxFile_Delete(coverPath);
    demux->DeinitTimeshiftBufferInterface();
    if (!result.Succeeded()) KTAVAssertionFailed();
    return result;
}

KTAVResult MP4Helper::TrimByRemux(const std::string& path) {
    const std::string temporary = path + ".tmp";
    if (FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fclose(f);
    }
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    KTAVResult result = file->Open(temporary, true);
    if (!result.Succeeded()) {
        result.LogIfFailed("#### TRIM: Could not open file for writing <%s>", temporary.c_str());
        NoxFile_Delete(temporary);
        return result;
    }
    result = RemuxMP4(path, temporary, file);
    file->Close();
    if (result.Succeeded() && ShouldCancelRecordingFileWork()) result = KTAVResult(KTAVResult::ErrInvalidState);
    if (!result.Succeeded()) {
        // The original stays as it was: going on would replace the recording
        // with a partial copy.
        NoxFile_Delete(temporary);
        return result;
    }
    KTAV_Recording::KTAVRecordingMetaData metadata;
    if (ReadMetaDataMP4(path, metadata, true, false).Succeeded()) {
        if (!WriteMetaDataMP4(temporary, metadata, false).Succeeded()) KTAVAssertionFailed();
    } else {
        KTAVAssertionFailed();
    }
    // One rename replaces the original, so there is always a whole file at
    // the recording's path: deleting it first would lose the recording when
    // the rename fails or the process ends between the two steps.
    if (NoxFile_Rename(temporary, path, true)) return KTAVResult(KTAVResult::Ok);
    result = KTAVResult(KTAVResult::ErrUnknown);
    result.LogIfFailed("#### TRIM: Could not rename tmp file from <%s> to <%s>", temporary.c_str(), path.c_str());
    if (!NoxFile_Exists(path)) {
        const std::string fallback = NoxFile_GetDirectory(path) + "/fb_" + NoxFile_GetFileName(path);
        result = NoxFile_Rename(temporary, fallback, true) ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrUnknown);
        result.LogIfFailed("#### TRIM: Fallback failed, could not rename tmp file from <%s> to <%s>", temporary.c_str(),
                           path.c_str());
    }
    return result;
}

}  // namespace KTAV_MP4

void MP4RemuxIgnoreEngineStateForTesting(bool ignore) { KTAV_MP4::sIgnoreEngineState.store(ignore); }
