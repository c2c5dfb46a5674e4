/*
 * Turns raw Annex B video and ADTS audio into an MP4 file whose layout is reported back to the
 * test. Assemble cuts the inputs into samples, writes them into the 'mdat' in time order while two
 * track objects gather offsets, sizes and sync samples, then goes back to settle the 'mdat'
 * header, and last appends the 'moov' and has its tables filled. AccessUnits and AdtsFrames cut
 * the same inputs by the same rules, so their output can be compared with the samples of the file.
 */
#include "tests/support/containers/CTestMP4Assembler.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/CMdatAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/core/KTAVFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One access unit or AAC frame in the form it takes in the 'mdat'; key is read for video alone.
struct Sample {
    Bytes bytes;
    bool key = false;
};

Bytes ReadFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        throw std::runtime_error("cannot read " + path);
    }
    Bytes bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return bytes;
}

// The NAL units of an Annex B stream, without start codes.
std::vector<Bytes> SplitAnnexB(const Bytes& data) {
    std::vector<Bytes> units;
    size_t i = 0;
    // npos means no start code seen yet, so bytes ahead of the first one are dropped.
    size_t start = std::string::npos;
    while (i + 3 <= data.size()) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != std::string::npos) {
                // Zeros before a start code belong to no NAL unit, among them the extra one of a
                // four-byte code: 00 00 01 65 88 00 00 00 01 yields 65 88.
                size_t end = i;
                while (end > start && data[end - 1] == 0) --end;
                units.emplace_back(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(end));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < data.size()) {
        units.emplace_back(data.begin() + static_cast<long>(start), data.end());
    }
    return units;
}

// Access units of an HEVC stream: a new one at a parameter set, an AUD or a
// prefix SEI once the current one holds a picture, or at a picture's first
// slice segment.
std::vector<std::vector<Bytes>> HevcAccessUnits(const Bytes& stream) {
    std::vector<std::vector<Bytes>> units;
    bool hasPicture = false;
    for (const Bytes& nal : SplitAnnexB(stream)) {
        if (nal.size() < 2) continue;
        int type = (nal[0] >> 1) & 0x3F;
        bool vcl = type < 32;
        // The top bit after the two-byte header is first_slice_segment_in_pic_flag.
        bool firstSlice = vcl && nal.size() > 2 && (nal[2] & 0x80);
        // Types 32 to 35 are VPS, SPS, PPS and AUD, 39 is the prefix SEI. Without the hasPicture
        // test a run of VPS, SPS and PPS would fall apart into three units instead of leading the
        // picture after it. Suffix SEI and further slices stay with the current picture.
        bool starts = units.empty() || (hasPicture && ((type >= 32 && type <= 35) || type == 39 || firstSlice));
        if (starts) {
            units.emplace_back();
            hasPicture = false;
        }
        units.back().push_back(nal);
        hasPicture = hasPicture || vcl;
    }
    return units;
}

void Check(const KTAVResult& result, const char* what) {
    if (!result.Succeeded()) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result.GetCode()) + " " + result.GetMessage());
    }
}

// Access units of an H.264 stream: a new one at an AUD, an SPS, or a slice
// whose first_mb_in_slice is 0 once the current one holds a slice.
std::vector<std::vector<Bytes>> H264AccessUnits(const Bytes& stream) {
    std::vector<std::vector<Bytes>> units;
    bool hasSlice = false;
    for (const Bytes& nal : SplitAnnexB(stream)) {
        if (nal.empty()) continue;
        int type = nal[0] & 0x1F;
        bool slice = type == 1 || type == 5;
        // Types 9, 7, 8 and 6 are AUD, SPS, PPS and SEI. first_mb_in_slice is Exp-Golomb coded,
        // where 0 is the single bit 1, so a set top bit after the NAL header marks a picture's
        // first slice.
        bool starts = units.empty() || (hasSlice && (type == 9 || type == 7 || type == 8 || type == 6 ||
                                                     (slice && nal.size() > 1 && (nal[1] & 0x80))));
        if (starts) {
            units.emplace_back();
            hasSlice = false;
        }
        units.back().push_back(nal);
        hasSlice = hasSlice || slice;
    }
    return units;
}

