/*
 * Lists the fixture streams with their channel counts and loads streams, float references and raw
 * PCM into typed vectors. The typed loaders copy bytes with memcpy, so the source needs no
 * alignment, and a trailing partial element is dropped.
 */
#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// The committed audio fixtures and their reference decodes.
struct MpegAudioFixture {
    const char* stream;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup and prints a parameter as its stream name.
inline void PrintTo(const MpegAudioFixture& fixture, std::ostream* out) { *out << fixture.stream; }

inline const MpegAudioFixture kMpegAudioFixtures[] = {
    {"mp2-48k-stereo-192k.mp2", 2}, {"mp2-22k-mono-64k.mp2", 1},     {"twolame-joint-96k.mp2", 2},
    {"twolame-dual-192k.mp2", 2},   {"twolame-crc-128k.mp2", 2},      {"layer1-writer-stereo.mp1", 2},
    {"layer1-writer-mono.mp1", 1},
};

inline std::vector<uint8_t> ReadMpegAudioFixture(const std::string& name)
{
    // A file that cannot be opened yields an empty vector, not an error, so callers have to check
    // for that.
    std::ifstream in(std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<float> ReadMpegAudioReference(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadMpegAudioFixture(name);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

template <typename T>
std::vector<T> ReinterpretPcm(const std::vector<uint8_t>& bytes)
{
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}
