#include "platform/videotoolbox/VTScriptedEncoderBackend.h"

#include "platform/videotoolbox/VTCompressionProperties.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> DefaultParameterSets(uint32_t codec)
{
    if (codec == kCMVideoCodecType_HEVC)
        return {{0x40, 0x01, 0x0C, 0x01, 0xFF}, {0x42, 0x01, 0x01, 0x01, 0x60}, {0x44, 0x01, 0xC1, 0x72}};
    return {{0x67, 0x42, 0xC0, 0x1E, 0xDA}, {0x68, 0xCE, 0x3C, 0x80}};
}

} // namespace

VTScriptedEncoderBackend::VTScriptedEncoderBackend(VTTestingEncoderScript script) : mScript(std::move(script)) {}

std::vector<VTEncodedSample> VTScriptedEncoderBackend::Encode(CVPixelBufferRef, CMTime presentationTime,
                                                              const VTEncoderSettings& settings)
{
    const int frame = mFrame++;
    VTEncodedSample sample;
    sample.presentationTime = presentationTime;
    if (mScript.failingFrames.count(frame) > 0) {
        sample.status = -12912;
        return {sample};
    }
    if (mScript.nullSampleFrames.count(frame) > 0) {
        sample.present = false;
        return {sample};
    }
    sample.keyFrame = mScript.keyFrameInterval > 0 ? frame % mScript.keyFrameInterval == 0 : frame == 0;
    const bool hevc = settings.codecType == kCMVideoCodecType_HEVC;
    sample.parameterSets = mScript.parameterSets.empty() ? DefaultParameterSets(settings.codecType)
                                                         : mScript.parameterSets;
    for (size_t unit = 0; unit < mScript.nalSizes.size(); ++unit) {
        Bytes bytes(mScript.nalSizes[unit]);
        Bytes header;
        if (hevc)
            header = sample.keyFrame ? Bytes{0x26, 0x01} : Bytes{0x02, 0x01}; // IDR_W_RADL or TRAIL_R
        else
            header = sample.keyFrame ? Bytes{0x65} : Bytes{0x41}; // IDR or non-IDR slice
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = i < header.size() ? header[i] : static_cast<uint8_t>((frame + unit + i) % 250 + 1);
        sample.nalUnits.push_back(std::move(bytes));
    }
    return {sample};
}
