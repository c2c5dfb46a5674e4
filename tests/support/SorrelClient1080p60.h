#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"

#include <string>

// Sets a reader client to a present 1920 x 1080 60p signal with 48 kHz audio
// and gives it RAM buffers named `owner`: 'YUY2' BT.709 pictures, stereo
// float audio.
inline void SetSorrelClient1080p60(KTAVSorrelRTReaderClient& client, const std::string& owner)
{
    KTAVUSBDeviceInterface::SignalInfo signal;
    signal.mPresent = true;
    signal.mWidth = 1920;
    signal.mHeight = 1080;
    signal.mFrameRate = 60.0;
    signal.mInterlacedMode = 0;
    client.SetFormat(signal, 48000);
    const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("YUY2"), 709, 60.0);
    client.mVideoBufferProvider = [format, owner] {
        return KTAVVideoBuffer::GetVideoBuffer_RAM(owner, format, 0, false);
    };
    const KTAVAudioFormat audioFormat(48000, 2, KTAVAudioSampleTypeFloat, 0);
    client.mAudioBufferProvider = [audioFormat, owner](int64_t bytes) {
        return KTAVAudioBuffer::GetAudioBuffer(owner, bytes, audioFormat, nullptr, 0);
    };
}
