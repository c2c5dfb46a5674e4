#pragma once

#include <cstddef>
#include <string>

// The MD5 digest of a byte range as 16 raw bytes; false when none was made.
bool KTAVComputeMD5(const void* bytes, size_t length, std::string& digest);
// True when both paths name readable files of the same size and MD5 digest.
bool KTAVFilesHaveSameContent(const std::string& pathA, const std::string& pathB);
