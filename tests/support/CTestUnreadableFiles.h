#pragma once

#include <string>
#include <vector>

// Files that a reader of the program's own files must pass over without
// waiting or allocating: each would hang or exhaust memory when read like a
// regular file.
struct CTestUnreadableFile {
    // For test names and messages.
    const char* name;
    // The reason a log line gives.
    std::string why;
    // Makes the file at path (which must not exist); throws std::system_error
    // when it cannot.
    void (*make)(const std::string& path);
};

// A FIFO with no writer, a link to /dev/zero, and a sparse regular file one
// byte over kPosixOwnFileMaxBytes.
const std::vector<CTestUnreadableFile>& CTestUnreadableFiles();
