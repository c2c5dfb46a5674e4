/*
 * Gathers the samples of all blocks in memory, then writes a 44-byte header followed by the data.
 * The Put helpers emit integers low byte first, as WAV requires, whatever the host's byte order.
 */
#include "tests/support/KTAVWavFile.h"

#include "engine/buffers/KTAVBufferRAM.h"

#include <cstdint>
#include <fstream>

namespace {

void PutU16(std::ofstream& out, uint16_t value)
{
    // 0x1234 is written as 34 12.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

void PutU32(std::ofstream& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        const char byte = static_cast<char>((value >> (8 * i)) & 0xFF);
        out.write(&byte, 1);
    }
}

} // namespace

bool KTAVWriteFloatWavFile(const std::string& path, const std::vector<KTAVAudioBufferPtr>& blocks)
{
    if (blocks.empty() || !blocks.front())
        return false;
    const std::shared_ptr<KTAVAudioFormat> format = blocks.front()->GetAudioFormat();
    if (!format || format->GetSampleType() != KTAVAudioSampleTypeFloat)
        return false;
    // Filled before the file is opened, so a null, mismatched or unreadable block returns false
    // without touching an existing file.
    std::vector<char> data;
    for (const KTAVAudioBufferPtr& block : blocks) {
        std::shared_ptr<KTAVAudioFormat> blockFormat = block ? block->GetAudioFormat() : nullptr;
        if (!blockFormat || !blockFormat->IsEqual(format))
            return false;
        std::shared_ptr<KTAVBufferRAM> storage;
        if (!block->LockRead(&storage).Succeeded())
            return false;
        const auto* bytes = reinterpret_cast<const char*>(storage->GetData());
        // Copied between LockRead and UnlockRead, since the storage is read only while locked.
        data.insert(data.end(), bytes, bytes + storage->GetSize());
        block->UnlockRead();
    }
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const uint32_t channels = format->GetChannelCount();
    const uint32_t rate = format->GetSampleRate();
    const uint32_t dataSize = static_cast<uint32_t>(data.size());
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    PutU32(out, 36 + dataSize);
    out.write("WAVEfmt ", 8);
    PutU32(out, 16);
    PutU16(out, 3); // IEEE float
    PutU16(out, static_cast<uint16_t>(channels));
    PutU32(out, rate);
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 4 = 384000, in frames of 8 bytes.
    PutU32(out, rate * channels * 4);
    PutU16(out, static_cast<uint16_t>(channels * 4));
    PutU16(out, 32);
    out.write("data", 4);
    PutU32(out, dataSize);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // A failed write leaves the stream in a failed state, so this one test covers them all.
    return static_cast<bool>(out);
}
