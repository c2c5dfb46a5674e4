/*
 * Prepares data for Core Audio calls and makes its results readable. An engine audio format
 * becomes a linear PCM stream description, whose frame size, channel count and interleaving flag
 * then decide how many buffers a buffer list gets and how large they are. A list allocated here is
 * released, together with its sample memory, by the matching free function. Status codes and
 * CFString texts become std::string values.
 */
#include "engine/devices/CoreAudioUtilities.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The platform's layout: the count, padding, then 16 bytes per buffer.
size_t ListBytes(uint32_t buffers)
{
    // Zero buffers still get room for the one entry the structure declares: 0 or 1 gives 24 bytes,
    // 2 gives 40.
    return 8 + 16 * static_cast<size_t>(buffers == 0 ? 1 : buffers);
}

// The entries past the structure's one declared entry live in the same block.
AudioBuffer* Buffers(AudioBufferList* list)
{
    return reinterpret_cast<AudioBuffer*>(reinterpret_cast<char*>(list) + offsetof(AudioBufferList, mBuffers));
}

} // namespace

AudioBufferList* AllocateAudioBufferList(uint32_t frames, bool allocateMemory,
                                         const AudioStreamBasicDescription& description)
{
    static_assert(sizeof(AudioBuffer) == 16 && offsetof(AudioBufferList, mBuffers) == 8);
    const uint32_t channels = description.mChannelsPerFrame;
    // An interleaved frame already spans every channel: a size of channels
    // times that would announce more bytes than a render fills, and a reader
    // would read past them. A size past 32 bits is refused, not wrapped.
    const uint64_t bytes = static_cast<uint64_t>(frames) * description.mBytesPerFrame;
    if (bytes > UINT32_MAX)
        return nullptr;
    // The zeroed block matters: buffer pointers not yet set are null, which lets the free function
    // run on a partly built list.
    auto* list = static_cast<AudioBufferList*>(std::calloc(1, ListBytes(channels)));
    if (list == nullptr)
        return nullptr;
    const bool nonInterleaved = (description.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    // For 512 frames of stereo float, interleaved gives one buffer of 512 * 8 = 4096 bytes,
    // non-interleaved two buffers of 512 * 4 = 2048 bytes each.
    list->mNumberBuffers = nonInterleaved ? channels : 1;
    for (uint32_t i = 0; i < list->mNumberBuffers; ++i) {
        AudioBuffer& buffer = Buffers(list)[i];
        buffer.mNumberChannels = nonInterleaved ? 1 : channels;
        buffer.mDataByteSize = static_cast<uint32_t>(bytes);
        // Without memory the byte size is still announced, but mData stays null.
        if (!allocateMemory)
            continue;
        // A calloc of zero bytes may return null, which would read as a failure here, so an empty
        // buffer still gets one byte.
        buffer.mData = std::calloc(1, bytes == 0 ? 1 : static_cast<size_t>(bytes));
        if (buffer.mData == nullptr) {
            FreeAudioBufferList(list);
            return nullptr;
        }
    }
    return list;
}

// Frees every mData with std::free, so each must be null or come from the malloc family; a pointer
// to other memory has to be cleared first. The caller's pointer ends up null, so a second call
// through it does nothing.
void FreeAudioBufferList(AudioBufferList*& list)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < list->mNumberBuffers; ++i)
        std::free(Buffers(list)[i].mData);
    std::free(list);
    list = nullptr;
}

void StreamDescriptionForAudioFormat(AudioStreamBasicDescription& description, const KTAVAudioFormat& format)
{
    const KTAVAudioSampleType type = format.GetSampleType();
    const uint32_t channels = format.GetChannelCount();
    const bool planar = format.IsPlanar();
    description.mSampleRate = static_cast<double>(format.GetSampleRate());
    description.mFormatID = kAudioFormatLinearPCM;
    description.mFormatFlags = (type == KTAVAudioSampleTypeFloat ? kAudioFormatFlagIsFloat
                                                                 : kAudioFormatFlagIsSignedInteger) |
                               kAudioFormatFlagIsPacked | (planar ? kAudioFormatFlagIsNonInterleaved : 0);
    uint32_t bytesPerFrame = 0;
    uint32_t bits = 0;
    if (type == KTAVAudioSampleTypeFloat) {
        // A planar frame size covers one channel only, since each channel has its own buffer:
        // stereo float is 4 bytes planar and 2 * 32 / 8 = 8 interleaved.
        bytesPerFrame = planar ? 4 : channels * 32 / 8;
        bits = 32;
    } else if (type == KTAVAudioSampleTypeInt16) {
        bytesPerFrame = planar ? 2 : channels * 16 / 8;
        bits = 16;
    } else {
        // Other sample types are reported and leave the frame size and bit count at 0.
        KTAVAssertionFailed();
        KTAVAssertionFailed();
    }
    // In linear PCM a packet is a single frame, so both sizes are equal.
    description.mBytesPerPacket = bytesPerFrame;
    description.mFramesPerPacket = 1;
    description.mBytesPerFrame = bytesPerFrame;
    description.mChannelsPerFrame = channels;
    description.mBitsPerChannel = bits;
    description.mReserved = 0;
}

std::string NameForAudioStatus(int32_t status)
{
    struct Entry {
        int32_t status;
        const char* text;
    };
    static const Entry kNames[] = {
        {0x666D743F, "invalid format"},
        {-50, "invalid parameter"},
        {-2005, "bad component"},
        {static_cast<int32_t>(0x80008001u), "bad component instance"},
        {static_cast<int32_t>(0x80008002u), "bad component selector"},
        {-10879, "invalid property"},
        {-10878, "invalid parameter"},
        {-10877, "invalid element"},
        {-10876, "no connection"},
        {-10875, "failed initialization"},
        {-10874, "to many frames to process"},
        {-10871, "invalid file"},
        {-10868, "format not supported"},
        {-10867, "uninitialized"},
        {-10866, "invalid scope"},
        {-10865, "property not writeable"},
        {-10864, "invalid audio unit"},
        {-10863, "can not do in current context"},
        {-10862, "output node error"},
        {-10861, "invalid connection"},
        {-10860, "node not found"},
        {-10851, "invalid property value"},
        {-10850, "property not in use"},
        {-10849, "initialized"},
        {-10848, "invalid offline render"},
        {-10847, "unauthorized"},
    };
    // Only exact matches are named; a code not in the table, 0 included, gives "unknown".
    for (const Entry& entry : kNames)
        if (entry.status == status)
            return entry.text;
    return "unknown";
}

std::string StringForCFString(CFStringRef text)
{
    if (text == nullptr)
        return std::string();
    // The direct pointer can be null for a valid string, depending on how it is stored, so null
    // means the text must be copied out, not that it failed.
    if (const char* direct = CFStringGetCStringPtr(text, kCFStringEncodingUTF8))
        return std::string(direct);
    // A UTF-16 unit takes at most 3 bytes of UTF-8 (a pair 4 for 2 units).
    std::vector<char> buffer(static_cast<size_t>(CFStringGetLength(text)) * 3 + 1, '\0');
    // A failed conversion gives the same empty result as a null text.
    if (!CFStringGetCString(text, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    return std::string(buffer.data());
}
