#pragma once

#include <cstddef>
#include <cstdint>

// A copy into memory that nothing reads again soon (a picture on its way
// through a queue), with non-temporal stores where the processor has them:
// the destination's lines are not read into the cache before they are
// written, which a plain copy into cold memory does, so the copy moves two
// bytes of memory traffic per byte instead of three. Short copies are plain
// copies. The bytes equal those of memcpy.
void PosixCopyStreaming(uint8_t* destination, const uint8_t* source, size_t count);

// Orders the streaming copies made so far before this thread's later
// stores: called before the destination is handed to another thread.
void PosixStreamingCopiesDone();

// The copy's loops, by instruction level; PosixCopyStreaming picks one.
// Each takes a copy of at least kPosixStreamingFrom bytes.
constexpr size_t kPosixStreamingFrom = 256;
void PosixCopyStreamingSSE2(uint8_t* destination, const uint8_t* source, size_t count);
void PosixCopyStreamingAVX2(uint8_t* destination, const uint8_t* source, size_t count);
// Whether this processor runs the AVX2 loop.
bool PosixStreamingCopyHasAVX2();
