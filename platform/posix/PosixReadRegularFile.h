#pragma once

#include <cstddef>
#include <string>

// The most a file of the program's own (settings, user defaults, encoder
// overrides, strings tables, property lists, side files) may hold. None comes
// near it, and no file can make a reader allocate more.
constexpr size_t kPosixOwnFileMaxBytes = 16 * 1024 * 1024;

// Why PosixReadRegularFile read nothing, beside the errno values of the
// calls it makes. A folder gives EISDIR.
constexpr int kPosixNotRegularFile = -1;
constexpr int kPosixFileTooLarge = -2;

// Reads the whole file at path into text when it is a regular file of at
// most kPosixOwnFileMaxBytes. The open never waits (a FIFO or a device
// without a writer would hold it forever), and the type and size are taken
// from the opened descriptor, so that a file swapped in after a check cannot
// slip past. 0 when read; otherwise kPosixNotRegularFile, kPosixFileTooLarge
// or the errno value of the open, fstat or read, and text is empty.
int PosixReadRegularFile(const std::string& path, std::string& text);

// The reason for a log line: "not a regular file", "larger than 16777216
// bytes" or the errno value's text.
std::string PosixReadFileErrorText(int error);
