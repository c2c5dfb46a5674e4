#pragma once

#include "engine/usb/KX200_Parser.h"
#include "engine/usb/SorrelRTParseResult.h"

#include <cstddef>
#include <cstdint>

// The stream parser as the reader client uses it: one object per signal
// format, holding the destinations of the next call. The parse state itself
// stays in the chip context.
class SorrelRTDataParser {
public:
    SorrelRTDataParser(int32_t width, int32_t height, int32_t lineWidth);
    ~SorrelRTDataParser();

    SorrelRTDataParser(const SorrelRTDataParser&) = delete;
    SorrelRTDataParser& operator=(const SorrelRTDataParser&) = delete;

    // The frame size follows from the format; size is kept, not consulted.
    void SetVideoBuffer(uint8_t* buffer, int32_t size);
    // The size becomes the block size when the first call makes the handle.
    void SetAudioBuffer(int16_t* buffer, int32_t size);

    // Parses one piece; fills the part of result that completed and leaves
    // the other as it was. True when either completed.
    bool Parse(KX200_ChipContext* context, const uint8_t* data, size_t length, SorrelRTParseResult& result);
    // Makes the handle as the first Parse does.
    void CreateContext(KX200_ChipContext* context);

    bool IsInitialised() const { return mInitialised; }

private:
    bool mInitialised = false;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mLineWidth;
    uint8_t* mVideoBuffer = nullptr;
    int32_t mVideoBufferSize = 0;
    int16_t* mAudioBuffer = nullptr;
    int32_t mAudioBufferSize = 0;
    KX200_ParserHandle* mHandle = nullptr;
};
