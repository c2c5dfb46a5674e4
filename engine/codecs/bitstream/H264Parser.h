#pragma once

#include <cstdint>
#include <string>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"

// The answer of the H.264 parsers when a stream or avcC record lacks an SPS
// or a PPS.
constexpr int kH264ErrNoParameterSets = -208;

// Walks the start codes of an Annex B buffer and fills the record: SPS, SPS
// extension, PPS, slice headers, access unit delimiter and SEI. Parameter
// sets and the picture-order state accumulate over calls. Returns 0 when the
// record holds an SPS and a PPS (now or from before), else -208. A parameter
// set that is cut short or whose values leave H.264's ranges is refused and
// leaves the record as it was.
int H264ParseAnnexB(const uint8_t* data, int32_t length, H264StreamInfo& info);

// Parses the SPS whose payload starts at the bit buffer's position (just
// after the NAL header byte). False when the position is at or past the
// buffer's size or the SPS is refused. Does not set the SPS flag.
bool H264ReadSPS(CBitBuffer& bits, H264StreamInfo& info);

// "AVC <w>x<h> at <fps> fps (progressive|interlaced) <slice type> (<primary pic type>)",
// at most 127 characters.
std::string H264DescribeStream(const H264StreamInfo& info);
