#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes stream bytes to "sorrelrtvideo-A<index>.yuv" in the folder the
// caller names, for looking at a capture by hand; nothing in the system
// calls it. The file is opened as the I/O log is: never through a symbolic
// link, readable by the user only, truncated. False when nothing could be
// written whole.
bool KX200_DumpStreamBytes(const std::string& folder, int index, const uint8_t* data, size_t length);

// The file name for index.
std::string KX200_StreamDumpFileName(int index);
