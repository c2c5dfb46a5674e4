#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole firmware image. False when the file cannot be opened, is
// larger than 4 GiB - 1 or yields fewer bytes than its size (shortRead set).
bool KTAVReadFirmwareFile(const std::string& path, std::vector<uint8_t>& bytes, bool& shortRead);
