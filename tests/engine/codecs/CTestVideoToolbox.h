#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264Writer.h"
#include "platform/corevideo/CVPixelFormatType.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"
#include "tests/support/CTestMediaTools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Helpers of the VideoToolbox unit tests: the scripted stand-in for the
// test's length, test pictures, compressed buffers and their bytes.
namespace CTestVideoToolbox {

using Bytes = std::vector<uint8_t>;

// Scripted sessions while it lives; the stand-in as it was afterwards.
class ScriptedSessions {
public:
    ScriptedSessions()
    {
        VTTestingReset();
        VTTestingSetBackend(VTTestingBackend::Scripted);
    }
    ~ScriptedSessions() { VTTestingReset(); }
    ScriptedSessions(const ScriptedSessions&) = delete;
    ScriptedSessions& operator=(const ScriptedSessions&) = delete;
};

inline Bytes BytesOf(const KTAVMediaBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded() || !ram)
        return {};
    return Bytes(ram->GetData(), ram->GetData() + ram->GetSize());
}

// An NV12 RAM picture whose byte i of row r of plane p is (p * 64 + r * 3 + i) & 0xFF,
// the padding of each row 0xEE.
inline std::shared_ptr<KTAVVideoBuffer> MakeNV12Frame(int32_t width, int32_t height, int32_t stride, double rate,
                                                      int64_t timestamp, int64_t duration)
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC("NV12"), 0, rate);
    format.mStride = stride;
    const int32_t rows = height + height / 2;
    auto frame = KTAVVideoBuffer::GetVideoBuffer_RAM("test picture", format, static_cast<uint32_t>(stride * rows),
                                                     false);
    if (!frame)
        return nullptr;
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVResult result = KTAVResult::Ok;
        KTAVMediaBufferWriteLock lock(frame, &ram, &result);
        for (int32_t row = 0; row < rows; ++row) {
            const int plane = row < height ? 0 : 1;
            const int planeRow = plane == 0 ? row : row - height;
            for (int32_t i = 0; i < stride; ++i)
                ram->GetData()[row * stride + i] =
                    i < width ? static_cast<uint8_t>(plane * 64 + planeRow * 3 + i) : 0xEE;
        }
    }
    frame->SetTimestamp(KTAVTimestamp(timestamp));
    frame->SetDuration(KTAVDuration(duration));
    return frame;
}

// The plane bytes MakeNV12Frame writes, rows as wide as the picture.
inline std::vector<Bytes> ExpectedNV12Planes(int32_t width, int32_t height)
{
    std::vector<Bytes> planes(2);
    for (int plane = 0; plane < 2; ++plane)
        for (int32_t row = 0; row < (plane == 0 ? height : height / 2); ++row)
            for (int32_t i = 0; i < width; ++i)
                planes[plane].push_back(static_cast<uint8_t>(plane * 64 + row * 3 + i));
    return planes;
}

// A compressed buffer labelled with the FourCC, size and rate.
inline std::shared_ptr<KTAVCompressedData> MakeCompressed(const Bytes& bytes, KTAVFourCC fourCC, int32_t width,
                                                          int32_t height, double rate, int64_t timestamp,
                                                          int64_t duration, bool keyFrame, int32_t codecType)
{
    auto buffer = KTAVCompressedData::GetDataBuffer("test stream", static_cast<uint32_t>(bytes.size()), bytes.data());
    if (!buffer)
        return nullptr;
    buffer->SetMediaFormat(
        std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(width, height), fourCC, 0, rate));
    buffer->SetTimestamp(KTAVTimestamp(timestamp));
    buffer->SetDuration(KTAVDuration(duration));
    buffer->SetKeyFrame(keyFrame);
    buffer->SetCodecConfig(codecType, nullptr, 0);
    return buffer;
}

// The NAL units of an Annex B fixture of tests/fixtures/media.
inline std::vector<Bytes> FixtureUnits(const std::string& name)
{
    return CTestMediaTools::SplitAnnexB(CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name)));
}

// A real SPS and PPS (header bytes included): the 1080p fixture's, parsed
// and written anew by the bitstream writer.
// A unit to put behind parameter sets that are to be parsed: the parser
// reads the last unit of a buffer only up to a following unit. The 1080p
// fixture's SEI.
inline Bytes ParseTrailer()
{
    for (const Bytes& unit : FixtureUnits("h264_1080p5994_high.264"))
        if (!unit.empty() && (unit[0] & 0x1F) == 6)
            return unit;
    return {};
}

inline std::vector<Bytes> WrittenH264ParameterSets()
{
    Bytes stream;
    for (const Bytes& unit : FixtureUnits("h264_1080p5994_high.264")) {
        const int type = unit.empty() ? 0 : unit[0] & 0x1F;
        if (type != 7 && type != 8)
            continue;
        stream.insert(stream.end(), {0, 0, 0, 1});
        stream.insert(stream.end(), unit.begin(), unit.end());
        if (type == 8)
            break;
    }
    const Bytes trailer = ParseTrailer();
    stream.insert(stream.end(), {0, 0, 0, 1});
    stream.insert(stream.end(), trailer.begin(), trailer.end());
    auto info = std::make_unique<H264StreamInfo>();
    if (H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), *info) != 0)
        return {};
    std::vector<Bytes> sets;
    for (int which = 0; which < 2; ++which) {
        uint8_t rbsp[1024] = {};
        CBitBuffer bits(rbsp, 0, sizeof rbsp);
        const int32_t n = which == 0 ? H264WriteSPS(bits, *info) : H264WritePPS(bits, *info, 0);
        Bytes unit(1 + n + n / 2 + 1);
        unit[0] = which == 0 ? 0x67 : 0x68;
        unit.resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(rbsp, unit.data() + 1, n)));
        sets.push_back(unit);
    }
    return sets;
}

// Joins units with four-byte start codes.
inline Bytes AnnexB(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

} // namespace CTestVideoToolbox
