#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/MP4FileTracks.h"
#include "engine/containers/MP4TrackDescription.h"
#include "engine/containers/MP4TrackMux.h"
#include "engine/containers/MP4UserData.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVFileInterface.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVStringUtilities.h"
#include "engine/core/KTAVTimestamp.h"

class KTAVMultiplexerMP4;

namespace KTAV_MP4 {

// Static functions over MP4 files this system writes or reads back: finding
// atoms in a file and in a 'moov' copy, loading track tables, reading movie
// properties, rewriting atoms in place (crash-safe through a pending file),
// building the 'moov' tree and its user data, reading the user data back and
// trimming a recording.
//
// Files are outside data: the walkers never hand out a child under 8 bytes
// or one that ends past its parent, and loaded tables are checked before a
// cursor may walk them.
class MP4Helper {
public:
    // Atoms in memory; null gives 0, false or null.
    static uint64_t GetAtomSize(const uint8_t* atom);
    static MP4_ATOM_TYPE GetAtomType(const uint8_t* atom);
    static bool IsContainerAtom(MP4_ATOM_TYPE type);
    static bool IsContainerAtom(const uint8_t* atom);
    static uint32_t GetAtomHeaderSize(MP4_ATOM_TYPE type);
    static uint32_t GetAtomHeaderSize(const uint8_t* atom);
    static MP4_ATOM_POINTER GetChildAtom(MP4_ATOM_POINTER container, int index);
    // Among the first 100 children; in an 'stsd' only its first entry.
    static MP4_ATOM_POINTER FindChildAtom(MP4_ATOM_POINTER atom, MP4_ATOM_TYPE type);
    static MP4_ATOM_POINTER FindChildAtom(MP4_ATOM_POINTER atom, const char* type);
    static MP4_ATOM_POINTER FindTrakAtom(MP4_ATOM_POINTER moov, bool video);
    static MP4_ATOM_POINTER FindStblAtom(MP4_ATOM_POINTER trak);
    // The atom's size plus that of a 'free' directly behind it; 0 when none
    // follows. With an end, a 'free' that reaches past it does not count.
    static uint64_t GetAtomSizeWithFree(const uint8_t* atom, const uint8_t* end = nullptr);

    // Tables and properties from a 'moov' image. The tables describe samples
    // inside a file of `fileSize` bytes (below 0: unknown), which bounds what
    // a constant sample size may be expanded into. With the 'moov' copy's
    // owner, the track reads its sample sizes where the copy stores them
    // instead of holding them twice; the copy must then stay unchanged.
    static KTAVResult ReadTablesFromStbl(MP4_ATOM_POINTER stbl, MP4TrackMux& track, int64_t fileSize,
                                         std::shared_ptr<const uint8_t> moov = nullptr);
    static KTAVResult GetMovieDuration(MP4_ATOM_POINTER moov, double& seconds);
    static KTAVResult GetVideoSize(MP4_ATOM_POINTER moov, int32_t& width, int32_t& height);
    // Frames per second for video, AAC frames per second for audio.
    static KTAVResult GetSampleRate(MP4_ATOM_POINTER moov, double& rate, bool video);

    // Files.
    // Offset of the first top-level atom of the type, -1 when there is none.
    static int64_t GetPositionOfAtom(const KTAVFileInterfacePtr& file, MP4_ATOM_TYPE type, int64_t* size = nullptr);
    // The largest 'moov' the readers take into memory: the tables of a day's
    // recording at 60 frames a second with its sound fit well inside. Beyond
    // it a file's claim alone could exhaust memory (a sparse file costs
    // nothing on disk), so such a file is refused.
    static constexpr uint64_t kMaxMoovSize = uint64_t{256} << 20;
    // A malloc'd copy of the 'moov' (freed by the caller) or null: also for a
    // 'moov' larger than the rest of the file or than kMaxMoovSize, or a file
    // with a pending write.
    static uint8_t* ReadMoovAtom(const KTAVFileInterfacePtr& file, int64_t* position = nullptr,
                                 uint64_t* size = nullptr);
    // Writes the bytes at the position (negative: over the first top-level
    // atom of the bytes' type). The bytes, position and a CRC-32 go first to
    // "<path>.pending", which is removed once the rewrite is on disk, so an
    // interrupted rewrite can be finished by RecoverMP4.
    static KTAVResult UpdateAtomInFile(const KTAVFileInterfacePtr& file, const uint8_t* bytes, uint64_t size,
                                       int64_t position);
    static KTAVResult WriteAtomAt(const KTAVFileInterfacePtr& file, CQtAtom& atom, int64_t position);
    // Finishes a rewrite that a pending file holds completely (Ok), drops a
    // partial one (OkNoDataChanged, also when there is none); ErrUnknown when
    // a complete one cannot be applied (it stays for a later try).
    static KTAVResult RecoverMP4(const std::string& path);
    static bool HasPendingWrite(const std::string& path);
    static std::string GetPendingPath(const std::string& path);

