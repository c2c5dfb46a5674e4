#pragma once

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFString.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Test controls of the VideoToolbox stand-in.

// Whether an encoder of the codec type exists from now on.
void VTTestingSetEncoderSupported(std::uint32_t codecType, bool supported);
// Back to the machine's encoders ('avc1' and 'hvc1'), no recorded query, the
// libavcodec backend, empty scripts and records, the handler gate open.
void VTTestingReset();
// How many capability queries were made since the last reset.
int VTTestingQueryCount();

// Which coder sessions made from now on use.
enum class VTTestingBackend {
    // Real encoding and decoding through libavcodec (the default).
    Libavcodec,
    // Deterministic samples and pictures from the scripts below.
    Scripted,
};
void VTTestingSetBackend(VTTestingBackend backend);

// What scripted compression sessions produce and refuse. Frame numbers count
// the frames a session was given, from 0.
struct VTTestingEncoderScript {
    // The description's parameter sets (H.264: SPS, PPS; HEVC: VPS, SPS,
    // PPS), header bytes included; empty gives small fixed ones.
    std::vector<std::vector<uint8_t>> parameterSets;
    // The sizes of each sample's NAL units (header byte(s) included).
    std::vector<size_t> nalSizes{64};
    // Every keyFrameInterval-th frame is a key frame (0: only the first).
    int keyFrameInterval = 0;
    // VTCompressionSessionCreate fails.
    bool failCreate = false;
    // Property keys whose setting is refused.
    std::set<std::string> refusedProperties;
    // Frames whose handler gets kVTVideoEncoderMalfunctionErr.
    std::set<int> failingFrames;
    // Frames whose handler gets status 0 and no sample.
    std::set<int> nullSampleFrames;
    // Frames the submission call itself refuses.
    std::set<int> refusedFrames;
};
void VTTestingSetEncoderScript(const VTTestingEncoderScript& script);

// What scripted decompression sessions produce.
struct VTTestingDecoderScript {
    // The size of the pictures.
    int32_t width = 64;
    int32_t height = 64;
    // The colour-primaries attachment of each picture (a
    // kCVImageBufferColorPrimaries_ value's text; empty: none).
    std::string colorPrimaries = "ITU_R_709_2";
    // VTDecompressionSessionCreate fails.
    bool failCreate = false;
    // Samples (numbered from 0 per session) whose picture comes with
    // kVTVideoDecoderBadDataErr.
    std::set<int> failingSamples;
};
void VTTestingSetDecoderScript(const VTTestingDecoderScript& script);

// While closed, the session threads wait before each job (encoding,
// decoding and the handlers), so a test can hold output back.
void VTTestingSetHandlerGateClosed(bool closed);

// The last compression session made.
struct VTTestingCompressionRecord {
    bool made = false;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t codecType = 0;
    bool hardwareAccelerationEnabled = false;
    uint32_t sourcePixelFormat = 0;
    bool sourceIOSurface = false;
    // The propagated colour attachments (empty text when absent).
    std::string colorPrimaries;
    std::string transferFunction;
    std::string yCbCrMatrix;
    // The keys of the properties set, in order, and the frames submitted.
    std::vector<std::string> propertiesSet;
    int framesSubmitted = 0;
    // Scripted sessions: the picture bytes of the last frame submitted,
    // plane by plane, each row as wide as the plane's pixels.
    std::vector<std::vector<uint8_t>> lastFramePlanes;
    // Scripted sessions: the last frame's pixel buffer (not retained; only
    // to compare with).
    const void* lastFramePixelBuffer = nullptr;
};
VTTestingCompressionRecord VTTestingGetLastCompressionSession();
// A retained copy of a property the last compression session holds (null when unset).
CFTypeRef VTTestingCopyLastCompressionProperty(CFStringRef key);

// One sample a decompression session was given.
struct VTTestingDecodedSample {
    std::vector<uint8_t> bytes;
    uint32_t decodeFlags = 0;
    bool notSync = false;
    bool dependsOnOthers = false;
    bool isDependedOnByOthers = false;
    bool displayImmediately = false;
    int64_t decodeTimeUs = -1;
    int64_t durationUs = -1;
};
// The last decompression session made.
struct VTTestingDecompressionRecord {
    bool made = false;
    uint32_t codecType = 0;
    std::vector<std::vector<uint8_t>> parameterSets;
    bool hardwareAccelerationEnabled = false;
    uint32_t destinationPixelFormat = 0;
    bool metalCompatible = false;
    std::vector<VTTestingDecodedSample> samples;
};
VTTestingDecompressionRecord VTTestingGetLastDecompressionSession();
// Sessions made since the reset, and those still not released.
int VTTestingSessionsMade();
int VTTestingSessionsAlive();
