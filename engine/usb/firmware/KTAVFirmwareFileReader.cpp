#include "engine/usb/firmware/KTAVFirmwareFileReader.h"

#include "portable-core/files/NoxFile.h"

#include <cstdio>

bool KTAVReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes, bool& shortRead)
{
    shortRead = false;
    bytes.clear();
    const int64_t size = NoxFile_GetSize(path);
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX))
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.resize(static_cast<size_t>(size));
    const size_t read = bytes.empty() ? 0 : fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    if (read != bytes.size()) {
        shortRead = true;
        bytes.resize(read);
        return false;
    }
    return true;
}