    static KTAVResult GetDuration(const KTAVFileInterfacePtr& file, double& seconds);
    static KTAVResult GetVideoSize(const KTAVFileInterfacePtr& file, int32_t& width, int32_t& height);
    static KTAVResult GetSampleRate(const KTAVFileInterfacePtr& file, double& rate, bool video);
    static KTAVResult GetTrackListFromStblAtom(const KTAVFileInterfacePtr& file, MP4FileTracks& tracks);
    static KTAVResult UpdateUdtaAtom(const KTAVFileInterfacePtr& file, const KTAVUTF8String& coverImagePath,
                                     bool hasVideo, bool hasAudio);
    static KTAVResult DeleteIfEndsBefore(const std::string& path, KTAVTimestamp start, KTAVTimestamp limit);

    // The 'moov' tree of a recording, with room behind every table.
    static KTAVResult BuildMoovAtom(CQtAtom& moov, const MP4TrackDescription& video,
                                    const MP4TrackDescription& audio, int64_t largestChunkOffset);
    static KTAVResult BuildTrakAtom(CQtAtom& trak, const MP4TrackDescription& description, bool otherTrackValid,
                                    int64_t largestChunkOffset);
    static KTAVResult BuildUdtaAtom(CQtAtom* udta, const KTAVUTF8String& coverImagePath, uint32_t reserve);
    static KTAVResult BuildMetaAtom(CQtAtom& udta, const MP4UserData& userData, uint32_t reserve);
    static KTAVResult ReadCoverImage(MP4UserData& userData, const std::string& path);

    // The user data of a serialised 'udta' (bounded by its size field).
    static KTAVResult ReadUdtaAtom(MP4_ATOM_POINTER udta, MP4UserData& userData, bool wantCover, bool coverOnly);

    // Cuts the front of a recording at a time. In place, the tables and
    // durations inside its 'moov' are rewritten; not in place, the recording
    // is rewritten whole by a remux (TrimByRemux).
    static KTAVResult TrimMP4(const std::string& path, bool inPlace, bool durationsOnly, KTAVDuration& cutTime,
                              KTAVDuration& unused);

    // Cuts the front of a recording in place so that it presents from the
    // time on: video keeps the key picture at or before it and audio the
    // chunk that holds it, and an edit list per track hides that head from
    // players; 'tkhd' and 'mvhd' give the presented length, 'mdhd' the
    // media's. A track with no room for the edit list or with edits of its
    // own (a file this system did not write) makes it cut as TrimMP4 does. With a length that is
    // not negative the edits also end there, so what was written after the
    // end asked for is not shown either. ErrInvalidParameter when the time
    // lies behind the recording's end.
    static KTAVResult TrimMP4ToPresentation(const std::string& path, KTAVDuration start,
                                            KTAVDuration length = KTAVDuration(-1));
    // Puts an 'edts' with one edit right behind the track's 'tkhd', taking
    // its bytes from a 'free' in the track's 'stbl', so that the 'moov' keeps
    // its size; an 'edts' already there is overwritten when it has the size.
    // False (nothing changed) without that room. With apply false only
    // the room is checked.
    static bool InsertEditList(MP4_ATOM_POINTER moov, bool video, uint32_t segmentDuration, uint32_t mediaTime,
                               bool apply = true);
    // The track's first presenting edit in microseconds: where its
    // presentation starts in its media and how long it lasts (movie time
    // scale). False without an edit list.
    static bool GetTrackEdit(MP4_ATOM_POINTER moov, bool video, int64_t& mediaStart, int64_t& duration);

    // Rewrites a recording sample by sample into "<path>.tmp", gives it the
    // recording's metadata and then puts it in the recording's place by
    // rename; the original stays untouched until then. ErrInvalidState when
    // the work was cancelled.
    static KTAVResult TrimByRemux(const std::string& path);
    // Copies every sample of the source into a new MP4 written through the
    // destination file; the source's cover image goes along.
    static KTAVResult RemuxMP4(const std::string& sourcePath, const std::string& destinationPath,
                               const KTAVFileInterfacePtr& destination);
    // True when the engine manager is not initialised or the recording
    // helper's worker has been asked to stop.
    static bool ShouldCancelRecordingFileWork();
    // Installed by the recording helper: whether its worker has been asked to
    // stop. Null removes it.
    static void SetRecordingWorkerStopQuery(std::function<bool()> query);
    // Four characters become the writer's video codec; other lengths give 0.
    static void SetMuxVideoFourCC(KTAVMultiplexerMP4& mux, const std::string& text);
};

}  // namespace KTAV_MP4
