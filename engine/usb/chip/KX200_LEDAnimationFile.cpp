/*
 * Finds the numbered animation files in a folder and parses their text into records. The first
 * four lines give the animation number, two further values and the frame count, and one line per
 * frame follows. Reading a whole folder also remembers it, and that stored folder is what later
 * lookups by number alone use. A missing file is passed over quietly, while other read errors are
 * logged; both give false.
 */
#include "engine/usb/chip/KX200_LEDAnimationFile.h"

#include "engine/usb/chip/KX200_LEDAnimation.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/files/NoxFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace {

// The folder of the last reading. Two boards may read at once, so it is
// guarded, and each reading builds its paths from its own folder.
std::mutex gFolderMutex;
std::string gAnimationsFolder;

// Fourteen two-digit hex bytes, one every three columns, end at column 40. The duration starts at
// column 42, so 43 characters is the shortest line that has one.
constexpr size_t kMinFrameLine = 43;
constexpr size_t kDurationColumn = 42;

std::string FileName(const std::string& folder, unsigned number)
{
    // The limit also keeps the number at two digits, so the name fits its buffer.
    if (number > kKX200AnimationCount)
        return {};
    char name[16];
    std::snprintf(name, sizeof name, "%02u.ani", number);
    return NoxFile_CombinePath(folder, name);
}

long Decimal(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

bool ReadLine(std::istream& stream, std::string& line)
{
    // The state is checked before the read, so a last line without a newline still counts.
    if (stream.eof() || stream.fail())
        return false;
    std::getline(stream, line);
    return true;
}

} // namespace

void KX200_SetAnimationsFolderText(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    gAnimationsFolder = folder;
}

std::string KX200_LEDAnimationFileName(unsigned number)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    return FileName(gAnimationsFolder, number);
}

bool KX200_ReadAnimationFile(const std::string& path, KX200_LEDAnimationFile* record)
{
    if (!record || !NoxFile_Exists(path))
        return false;
    std::string text;
    if (const int error = PosixReadRegularFile(path, text); error != 0) {
        if (error != ENOENT && error != ENOTDIR)
            NSLog("Could not read the LED animation %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return false;
    }
    std::istringstream stream(text);
    std::string line;
    if (!ReadLine(stream, line))
        return false;
    const long number = Decimal(line);
    // Numbers outside the table would index past it.
    if (number < 1 || number > kKX200AnimationCount)
        return false;
    record->animationNumber = static_cast<int32_t>(number);
    if (!ReadLine(stream, line))
        return false;
    record->secondValue = static_cast<int32_t>(Decimal(line));
    if (!ReadLine(stream, line))
        return false;
    // Keeps the low 16 bits: 65535 is stored as -1, and the cast in MakeAnimation makes it 65535
    // again.
    record->thirdValue = static_cast<int16_t>(Decimal(line) & 0xFFFF);
    if (!ReadLine(stream, line))
        return false;
    const long count = Decimal(line);
    // More frames than an entry has slots would overflow it.
    if (count < 0 || count > KX200_LEDAnimation::kMaxFrames)
        return false;
    for (long i = 0; i < count; ++i) {
        if (!ReadLine(stream, line) || line.size() < kMinFrameLine)
            return false;
        KX200_LEDFrame frame;
        // Byte k starts at column 3k: byte 1 at column 3, byte 13 at column 39.
        for (int k = 0; k < KX200_LEDFrame::kDataSize; ++k)
            frame.data[k] = static_cast<uint8_t>(std::strtoul(line.substr(3 * k, 2).c_str(), nullptr, 16));
        frame.duration = static_cast<int32_t>(Decimal(line.substr(kDurationColumn)));
        // Frames are appended, so the record must come in with an empty list; a refusal further on
        // leaves it partly filled.
        record->frames.push_back(frame);
    }
    return true;
}

bool KX200_ReadAnimation(int number, KX200_LEDAnimationFile* record)
{
    // A negative number would become a huge unsigned one, so it gets the empty path directly.
    const std::string path = number < 0 ? std::string() : KX200_LEDAnimationFileName(static_cast<unsigned>(number));
    if (path.empty())
        return false;
    return KX200_ReadAnimationFile(path, record);
}

std::vector<KX200_LEDAnimationFile> KX200_ReadAllAnimations(const std::string& folder)
{
    KX200_SetAnimationsFolderText(folder);
    std::vector<KX200_LEDAnimationFile> files;
    for (unsigned n = 1; n <= kKX200AnimationCount; ++n) {
        KX200_LEDAnimationFile file;
        if (KX200_ReadAnimationFile(FileName(folder, n), &file))
            files.push_back(std::move(file));
    }
    return files;
}
