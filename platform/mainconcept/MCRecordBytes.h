#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian reads and writes of record fields at byte offsets.
namespace MCRecordBytes {

template <class T>
inline T Get(const void* record, size_t offset)
{
    T value{};
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

template <class T>
inline void Put(void* record, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

} // namespace MCRecordBytes
