#pragma once

#include <cstdint>

// Conversions between Annex B start codes and big-endian length prefixes,
// and the filters that keep only the NAL units a decoder needs. Start codes
// written here are always 00 00 00 01. Every routine stays inside `length`
// bytes of its source and never writes more than it returns.

// Replaces 4-byte prefixes by start codes (copying when source and
// destination differ; the same buffer converts in place). Returns the length
// when fewer than 4 bytes remain after the last unit, else minus the offset of
// the first bad prefix (0 when the first one is bad or the length is below 4).
int32_t LengthPrefixedToAnnexB(const uint8_t* source, uint8_t* destination, int32_t length);

// The same for prefixes of 1 to 4 bytes (any other size means 4); stops at a
// zero or negative length or a unit past the data; returns the bytes written.
// The destination needs length + (4 - prefixSize) * units bytes and must
// differ from the source unless the size is 4.
int32_t LengthPrefixedToAnnexBSized(const uint8_t* source, uint8_t* destination, int32_t length, int32_t prefixSize);

// In place, recording each unit's length (at most `maxCount` of them); returns
// the offset after the last converted unit.
int32_t LengthPrefixedToAnnexBInPlace(uint8_t* buffer, int32_t length, int32_t* lengths, int32_t maxCount,
                                      int32_t& count);

// The reverse of LengthPrefixedToAnnexBInPlace; returns the offset reached.
int32_t AnnexBToLengthPrefixedInPlace(uint8_t* buffer, int32_t length, const int32_t* lengths, int32_t count);

// Writes every NAL unit behind a 4-byte prefix; the source must begin with a
// 3- or 4-byte start code (else 0). Each unit behind a 3-byte start code grows
// by one byte, so the destination (not the source) needs length + length / 3
// bytes.
int32_t AnnexBToLengthPrefixed(const uint8_t* source, uint8_t* destination, int32_t length);
// The same, keeping only the units of the kept set.
int32_t AnnexBToLengthPrefixedFiltered(const uint8_t* source, uint8_t* destination, int32_t length);
// Copies the 4-byte-prefixed units of the kept set (compacting in place when
// both buffers are the same); returns the kept length.
int32_t FilterLengthPrefixed(const uint8_t* source, uint8_t* destination, int32_t length);

// The kept set: slices, data partitions, SEI with a known first payload type,
// PPS, AUD and auxiliary slices. `next` is the byte after the header, or -1.
bool H264IsKeptNalUnit(uint8_t header, int next);
