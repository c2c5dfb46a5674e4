// Two halves, chosen by the first byte. Even: the rest is an MP4 file that
// the demultiplexer opens, positions at a few times and reads to the end of
// both tracks. Odd: the rest is cut into compressed buffers (H.264, HEVC or
// ADTS AAC by the second byte) that the MP4 writer walks and writes into a
// file it then finalises. Nothing may read or write outside its buffers.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "FuzzFiles.h"

namespace {

constexpr char kTarget[] = "mp4_demux_fuzzer";
constexpr int kMaxSamplesRead = 1000;

void Demultiplex(const uint8_t* data, size_t size) {
    const std::string path = FuzzFiles::Folder(kTarget) + "/input.mp4";
    FuzzFiles::WriteFile(path, data, size);
    auto demux = KTAVDemultiplexerMP4::Create();
    if (!demux->InitTimeshiftBufferInterface(path).Succeeded()) return;
    for (int64_t at : {int64_t{0}, int64_t{1000000}, demux->GetRecordedDuration().GetMicroseconds() / 2}) {
        KTAVTimestamp position(at);
        demux->SetPosition(position);
        KTAVMediaBufferPtr buffer;
        for (int i = 0; i < 4; ++i) demux->ReadVideo(buffer);
    }
    demux->GetVideoTrack().ResetPosition();
    demux->GetAudioTrack().ResetPosition();
    // A few hundred samples hold every kind a table can describe; a table of
    // a million would only make the run slow.
    KTAVMediaBufferPtr buffer;
    for (int guard = 0; guard < kMaxSamplesRead && demux->ReadVideo(buffer).GetCode() != KTAVResult::ErrNoData; ++guard) {
    }
    for (int guard = 0; guard < kMaxSamplesRead && demux->ReadAudio(buffer).GetCode() != KTAVResult::ErrNoData; ++guard) {
    }
    demux->DeinitTimeshiftBufferInterface();
}

void Multiplex(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const int kind = data[0] % 3;  // 0 H.264, 1 HEVC, 2 AAC
    data += 1;
    size -= 1;
    const std::string path = FuzzFiles::Folder(kTarget) + "/output.mp4";
    auto file = std::make_shared<KTAVFile>();
    std::remove(path.c_str());
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    mux.SetTrackSelection(kind == 2 ? 3 : 2);
    if (kind == 1) mux.SetVideoCodec(std::string("HEVC"));
    if (!mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded()) return;
    // Buffers end where the input holds a 0xA5 0x5A pair.
    size_t start = 0;
    int64_t time = 0;
    for (size_t i = 0; i <= size; ++i) {
        const bool end = i == size || (i + 1 < size && data[i] == 0xA5 && data[i + 1] == 0x5A);
        if (!end) continue;
        if (i > start) {
            auto buffer = KTAVCompressedData::GetDataBuffer("fuzz", static_cast<uint32_t>(i - start), data + start);
            if (buffer) {
                buffer->SetTimestamp(KTAVTimestamp(time));
                const KTAVDuration projected(time);
                if (kind == 2) {
                    mux.WriteAudioBuffer(buffer, &projected);
                } else {
                    buffer->SetCodecConfig(kind, nullptr, 0);
                    mux.WriteVideoBuffer(buffer, &projected);
                }
            }
            time += 20000;
        }
        start = i + 2;
    }
    mux.Close("");
    file->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pool = [] {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        return true;
    }();
    (void)pool;
    if (size < 1 || size > (1u << 20)) return 0;
    if (data[0] % 2 == 0) {
        Demultiplex(data + 1, size - 1);
    } else {
        Multiplex(data + 1, size - 1);
    }
    return 0;
}
