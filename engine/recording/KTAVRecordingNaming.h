#pragma once

#include <cstdint>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"

namespace KTAV_Recording {

// The names a recording file takes from its metadata, in the flat layout
// (Game_Title_date in the recordings folder) or the library layout
// (Game/date - Game - Title/Game - Title). Game and title are shortened in
// proportion, on character boundaries, so that a path stays within the
// 1024-byte budget. Touches no file except in FindFreePath, which only looks.
class KTAVRecordingNaming {
public:
    static constexpr int32_t kPathBudget = 1024;
    static constexpr size_t kGameFolderLimit = 100;

    // What a naming call reads besides the metadata; the helper fills it
    // from its recordings folder and a copy of the engine settings.
    struct Context {
        std::string recordingsFolder;
        std::string logFolder;
        bool libraryLayout = true;
        int64_t now = 0;  // seconds since 1970; 0 or less: the clock
    };

    static std::string BuildRecordingPath(const Context& context, const std::string& currentPath,
                                          const KTAVRecordingMetaData& metadata, int64_t recordingTime);
    static std::string BuildFlatRecordingName(const Context& context, const KTAVRecordingMetaData& metadata,
                                              int64_t recordingTime);
    static std::string BuildLibraryRelativePath(const Context& context, const KTAVRecordingMetaData& metadata,
                                                int64_t recordingTime);
    static std::string GetGameFolderName(const KTAVRecordingMetaData& metadata);
    static std::string BuildDateFolderName(const Context& context, const KTAVRecordingMetaData& metadata,
                                           int32_t limit, int64_t recordingTime);
    static std::string BuildGameAndTitleName(const Context& context, const KTAVRecordingMetaData& metadata,
                                             int32_t limit);
    static int32_t GetReservedPathLength(const Context& context, const KTAVRecordingMetaData& metadata);
    static std::string GetClipContentTypeName(int32_t contentType);

    // The recording time, else the creation date, else now.
    static int64_t NameTime(const Context& context, const KTAVRecordingMetaData& metadata, int64_t recordingTime);
    // The text without NUL bytes: the file system ends a path at the first
    // one, so the file would lie under another name than the one returned.
    static std::string DropNulBytes(const std::string& text);
    // The longest head of text within maxBytes that ends on a character boundary.
    static std::string CutUTF8(const std::string& text, size_t maxBytes);
    // True when path lies below folder: no empty, "." or ".." step between.
    static bool IsStrictDescendant(const std::string& folder, const std::string& path);
    // A target that neither exists nor leaves the folder: path itself when it
    // is free (or is `self`), else " #2", " #3", ... appended to the file name
    // (flat) or to the date folder (library). ErrInvalidPath when the path
    // leaves the folder.
    static KTAVResult FindFreePath(const Context& context, const std::string& path, const std::string& self,
                                   std::string& freePath);
};

}  // namespace KTAV_Recording
