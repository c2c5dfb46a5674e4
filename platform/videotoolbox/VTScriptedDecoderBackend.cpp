#include "platform/videotoolbox/VTScriptedDecoderBackend.h"

#include "platform/videotoolbox/VTSession.h"

VTScriptedDecoderBackend::VTScriptedDecoderBackend(VTTestingDecoderScript script, uint32_t pixelFormat)
    : mScript(std::move(script)), mPool(pixelFormat)
{
}

std::vector<VTDecodedPicture> VTScriptedDecoderBackend::Decode(CMSampleBufferRef sample)
{
    const int index = mSample++;
    VTDecodedPicture picture;
    picture.presentationTime = CMSampleBufferGetDecodeTimeStamp(sample);
    if (mScript.failingSamples.count(index) > 0) {
        picture.status = kVTVideoDecoderBadDataErr;
        return {picture};
    }
    picture.image = mPool.Make(mScript.width, mScript.height, mScript.colorPrimaries);
    if (picture.image == nullptr)
        picture.status = kVTAllocationFailedErr;
    return {picture};
}
