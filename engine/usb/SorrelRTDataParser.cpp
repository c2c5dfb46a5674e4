/*
 * Feeds pieces of the stream to the parser functions and copies what they completed into the
 * caller's result. The buffers are set beforehand and used by each following Parse until replaced.
 * The parser handle is made on first need, and this object owns it.
 */
#include "engine/usb/SorrelRTDataParser.h"

SorrelRTDataParser::SorrelRTDataParser(int32_t width, int32_t height, int32_t lineWidth)
    : mWidth(width)
    , mHeight(height)
    , mLineWidth(lineWidth)
{
}

SorrelRTDataParser::~SorrelRTDataParser()
{
    if (mHandle)
        KX200_ParserDestroy(mHandle);
}

void SorrelRTDataParser::SetVideoBuffer(uint8_t* buffer, int32_t size)
{
    mVideoBuffer = buffer;
    mVideoBufferSize = size;
}

void SorrelRTDataParser::SetAudioBuffer(int16_t* buffer, int32_t size)
{
    mAudioBuffer = buffer;
    mAudioBufferSize = size;
}

void SorrelRTDataParser::CreateContext(KX200_ChipContext* context)
{
    if (mHandle)
        KX200_ParserDestroy(mHandle);
    // The audio buffer size is passed on as the block size, so SetAudioBuffer has to come before
    // the first Parse or CreateContext.
    mHandle = KX200_ParserCreate(context, mHeight, mLineWidth, mAudioBufferSize);
    mInitialised = true;
}

bool SorrelRTDataParser::Parse(KX200_ChipContext* context, const uint8_t* data, size_t length,
                               SorrelRTParseResult& result)
{
    if (!mHandle)
        CreateContext(context);
    // A destination smaller than a frame or a block is not written into.
    const int64_t frameBytes = static_cast<int64_t>(context->videoParse.height) * 2 * context->videoParse.width;
    // The handle is made first because it stores the sizes checked here. A 1920 x 1080 frame needs
    // 1080 x 2 x 1920 = 4147200 bytes.
    uint8_t* video = mVideoBufferSize >= frameBytes ? mVideoBuffer : nullptr;
    uint8_t* audio =
        mAudioBufferSize >= context->audioParse.blockSize ? reinterpret_cast<uint8_t*>(mAudioBuffer) : nullptr;
    KX200_ParseOutputs outputs;
    KX200_ParseStream(mHandle, data, length, video, audio, outputs);
    if (outputs.completed[0]) {
        result.video.counter = outputs.counters[0];
        result.video.size = outputs.sizes[0];
        result.video.completed = 1;
        result.video.damaged = outputs.damaged[0];
    }
    if (outputs.completed[1]) {
        result.audio.counter = 0;
        result.audio.size = outputs.sizes[1];
        result.audio.completed = 1;
        result.audio.damaged = false;
    }
    return outputs.completed[0] || outputs.completed[1];
}
