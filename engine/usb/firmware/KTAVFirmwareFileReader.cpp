#include "engine/usb/firmware/KTAVFirmwareFileReader.h"

#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/files/NoxFile.h"

#include <algorithm>
#include <cstddef>

bool KTAVReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes, bool& shortRead)
{
    shortRead = false;
    bytes.clear();
    const int64_t size = NoxFile_GetSize(path);
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX))
        return false;
    std::string text;
    if (const int error = PosixReadRegularFile(path, text); error != 0) {
        NSLog("Could not read the firmware image %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return false;
    }
    // The image is as long as the file was when its size was taken.
    const size_t wanted = static_cast<size_t>(size);
    bytes.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(wanted, text.size())));
    if (bytes.size() != wanted) {
        shortRead = true;
        return false;
    }
    return true;
}