Bytes LengthPrefixed(const std::vector<Bytes>& nals) {
    Bytes out;
    for (const Bytes& nal : nals) {
        // Each length is four bytes, big-endian: a 300-byte NAL unit gets 00 00 01 2C.
        uint32_t n = static_cast<uint32_t>(nal.size());
        out.push_back(static_cast<uint8_t>(n >> 24));
        out.push_back(static_cast<uint8_t>(n >> 16));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

void Write(KTAVFile& file, const Bytes& bytes) { Check(file.Write(bytes.data(), bytes.size(), nullptr), "write"); }

void WriteAtom(KTAVFile& file, CQtAtom& atom) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    Check(atom.Serialize(&bytes, &size), "serialise");
    Check(file.Write(bytes, size, nullptr), "write");
    atom.FreeBuffer(bytes);
}

}  // namespace

std::vector<std::vector<Bytes>> CTestMP4Assembler::AccessUnits(const std::string& path, bool hevc,
                                                                 double* frameDuration90k) {
    Bytes stream = ReadFile(path);
    if (frameDuration90k) {
        if (hevc) {
            HEVCStreamInfo info;
            // The parser gets at most the first 1 MiB; the cutting into units takes the whole
            // stream.
            info.ParseAnnexB(stream.data(), static_cast<int32_t>(std::min<size_t>(stream.size(), 1 << 20)));
            *frameDuration90k = info.GetFrameDuration90kHz();
        } else {
            H264StreamInfo info;
            H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
            *frameDuration90k = info.frameDuration;
        }
    }
    return hevc ? HevcAccessUnits(stream) : H264AccessUnits(stream);
}

std::vector<Bytes> CTestMP4Assembler::AdtsFrames(const std::string& path) {
    Bytes stream = ReadFile(path);
    std::vector<Bytes> frames;
    size_t at = 0;
    while (at + 7 <= stream.size()) {
        AdtsHeader h;
        // A bad header or a frame running past the end stops the loop, and the frames before it
        // are kept.
        if (!ParseAdtsHeader(h, stream.data() + at, static_cast<uint32_t>(stream.size() - at)).Succeeded() ||
            h.fFrameLength < h.fHeaderLength || at + h.fFrameLength > stream.size()) {
            break;
        }
        frames.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + h.fFrameLength));
        at += h.fFrameLength;
    }
    return frames;
}

