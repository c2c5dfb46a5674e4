#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/H264StreamInfo.h"

// The engine's H.264 stream queries.

// 0 when the record holds neither an SPS nor a slice; 1 for a field picture
// of a stream that is not frames-only; 2 otherwise.
int H264GetFrameStructure(const H264StreamInfo& info);

// Whether the Annex B access unit carries an SPS and a PPS and either an
// access unit delimiter announcing I slices only or an I or SI slice.
bool H264IsSyncFrame(const uint8_t* data, int32_t length);

// An access unit delimiter with primary_pic_type 0 in the record, or else an
// I or SI slice in the bytes.
bool H264IsIntraAccessUnit(const H264StreamInfo& info, const uint8_t* data, int32_t length);

// Lets the portable core's IsSyncFrame reach H264IsSyncFrame and, for HEVC,
// HEVCContainsIrap. Called once at start-up by whoever links the bitstream
// library; repeated calls are harmless.
void InstallBitstreamSyncFrameTests();
