// MP4Helper: trimming a finished recording.

#include <memory>

#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/containers/MP4FileFactory.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_MP4 {

KTAVResult MP4Helper::TrimMP4(const std::string& path, bool inPlace, bool durationsOnly, KTAVDuration& cutTime,
                              KTAVDuration& unused) {
    if (!NoxFile_Exists(path)) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrUnknown, "no file at %s", path.c_str());
    }
    if (!inPlace) {
        KTAVResult result = TrimByRemux(path);
        if (!result.Succeeded()) {
            result.LogIfFailed("#### TRIM: Remux FAILED <%s>", path.c_str());
            KTAVAssertionFailed();
        }
        return result;
    }
    // An earlier rewrite cut off is finished (or dropped) before the file is
    // read.
    KTAVResult recovered = RecoverMP4(path);
    if (!recovered.Succeeded()) {
        return recovered;
    }
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    KTAVResult result = file->Open(path, true);
    if (!result.Succeeded()) {
        result.LogIfFailed("#### TRIM: Could not open file for writing <%s>", path.c_str());
        return result;
    }
    MP4FileTracks tracks;
    result = GetTrackListFromStblAtom(file, tracks);
    if (!result.Succeeded()) {
        file->Close();
        return result;
    }
    bool videoSeen = false;
    KTAVResult first(KTAVResult::Ok);
    for (MP4TrackMux& track : tracks.fTracks) {
        KTAVResult r(KTAVResult::Ok);
        if (track.GetTrackKind() == 2) {
            r = MP4HelperTrimming::TrimTrackDurationAudio(tracks.fMoovBuffer, track, durationsOnly, cutTime, unused,
                                                          !videoSeen);
        } else if (track.GetTrackKind() == 1) {
            videoSeen = true;
            r = MP4HelperTrimming::TrimTrackDurationVideo(tracks.fMoovBuffer, track, durationsOnly, cutTime, unused);
        } else {
            continue;
        }
        if (!r.Succeeded() && first.Succeeded()) {
            first = r;
        }
    }
    if (first.Succeeded()) {
        first = UpdateAtomInFile(file, tracks.fMoovBuffer, tracks.fMoovSize, tracks.fMoovPosition);
    }
    file->Close();
    return first;
}

}  // namespace KTAV_MP4
