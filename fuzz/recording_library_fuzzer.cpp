// Feeds arbitrary bytes to the recording library in two ways. As metadata
// texts: the bytes split at NUL bytes into game, title and a clip number and
// kind go through every naming function of both layouts, and each path must
// stay inside the recordings folder and hold no NUL byte (the texts are
// otherwise taken as they are). As XML: the bytes are loaded as a project file
// and its first asset's "src" removed; the nodes are found again. Nothing may
// crash, loop or throw.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/recording/KTAVProjectFileFCPXML.h"
#include "engine/recording/KTAVRecordingNaming.h"

using KTAV_Recording::KTAVRecordingMetaData;
using KTAV_Recording::KTAVRecordingNaming;

namespace {

std::string Part(const std::string& input, size_t index) {
    size_t begin = 0;
    for (size_t i = 0; i < index; ++i) {
        begin = input.find('\0', begin);
        if (begin == std::string::npos) return std::string();
        ++begin;
    }
    const size_t end = input.find('\0', begin);
    return input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void CheckPath(const KTAVRecordingNaming::Context& context, const std::string& path) {
    if (!KTAVRecordingNaming::IsStrictDescendant(context.recordingsFolder, path) ||
        path.find('\0') != std::string::npos)
        abort();
}

void FuzzNames(const std::string& input) {
    KTAVRecordingMetaData m;
    m.mContent.mGame = Part(input, 0);
    m.mContent.mTitle = Part(input, 1);
    const std::string numbers = Part(input, 2);
    m.mFile.mClipNumber = numbers.empty() ? 0 : static_cast<unsigned char>(numbers[0]) % 4;
    m.mFile.mClipContentType = numbers.size() < 2 ? 0 : static_cast<signed char>(numbers[1]);
    for (bool library : {false, true}) {
        KTAVRecordingNaming::Context context;
        context.recordingsFolder = "/recordings/library";
        context.logFolder = "/var/log/recordings";
        context.libraryLayout = library;
        context.now = 1588329045;
        for (const char* extension : {"/x/a.mp4", "/x/a.m4a", "/x/a"}) {
            const std::string path = KTAVRecordingNaming::BuildRecordingPath(context, extension, m, 0);
            CheckPath(context, path);
            std::string free;
            // Nothing exists below the folder: the path itself is free.
            if (!KTAVRecordingNaming::FindFreePath(context, path, "", free).Succeeded() || free != path) abort();
        }
        KTAVRecordingNaming::GetGameFolderName(m);
        KTAVRecordingNaming::BuildGameAndTitleName(context, m, static_cast<int32_t>(input.size() % 64) - 8);
    }
}

void FuzzXML(const std::string& input) {
    static const std::string path = [] {
        char name[] = "/tmp/recording-library-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    fwrite(input.data(), 1, input.size(), file);
    fclose(file);
    KTAVProjectFileFCPXML project;
    project.Load(path);
    project.FindNodes();
    KTAVProjectMediaItem item;
    item.mPath = "/recordings/a.mp4";
    item.mIsMain = input.size() % 2 == 0;
    project.RemoveFile(item);
    item.mPath = std::string();
    project.RemoveFile(item);
    project.AddFile(item);
    project.FindNodes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    FuzzNames(input);
    FuzzXML(input);
    return 0;
}
