/*
 * Formats, sample memory and units for the audio tests. PCMFormat describes a layout, and
 * TestBufferList allocates to match it and converts single samples to and from float, so tests
 * compare floats whatever the layout. TestSignalSource writes through the same conversion when a
 * unit pulls from it, and keeps its place in the signal from one request to the next.
 */
#pragma once

// Buffer lists for the AudioToolbox tests, laid out by hand for the formats
// the tests use, and a render callback that plays a signal into them.

#include "platform/audiotoolbox/AudioUnit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

inline AudioStreamBasicDescription PCMFormat(double rate, uint32_t channels, bool isFloat, bool planar,
                                             uint32_t bits = 32)
{
    const AudioFormatFlags flags = (isFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger) |
                                   kAudioFormatFlagIsPacked | (planar ? kAudioFormatFlagIsNonInterleaved : 0);
    // Bytes of one frame in one buffer. Stereo float takes 8 interleaved but 4 planar, where each
    // channel has a buffer of its own; interleaved 16-bit stereo takes 4.
    const uint32_t bytes = bits / 8 * (planar ? 1 : channels);
    // Linear PCM has one frame per packet, so the packet and the frame have the same size.
    return AudioStreamBasicDescription{rate, kAudioFormatLinearPCM, flags, bytes, 1, bytes, channels, bits, 0};
}

// A buffer list with its memory, one buffer per channel when planar.
class TestBufferList {
public:
    TestBufferList(const AudioStreamBasicDescription& format, uint32_t frames) : mFormat(format)
    {
        const bool planar = (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
        const uint32_t buffers = planar ? format.mChannelsPerFrame : 1;
        // AudioBufferList declares a single buffer and the others follow it in memory, so the list
        // is laid out in raw bytes. Its size already includes one buffer, which leaves room for
        // one more than needed.
        mHeader.assign(sizeof(AudioBufferList) + sizeof(AudioBuffer) * buffers, 0);
        // All the sample memory is allocated before the loop below takes pointers into it, and it
        // is not resized afterwards.
        mData.assign(buffers, std::vector<uint8_t>(static_cast<size_t>(frames) * format.mBytesPerFrame, 0));
        List()->mNumberBuffers = buffers;
        for (uint32_t i = 0; i < buffers; ++i)
            List()->mBuffers[i] = AudioBuffer{planar ? 1 : format.mChannelsPerFrame,
                                              static_cast<uint32_t>(mData[i].size()), mData[i].data()};
    }
    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(mHeader.data()); }

    // The format must be the one the list was laid out for, as the list itself does not tell
    // floats from integers.
    static float Read(const AudioBufferList& list, const AudioStreamBasicDescription& format, uint32_t frame,
                      uint32_t channel)
    {
        const bool planar = (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
        const uint8_t* base = static_cast<const uint8_t*>(list.mBuffers[planar ? channel : 0].mData);
        // Frame 3 of channel 1 in stereo is sample 7 when interleaved (3 * 2 + 1), and sample 3 of
        // the second buffer when planar.
        const size_t index = planar ? frame : static_cast<size_t>(frame) * format.mChannelsPerFrame + channel;
        if (format.mFormatFlags & kAudioFormatFlagIsFloat) {
            float value;
            // Copied byte by byte, as the raw memory is not an array of floats.
            std::memcpy(&value, base + index * 4, 4);
            return value;
        }
        // Whatever is not float is taken as 16-bit, so an integer format has to be made with bits
        // = 16.
        int16_t value;
        std::memcpy(&value, base + index * 2, 2);
        // Maps -32768 to exactly -1.0; the largest value, 32767, stays just below 1.0.
        return value / 32768.0f;
    }
    static void Write(AudioBufferList& list, const AudioStreamBasicDescription& format, uint32_t frame,
                      uint32_t channel, float value)
    {
        const bool planar = (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
        uint8_t* base = static_cast<uint8_t*>(list.mBuffers[planar ? channel : 0].mData);
        const size_t index = planar ? frame : static_cast<size_t>(frame) * format.mChannelsPerFrame + channel;
        if (format.mFormatFlags & kAudioFormatFlagIsFloat) {
            std::memcpy(base + index * 4, &value, 4);
            return;
        }
        // Scaled by 32767 so that 1.0 still fits; the value must lie within -1 to 1. Read divides
        // by 32768, so 1.0 comes back as about 0.99997 and integer formats need a tolerance.
        const auto sample = static_cast<int16_t>(std::lround(value * 32767.0f));
        std::memcpy(base + index * 2, &sample, 2);
    }

private:
    AudioStreamBasicDescription mFormat;
    std::vector<uint8_t> mHeader;
    std::vector<std::vector<uint8_t>> mData;
};

// Plays signal(frame, channel) in format through a render callback.
struct TestSignalSource {
    AudioStreamBasicDescription format;
    std::function<float(uint64_t frame, uint32_t channel)> signal;
    // Anything but 0 makes Render fail with this code, leaving the buffers and the position as
    // they were.
    OSStatus status = 0;
    uint64_t nextFrame = 0;
    std::vector<uint32_t> requests;

    // Hands out the address of this object, which must therefore stay in place for as long as a
    // unit may call it.
    AURenderCallbackStruct Callback() { return AURenderCallbackStruct{&TestSignalSource::Render, this}; }

    static OSStatus Render(void* reference, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                           UInt32 frames, AudioBufferList* data)
    {
        auto* source = static_cast<TestSignalSource*>(reference);
        // Noted before the status is looked at, so failed requests are listed too.
        source->requests.push_back(frames);
        if (source->status != 0)
            return source->status;
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < source->format.mChannelsPerFrame; ++c)
                TestBufferList::Write(*data, source->format, f, c, source->signal(source->nextFrame + f, c));
        // The signal goes on without a gap: after a request for 512 frames the next one starts at
        // frame 512.
        source->nextFrame += frames;
        return 0;
    }
};

// Answers null when no component matches the description. The caller owns the unit and has to
// dispose of it.
inline AudioUnit MakeUnit(OSType type, OSType subType)
{
    const AudioComponentDescription description{type, subType, kAudioUnitManufacturer_Apple, 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &description);
    AudioUnit unit = nullptr;
    if (component)
        AudioComponentInstanceNew(component, &unit);
    return unit;
}
