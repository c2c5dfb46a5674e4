#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CDataTraits.h"

class CDataPushSocket;

// Shared steps of the sound file writers.
namespace sound_file_headers {

// Writes the bytes at position 0 of the sink as one request that throws every
// failure, short writes included.
void WriteHeaderBytes(const CCountedPtr<CDataPushSocket>& sink, const unsigned char* bytes, int length);
// The highest frame count whose data bytes, plus the container's overhead,
// still fit the 32-bit sizes.
Int64 FrameLimitFor(int32_t frameSize, uint32_t overhead);
// The rate as an 80-bit IEEE 754 extended number, big-endian.
void PutExtended80(unsigned char* out, double value);

}  // namespace sound_file_headers
