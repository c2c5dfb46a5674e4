/*
 * Cuts fixture files into video access units and ADTS frames, wraps each in a pooled buffer and
 * feeds them to a KTAVMultiplexerMP4 in time order, keeping a tally to compare with the finished
 * file. WriteRecording drives the rest: it gets a Stream per track, repeats the units, then merges
 * the two tracks by decoding time. The start offset is read right after the multiplexer opens and
 * the payload size just before it closes; the file is closed last.
 */
#include "tests/support/containers/CTestMP4Writer.h"

#include <cstdio>
#include <memory>

#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "tests/support/containers/CTestMP4Assembler.h"

namespace {

// Prefixes each NAL unit with a four-byte start code, so units of 5 and 20 bytes give 33 bytes.
CTestMP4Writer::Bytes WithStartCodes(const std::vector<CTestMP4Writer::Bytes>& nals) {
    CTestMP4Writer::Bytes out;
    for (const auto& nal : nals) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

}  // namespace

CTestMP4Writer::Stream CTestMP4Writer::VideoUnits(const std::string& path, bool hevc) {
    Stream s;
    double frameDuration90k = 0;
    for (const auto& nals : CTestMP4Assembler::AccessUnits(path, hevc, &frameDuration90k)) {
        s.units.push_back(WithStartCodes(nals));
    }
    // Converts 90 kHz ticks to microseconds, as 1000000 / 90000 is 100 / 9: 3600 ticks give 40000.
    // The cast drops a fraction of a tick before the multiplication.
    s.frameDuration = static_cast<int64_t>(frameDuration90k) * 100 / 9;
    return s;
}

CTestMP4Writer::Stream CTestMP4Writer::AudioFrames(const std::string& path) {
    Stream s;
    s.units = CTestMP4Assembler::AdtsFrames(path);
    if (!s.units.empty() && s.units[0].size() >= 3) {
        static const int32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                         22050, 16000, 12000, 11025, 8000,  7350};
        // The sampling rate index sits in bits 2 to 5 of the third ADTS header byte. A frame holds
        // 1024 samples, so index 3 (48000 Hz) gives 21333 microseconds; an index beyond the table
        // gives 0.
        const int index = (s.units[0][2] >> 2) & 0x0F;
        s.frameDuration = index < 13 ? 1024000000LL / kRates[index] : 0;
    }
    return s;
}

KTAVCompressedDataPtr CTestMP4Writer::MakeBuffer(const Bytes& bytes, int64_t timestamp, int32_t codecType) {
    KTAVManager* manager = KTAVManager::GetInstance();
    // The pool must exist before GetDataBuffer draws from it, and is shared through the manager by
    // later calls.
    if (!manager->GetMemoryPoolRAM()) manager->CreateMemoryPoolRAM();
    auto buffer = KTAVCompressedData::GetDataBuffer("test", static_cast<uint32_t>(bytes.size()), bytes.data());
    if (buffer) {
        buffer->SetTimestamp(KTAVTimestamp(timestamp));
        buffer->SetCodecConfig(codecType, nullptr, 0);
    }
    return buffer;
}

CTestMP4Writer::Written CTestMP4Writer::WriteRecording(const std::string& path, const Recording& r) {
    Written w;
    const Stream video = r.video.empty() ? Stream{} : VideoUnits(r.video, r.hevc);
    const Stream audio = r.audio.empty() ? Stream{} : AudioFrames(r.audio);
    std::vector<Bytes> v;
    std::vector<Bytes> a;
    for (int i = 0; i < r.repeat; ++i) {
        v.insert(v.end(), video.units.begin(), video.units.end());
        a.insert(a.end(), audio.units.begin(), audio.units.end());
    }
    // Cuts after the repeats, so the frames go from the end of the last pass only; dropping more
    // than there are leaves none instead of wrapping below zero.
    a.resize(a.size() > r.audioDropped ? a.size() - r.audioDropped : 0);
    w.frameDuration = video.frameDuration;
    std::remove(path.c_str());
    std::shared_ptr<KTAVFile> file = r.makeFile ? r.makeFile() : std::make_shared<KTAVFile>();
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    mux.SetTrackSelection(r.trackSelection);
    if (r.hevc) mux.SetVideoCodec(std::string("HEVC"));
    mux.SetMoovRoom(r.moovRoom);
    if (!mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded()) ++w.refused;
    w.mediaStart = mux.GetMediaStart();
    const int32_t videoType = r.hevc ? KTAVCompressedData::CodecTypeHEVC : KTAVCompressedData::CodecTypeH264;
    size_t iv = 0;
    size_t ia = 0;
    while (iv < v.size() || ia < a.size()) {
        const int64_t tv = static_cast<int64_t>(iv) * video.frameDuration;
        const int64_t ta = static_cast<int64_t>(ia) * audio.frameDuration;
        // Video goes first on a tie, and a track that has run out yields to the other. With 40000
        // and 21333 microsecond frames the order is V0, A0, A1, V1, A2, A3, V2.
        const bool takeVideo = iv < v.size() && (ia >= a.size() || tv <= ta);
        if (takeVideo) {
            const KTAVDuration projected(tv);
            int64_t stamp = tv;
            if (!r.videoTimes.empty()) {
                const size_t n = video.units.size();
                // videoTimes covers one pass of the fixture and needs an entry per access unit;
                // later passes are shifted by whole passes. With 50 units, unit 120 gets
                // videoTimes[20] plus 100 frame durations.
                stamp = r.videoTimes[iv % n] + static_cast<int64_t>(iv / n * n) * video.frameDuration;
            }
            if (mux.WriteVideoBuffer(MakeBuffer(v[iv], stamp, videoType), &projected).Succeeded()) {
                if (r.trackSelection != 3) w.videoTaken.push_back(v[iv].size());
            } else {
                ++w.refused;
            }
            // Added even when the write was refused, unlike videoTaken, so it lists what was
            // offered.
            w.videoUnits.push_back(v[iv]);
            ++iv;
        } else {
            const KTAVDuration projected(ta);
            if (mux.WriteAudioBuffer(MakeBuffer(a[ia], ta, KTAVCompressedData::CodecTypeNone), &projected).Succeeded()) {
                // Seven header bytes, nine with a CRC.
                if (r.trackSelection != 2) w.audioTaken.push_back(a[ia].size() - ((a[ia][1] & 1) ? 7 : 9));
            } else {
                ++w.refused;
            }
            ++ia;
        }
    }
    w.videoFrames = r.trackSelection == 3 ? 0 : v.size();
    w.audioFrames = r.trackSelection == 2 ? 0 : a.size();
    w.payload = mux.GetMdatPayload();
    mux.Close("");
    file->Close();
    return w;
}
