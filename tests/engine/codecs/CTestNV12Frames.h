#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// NV12 pictures of ffmpeg's testsrc2 pattern, read one at a time from an
// ffmpeg process, as RAM video buffers stamped at the frame rate. A stride
// above the width pads every row of both planes (the padding filled with a
// marker value that must never reach a picture).
class CTestNV12Frames {
public:
    CTestNV12Frames(int32_t width, int32_t height, int32_t rate, int32_t count)
        : mWidth(width), mHeight(height), mRate(rate), mFrameBytes(static_cast<size_t>(width) * height * 3 / 2)
    {
        const std::string command = "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                                    std::to_string(height) + ":rate=" + std::to_string(rate) + " -frames:v " +
                                    std::to_string(count) + " -pix_fmt nv12 -f rawvideo -";
        mPipe = popen(command.c_str(), "r");
        if (mPipe == nullptr)
            throw std::runtime_error("cannot run: " + command);
        mBytes.resize(mFrameBytes);
    }
    ~CTestNV12Frames()
    {
        if (mPipe != nullptr)
            pclose(mPipe);
    }
    CTestNV12Frames(const CTestNV12Frames&) = delete;
    CTestNV12Frames& operator=(const CTestNV12Frames&) = delete;

    // The next picture; null after the last one.
    std::shared_ptr<KTAVVideoBuffer> Next(int32_t stride = 0)
    {
        if (std::fread(mBytes.data(), 1, mFrameBytes, mPipe) != mFrameBytes)
            return nullptr;
        if (stride < mWidth)
            stride = mWidth;
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(mWidth, mHeight), KTAVMakeFourCC("NV12"), 0, mRate);
        format.mStride = stride;
        const int32_t rows = mHeight + mHeight / 2;
        auto frame = KTAVVideoBuffer::GetVideoBuffer_RAM("testsrc2", format,
                                                         static_cast<uint32_t>(stride) * static_cast<uint32_t>(rows),
                                                         false);
        if (!frame)
            throw std::runtime_error("no RAM for a test picture");
        {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVResult result = KTAVResult::Ok;
            KTAVMediaBufferWriteLock lock(frame, &ram, &result);
            if (!result.Succeeded())
                throw std::runtime_error("cannot write a test picture");
            std::memset(ram->GetData(), 0xA5, static_cast<size_t>(ram->GetSize()));
            for (int32_t row = 0; row < rows; ++row)
                std::memcpy(ram->GetData() + static_cast<int64_t>(row) * stride, mBytes.data() + row * mWidth,
                            static_cast<size_t>(mWidth));
        }
        frame->SetTimestamp(KTAVTimestamp(mIndex * 1000000 / mRate));
        frame->SetDuration(KTAVDuration(1000000 / mRate));
        ++mIndex;
        return frame;
    }

private:
    const int32_t mWidth;
    const int32_t mHeight;
    const int32_t mRate;
    const size_t mFrameBytes;
    FILE* mPipe = nullptr;
    std::vector<uint8_t> mBytes;
    int64_t mIndex = 0;
};
