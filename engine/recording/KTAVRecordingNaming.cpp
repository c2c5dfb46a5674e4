/*
 * Turns a recording's metadata into a file path and finds a variant of it that is not taken yet.
 * BuildRecordingPath picks the layout; its builders measure the fixed part of the path with
 * GetReservedPathLength and share the rest of kPathBudget between game and title. FindFreePath is
 * a separate step on the finished path and needs the same Context, since the layout decides where
 * its number goes. Nothing is kept between calls.
 */
#include "engine/recording/KTAVRecordingNaming.h"

#include <algorithm>
#include <ctime>

#include "engine/core/KTAVFormatDateTime.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_Recording {

namespace {

const char* const kLibrarySeparator = " - ";
const char* const kFlatSeparator = "_";
const char* const kFallbackGameFolder = "Empty";
const char* const kFallbackName = "Video";

// The first (length - cut) bytes, or all of it when cut is 0 or less.
std::string CutBy(const std::string& text, int64_t cut) {
    if (cut <= 0) return text;
    // A cut longer than the text keeps nothing, instead of wrapping around in the cast to size_t.
    const int64_t keep = static_cast<int64_t>(text.size()) - cut;
    return KTAVRecordingNaming::CutUTF8(text, keep > 0 ? static_cast<size_t>(keep) : 0);
}

std::string ValidFileName(std::string name) {
    NoxFile_MakeValidFileName(name);
    return name;
}

std::string DateText(const KTAVRecordingNaming::Context& context, const KTAVRecordingMetaData& metadata,
                     int64_t recordingTime) {
    return KTAVFormatDateTime(true, KTAVRecordingNaming::NameTime(context, metadata, recordingTime));
}

std::string ReplaceAll(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

}  // namespace

int64_t KTAVRecordingNaming::NameTime(const Context& context, const KTAVRecordingMetaData& metadata,
                                      int64_t recordingTime) {
    if (recordingTime > 0) return recordingTime;
    if (metadata.mFile.mCreationDate > 0) return metadata.mFile.mCreationDate;
    return context.now > 0 ? context.now : static_cast<int64_t>(time(nullptr));
}

std::string KTAVRecordingNaming::DropNulBytes(const std::string& text) {
    std::string kept = text;
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    return kept;
}

std::string KTAVRecordingNaming::CutUTF8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back: for the bytes C3 A9 and maxBytes 1, text[1]
    // is A9, end becomes 0 and the result is empty.
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string KTAVRecordingNaming::GetClipContentTypeName(int32_t contentType) {
    switch (contentType) {
    case 0: return "None";
    case 1: return "Game";
    case 2: return "Live Commentary";
    case 3: return "Webcam";
    default: return "(Unknown)";
    }
}

std::string KTAVRecordingNaming::BuildGameAndTitleName(const Context& context, const KTAVRecordingMetaData& metadata,
                                                       int32_t limit) {
    const std::string game = DropNulBytes(metadata.mContent.mGame);
    const std::string title = DropNulBytes(metadata.mContent.mTitle);
    const double total = static_cast<double>(game.size() + title.size());
    // A limit of 0 or less turns shortening off. Otherwise each text loses its share of the
    // excess: a game of 60 bytes and a title of 40 with a limit of 80 lose 12 and 8, leaving 48
    // and 32. The separator is not counted here; GetReservedPathLength has counted it.
    const double excess = (limit > 0 && total > limit) ? total - limit : 0.0;
    std::string name;
    // Reached only with a non-empty text, so total is above 0. Adding 0.5 rounds to the nearest
    // byte.
    if (!game.empty()) name += CutBy(game, static_cast<int64_t>(game.size() * excess / total + 0.5));
    if (!game.empty() && !title.empty()) name += context.libraryLayout ? kLibrarySeparator : kFlatSeparator;
    if (!title.empty()) name += CutBy(title, static_cast<int64_t>(excess * title.size() / total + 0.5));
    if (game.empty() && title.empty()) name = kFallbackName;
    NoxFile_MakeValidFileName(name);
    // A name of "." or ".." (a game of dots and no title) names the folder it
    // would lie in, not a file: the recording could not be made there.
    return (name.empty() || name == "." || name == "..") ? kFallbackName : name;
}

std::string KTAVRecordingNaming::GetGameFolderName(const KTAVRecordingMetaData& metadata) {
    // The folder has its own fixed limit, and its real length goes into GetReservedPathLength, so
    // a long game name leaves less room for the rest of the path.
    std::string folder = CutUTF8(DropNulBytes(metadata.mContent.mGame), kGameFolderLimit);
    if (folder.empty()) folder = kFallbackGameFolder;
    NoxFile_MakeValidFileName(folder);
    // A game named "." or ".." names no folder of its own: ".." would put the
    // recording outside the recordings folder.
    return (folder.empty() || folder == "." || folder == "..") ? kFallbackGameFolder : folder;
}

std::string KTAVRecordingNaming::BuildDateFolderName(const Context& context, const KTAVRecordingMetaData& metadata,
                                                     int32_t limit, int64_t recordingTime) {
    std::string folder = ReplaceAll(ReplaceAll(DateText(context, metadata, recordingTime), '_', ' '), ':', '-');
    const std::string name = BuildGameAndTitleName(context, metadata, limit);
    if (!name.empty()) folder += std::string(kLibrarySeparator) + name;
    return ValidFileName(folder);
}

int32_t KTAVRecordingNaming::GetReservedPathLength(const Context& context, const KTAVRecordingMetaData& metadata) {
    const std::string date = KTAVFormatDateTime(true, context.now > 0 ? context.now : 0);
    std::string path;
    if (context.libraryLayout) {
        path = NoxFile_CombinePath(context.recordingsFolder, GetGameFolderName(metadata));
        // The two separators stand around an empty game and title, and " #0" holds room for a
        // one-digit number from FindFreePath.
        path = NoxFile_CombinePath(path, date + kLibrarySeparator + kLibrarySeparator + " #0");
        // Room for the separator, the longest clip type in brackets, a one-digit clip number and a
        // four-byte extension.
        path = NoxFile_CombinePath(path, std::string(" -  (") + "Live Commentary" + ")_#0" + ".m4a");
    } else {
        path = context.logFolder.size() > context.recordingsFolder.size() ? context.logFolder
                                                                           : context.recordingsFolder;
        path = NoxFile_CombinePath(path, date + kFlatSeparator + kFlatSeparator);
    }
    return static_cast<int32_t>(path.size());
}

std::string KTAVRecordingNaming::BuildFlatRecordingName(const Context& context, const KTAVRecordingMetaData& metadata,
                                                        int64_t recordingTime) {
    const int32_t reserve = GetReservedPathLength(context, metadata);
    std::string text = BuildGameAndTitleName(context, metadata, kPathBudget - reserve) + kFlatSeparator +
                       DateText(context, metadata, recordingTime);
    return ValidFileName(ReplaceAll(text, ':', '-'));
}

std::string KTAVRecordingNaming::BuildLibraryRelativePath(const Context& context,
                                                          const KTAVRecordingMetaData& metadata,
                                                          int64_t recordingTime) {
    const int32_t reserve = GetReservedPathLength(context, metadata);
    // Game and title appear twice in the path, in the date folder and in the file name, so each
    // place gets half. A reserve of 124 bytes leaves (1024 - 124) / 2 = 450 for each.
    const int32_t limit = (kPathBudget - reserve) / 2;
    std::string path = GetGameFolderName(metadata);
    path = NoxFile_CombinePath(path, BuildDateFolderName(context, metadata, limit, recordingTime));
    path = NoxFile_CombinePath(path, BuildGameAndTitleName(context, metadata, limit));
    // Clip 0 keeps the plain name. Clip 1 of content type 2 ends in " (Live Commentary)_#0", as
    // the written number starts at 0; other types get no number.
    if (metadata.mFile.mClipNumber > 0) {
        path += " (" + GetClipContentTypeName(metadata.mFile.mClipContentType) + ")";
        if (metadata.mFile.mClipContentType == 2) path += "_#" + std::to_string(metadata.mFile.mClipNumber - 1);
    }
    return path;
}

std::string KTAVRecordingNaming::BuildRecordingPath(const Context& context, const std::string& currentPath,
                                                    const KTAVRecordingMetaData& metadata, int64_t recordingTime) {
    const std::string name = context.libraryLayout ? BuildLibraryRelativePath(context, metadata, recordingTime)
                                                   : BuildFlatRecordingName(context, metadata, recordingTime);
    return NoxFile_CombinePath(context.recordingsFolder, name) + NoxFile_GetExtension(currentPath);
}

bool KTAVRecordingNaming::IsStrictDescendant(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A matching prefix is not enough: "/rec" also begins "/recordings/a". The next character must
    // be a slash, unless the folder already ends in one.
    size_t start = folder.size();
    if (folder.back() != '/') {
        if (path[start] != '/') return false;
        ++start;
    }
    const std::string rest = path.substr(start);
    if (rest.empty()) return false;
    size_t begin = 0;
    // The <= gives one more round after a trailing slash: "a/" yields the steps "a" and "", and
    // the empty one is refused.
    while (begin <= rest.size()) {
        size_t end = rest.find('/', begin);
        if (end == std::string::npos) end = rest.size();
        const std::string step = rest.substr(begin, end - begin);
        if (step.empty() || step == "." || step == "..") return false;
        begin = end + 1;
    }
    return true;
}

KTAVResult KTAVRecordingNaming::FindFreePath(const Context& context, const std::string& path,
                                             const std::string& self, std::string& freePath) {
    if (!IsStrictDescendant(context.recordingsFolder, path)) return KTAVResult::ErrInvalidPath;
    std::string candidate = path;
    // The bare path counts as the first, so numbering starts at 2. The test is on the file, not
    // its folder, so a clip with another file name can join an existing date folder. Reaching self
    // also ends the search, which lets a recording keep its own name.
    for (int n = 2; NoxFile_PathExists(candidate) && candidate != self; ++n) {
        const std::string suffix = " #" + std::to_string(n);
        if (context.libraryLayout) {
            // The file lies in its own date folder: that folder takes the suffix.
            const std::string dateFolder = NoxFile_GetDirectory(path);
            // Built from path, not from the last candidate, so numbers do not pile up: "G/D/N.mp4"
            // becomes "G/D #2/N.mp4", then "G/D #3/N.mp4".
            candidate = NoxFile_CombinePath(dateFolder + suffix, NoxFile_GetFileName(path));
        } else {
            const std::string extension = NoxFile_GetExtension(path);
            candidate = path.substr(0, path.size() - extension.size()) + suffix + extension;
        }
    }
    // Checked again because the suffix can lead out: in the library layout a file directly in
    // "/rec" would become "/rec #2/N.mp4". On failure freePath keeps its old value.
    if (!IsStrictDescendant(context.recordingsFolder, candidate)) return KTAVResult::ErrInvalidPath;
    freePath = candidate;
    return KTAVResult::Ok;
}

}  // namespace KTAV_Recording