CTestMP4Assembler::Written CTestMP4Assembler::Assemble(const std::string& path, const Options& o) {
    using namespace KTAV_MP4;
    Written w;
    std::vector<Sample> video;
    std::vector<Sample> audio;
    H264StreamInfo h264;
    HEVCStreamInfo hevc;
    AdtsHeader adts;
    double frameDuration90k = 0;

    if (!o.video.empty()) {
        Bytes stream = ReadFile(o.video);
        if (o.hevc) {
            for (const auto& nals : HevcAccessUnits(stream)) {
                Sample s;
                for (const Bytes& nal : nals) {
                    int type = (nal[0] >> 1) & 0x3F;
                    // 16 to 23 is HEVC's range for random access pictures, so CRA and BLA count as
                    // sync samples as IDR does.
                    s.key = s.key || (type >= 16 && type <= 23);
                }
                s.bytes = LengthPrefixed(nals);
                video.push_back(std::move(s));
            }
            hevc.ParseAnnexB(stream.data(), static_cast<int32_t>(std::min<size_t>(stream.size(), 1 << 20)));
            frameDuration90k = hevc.GetFrameDuration90kHz();
        } else {
            for (const auto& nals : H264AccessUnits(stream)) {
                Sample s;
                for (const Bytes& nal : nals) {
                    s.key = s.key || (nal[0] & 0x1F) == 5;
                }
                s.bytes = LengthPrefixed(nals);
                video.push_back(std::move(s));
            }
            H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), h264);
            frameDuration90k = h264.frameDuration;
        }
        // Picture times are multiples of this duration; at 0 all pictures would fall on time 0.
        if (frameDuration90k <= 0) {
            throw std::runtime_error("no frame duration in " + o.video);
        }
    }
    if (!o.audio.empty()) {
        Bytes stream = ReadFile(o.audio);
        size_t at = 0;
        while (at + 7 <= stream.size()) {
            AdtsHeader h;
            // Without the length test a frame shorter than its header would give a reversed range
            // in the copy below.
            if (!ParseAdtsHeader(h, stream.data() + at, static_cast<uint32_t>(stream.size() - at)).Succeeded() ||
                h.fFrameLength < h.fHeaderLength || at + h.fFrameLength > stream.size()) {
                break;
            }
            // The first header speaks for the whole track: sample rate and description come from
            // it.
            if (audio.empty()) adts = h;
            // MP4 stores bare AAC frames, so the ADTS header is cut off.
            audio.push_back(Sample{Bytes(stream.begin() + static_cast<long>(at + h.fHeaderLength),
                                         stream.begin() + static_cast<long>(at + h.fFrameLength)),
                                   true});
            at += h.fFrameLength;
        }
    }
    std::vector<Sample> v;
    std::vector<Sample> a;
    // Times later come from the index in the repeated list, so a second pass continues where the
    // first ended.
    for (int r = 0; r < o.repeat; ++r) {
        v.insert(v.end(), video.begin(), video.end());
        a.insert(a.end(), audio.begin(), audio.end());
    }
    const uint32_t mediaScale = 60000;
    const int32_t sampleRate = AacSampleRateFromIndex(adts.fSamplingFrequencyIndex);
    const double frameSeconds = frameDuration90k / 90000.0;
    const double aacSeconds = sampleRate > 0 ? 1024.0 / sampleRate : 0;
    w.frameDuration = static_cast<int64_t>(frameSeconds * 1e6);
    w.videoFrames = v.size();
    w.audioFrames = a.size();
    w.videoDuration = static_cast<double>(v.size()) * frameSeconds;
    w.audioDuration = static_cast<double>(a.size()) * aacSeconds;

    MP4TrackMux vt;
    MP4TrackMux at;
    vt.SetTrackKind(1);
    at.SetTrackKind(2);
    MP4TrackDescription vd;
    MP4TrackDescription ad;
    const double duration = std::max(w.videoDuration, w.audioDuration);
    if (!v.empty()) {
        vd = o.hevc ? MP4TrackDescription(0, mediaScale, mediaScale, nullptr, &hevc, duration, nullptr)
                    : MP4TrackDescription(0, mediaScale, mediaScale, &h264, nullptr, duration, nullptr);
        Check(vt.SetDescription(vd), "video description");
    }
    if (!a.empty()) {
        ad = MP4TrackDescription(0, mediaScale, static_cast<uint32_t>(sampleRate), nullptr, nullptr, duration, &adts);
        Check(at.SetDescription(ad), "audio description");
    }

    std::remove(path.c_str());
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    Check(file->Create(true), "create");
    CFtypAtom ftyp("M4V ", 1);
    WriteAtom(*file, ftyp);
    CQtAtom wide("wide");
    WriteAtom(*file, wide);
    int64_t mdatPosition = 0;
    file->GetPosition(&mdatPosition);
    // Samples start right behind the placeholder, so its header form must be settled before the
    // first one is written. A hole of 4 GiB or more is known by now and asks for the 64-bit form.
    const bool large = o.holeBytes >= (uint64_t{1} << 32);
    CMdatAtom placeholder(large ? (uint64_t{1} << 32) : 0);
    WriteAtom(*file, placeholder);
    int64_t position = 0;
    file->GetPosition(&position);
    const int64_t payloadStart = position;

    size_t iv = 0;
    size_t ia = 0;
    bool holeDone = o.holeBytes == 0;
    while (iv < v.size() || ia < a.size()) {
        // The hole comes before the sample at half the count (index 2 of 4) of the video, or of
        // the audio when there is no video. Both chunks end first because samples of one chunk
        // must lie back to back in the file.
        if (!holeDone && (v.empty() ? ia >= a.size() / 2 : iv >= v.size() / 2)) {
            vt.CloseChunk();
            at.CloseChunk();
            position += static_cast<int64_t>(o.holeBytes);
            Check(file->Seek(position, 0), "seek past the hole");
            holeDone = true;
        }
        // Times come from the index rather than a running sum, so rounding does not build up. The
        // earlier sample goes first and video wins a tie: at 30 fps and 48 kHz the order starts V
        // A A V A A V.
        const double tv = static_cast<double>(iv) * frameSeconds;
        const double ta = static_cast<double>(ia) * aacSeconds;
        const bool takeVideo = iv < v.size() && (ia >= a.size() || tv <= ta);
        MP4TrackMux& track = takeVideo ? vt : at;
        const Sample& s = takeVideo ? v[iv] : a[ia];
        if (takeVideo) {
            // A sample of one track ends the other's chunk. With audio alone nothing would end it,
            // so the chunk is closed before each frame.
            at.CloseChunk();
        } else if (!v.empty()) {
            vt.CloseChunk();
        } else {
            at.CloseChunk();
        }
        {
            CNoxThreadMutexLocker lock(track.fMutex);
            track.fTables.fSampleSizes.push_back(static_cast<uint32_t>(s.bytes.size()));
        }
        track.AddSample(static_cast<uint64_t>(position), 1,
                        KTAVTimestamp(static_cast<int64_t>((takeVideo ? tv : ta) * 1e6)));
        if (takeVideo) {
            w.videoOffsets.push_back(static_cast<uint64_t>(position));
            w.videoSizes.push_back(static_cast<uint32_t>(s.bytes.size()));
            if (s.key) {
                vt.AddSyncSample();
                w.syncSamples.push_back(static_cast<uint32_t>(iv + 1));
            }
            ++iv;
        } else {
            ++ia;
        }
        Write(*file, s.bytes);
        position += static_cast<int64_t>(s.bytes.size());
    }
    vt.CloseChunk();
    at.CloseChunk();
    // The media time scale is 60000: 3003 ticks of 90 kHz become 2002.
    vt.SetSampleDelta(static_cast<int32_t>(std::lround(mediaScale * frameDuration90k / 90000.0)));
    if (sampleRate > 0) {
        // Goes through whole 90 kHz ticks: at 44100 Hz 1024 samples are 2090 ticks, and back to
        // 1024.
        at.SetSampleDelta(static_cast<int32_t>(
            std::lround(sampleRate * std::lround(1024.0 * 90000 / sampleRate) / 90000.0)));
    }

    // The 'mdat' header covers the media before the 'moov' is looked for.
    CMdatAtom mdat(static_cast<uint64_t>(position - payloadStart));
    if (large || mdat.IsLarge()) {
        uint8_t header[16];
        // A 32-bit size of 1 tells readers that the real size follows the type in 64 bits; it
        // counts from the atom's start, header included.
        CQtAtom::WriteUInt32(header, 1);
        CQtAtom::WriteUInt32(header + 4, CQtAtom::MakeType("mdat", false));
        CQtAtom::WriteUInt64(header + 8, static_cast<uint64_t>(position - mdatPosition));
        Check(file->Seek(mdatPosition, 0), "seek");
        Check(file->Write(header, 16, nullptr), "write");
    } else {
        Check(file->Seek(mdatPosition, 0), "seek");
        WriteAtom(*file, mdat);
    }
    // Back to the end of the media, or the 'moov' would overwrite samples.
    Check(file->Seek(position, 0), "seek");
    CQtAtom moov("moov");
    Check(MP4Helper::BuildMoovAtom(moov, vd, ad, position), "BuildMoovAtom");
    w.moovPosition = position;
    WriteAtom(*file, moov);
    // The tables are filled in the file itself, so the 'moov' must be written before this.
    Check(MP4HelperTrimming::TrimAtomSizes(file, vt, at, position - payloadStart), "TrimAtomSizes");
    file->Close();
    return w;
}
