#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/KTAVProjectMediaItem.h"
#include "engine/core/KTAVFileInterface.h"
#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

namespace KTAV_MP4 {

using KTAV_Recording::KTAVRecordingMetaData;

// The metadata record inside a recording: the JSON text in moov/udta/meta's
// "VLMR" atom, with the 'free' behind it as room to grow, beside the iTunes
// items, the rating and the cover image. Files are opened through
// MP4FileFactory and closed when the last reference goes.

// Fills metadata from the side file, then from the file (its items only where
// no side file was read; its cover image when asked), sets the location, a
// missing title (the file name) and creation date (the modification time)
// and, with refreshFormat, a missing video size, frame rate and duration.
// ErrCouldNotOpenFile when the file does not open (metadata untouched);
// else the result of reading the file, ErrUnknown for one without 'udta'.
KTAVResult ReadMetaDataMP4(const std::string& path, KTAVRecordingMetaData& metadata, bool readCoverImage,
                           bool refreshFormat);
// The 'udta' of an open file into metadata; OkFileNotFound without a file.
KTAVResult ReadMetaDataFromMoov(const KTAVFileInterfacePtr& file, KTAVRecordingMetaData& metadata,
                                bool readCoverImage, bool sideFileRead);
// Writes a copy of metadata, with the file's video size, frame rate and
// duration, into the side file (when allowed and the engine's settings have
// the library layout on) and then into the file.
KTAVResult WriteMetaDataMP4(const std::string& path, const KTAVRecordingMetaData& metadata, bool writeSideFile);
// Rewrites the "VLMR" atom of an open file inside its room (its own size and
// the first 'free' of 'meta' when that lies directly behind it); the 'moov' keeps its size and place and is
// written back crash-safe (RecoverMP4 finishes an interrupted rewrite).
// ErrNoData without 'moov', 'udta', 'meta' or "VLMR"; ErrInsufficientMemory,
// the file untouched, when the text does not fit.
KTAVResult EmbedMetaDataMP4(const KTAVFileInterfacePtr& file, const KTAVRecordingMetaData& metadata);

// Per-field updates: read the record, OkNoDataChanged when the field holds
// the value already (nothing is written), else the result of writing it with
// its side file.
KTAVResult SetTitleMP4(const std::string& path, const std::string& title);
KTAVResult SetGameMP4(const std::string& path, const std::string& game);
KTAVResult SetCommentMP4(const std::string& path, const std::string& comment);
KTAVResult SetDescriptionMP4(const std::string& path, const std::string& description);
KTAVResult SetRatingMP4(const std::string& path, int32_t rating);
KTAVResult SetRatingStarsMP4(const std::string& path, int32_t stars);
KTAVResult SetRequiresTrimmingMP4(const std::string& path, bool requiresTrimming);
KTAVResult AddTagMP4(const std::string& path, const std::string& tag);
// ErrNotFound for a tag that is not there.
KTAVResult RemoveTagMP4(const std::string& path, const std::string& tag);

// Writes the file's cover image to the output path, replacing what was there
// (a temporary file renamed over it): appended to a stale file, the image
// would sit behind the old one and readers would show the old. ErrNotFound
// without a cover image.
KTAVResult ExtractCoverImageMP4(const KTAVFileInterfacePtr& file, const std::string& outputPath);
// The movie duration; 0 when the file cannot be opened or read.
double GetMP4DurationSeconds(const std::string& path);
// The audio clips of the recording's Recording ID in its folder, in listing
// order, then the main video recording (the empty item when none is found).
std::vector<KTAVProjectMediaItem> CollectRelatedRecordingFiles(const std::string& path);

}  // namespace KTAV_MP4
