#pragma once

// Scratch files of a fuzz target: a temporary folder of its own, whole-file
// writes and reads, and the stop of a run whose output check failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace FuzzFiles {

// A folder named after the target, made once per process and removed with
// what it holds when the process exits. In memory (/dev/shm) where there is
// one: the targets that write files sync them, and a sync to a disk shared
// with other work can cost more than the run itself.
inline const std::string& Folder(const char* target)
{
    static const std::string folder = [target] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
        std::string name = std::string(base) + target + "-XXXXXX";
        const char* made = mkdtemp(name.data());
        if (!made) abort();
        return std::string(made);
    }();
    static const bool removed = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed;
    return folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The file's bytes; none when it cannot be opened.
inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

[[noreturn]] inline void Fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    abort();
}

}  // namespace FuzzFiles
