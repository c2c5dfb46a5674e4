// Feeds arbitrary bytes to every HEVC entry point that takes outside data:
// Annex B streams, hvcC records (also those found inside an MP4 file), and
// each NAL-unit parser on its own; dumps whatever parsed into a sink that
// drops it. Results must be result codes, records written from what parsed
// must load back to the same record, and no writer may pass its capacity.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCDump.h"
#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "engine/codecs/bitstream/HEVCParameterSetParser.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

void Drop(void*, const char*, size_t) {}

bool IsResult(int r) {
    return r == 0 || r == -10 || r == -11 || r == -12 || r == -13 || r == -100 || r == -101;
}

void Check(bool ok) {
    if (!ok)
        abort();
}

// A record written from what parsed loads back and writes the same arrays
// (the header follows the set parsed last, which may differ when several are
// stored); WriteHvcC stays inside its capacity.
void WriteBack(const HEVCStreamInfo& info) {
    std::vector<uint8_t> record;
    if (info.BuildHvcC(record) != 0)
        return;
    HEVCStreamInfo back;
    Check(back.LoadHvcC(record.data(), static_cast<int32_t>(record.size())) == 0);
    std::vector<uint8_t> again;
    Check(back.BuildHvcC(again) == 0 && again.size() == record.size() &&
          std::memcmp(again.data() + 22, record.data() + 22, record.size() - 22) == 0);
    std::vector<uint8_t> room(record.size() + 16, 0xA5);
    Check(info.WriteHvcC(room.data(), static_cast<int32_t>(record.size()) - 1) == 0);
    Check(info.WriteHvcC(room.data(), static_cast<int32_t>(record.size())) == static_cast<int>(record.size()));
    for (size_t i = record.size(); i < room.size(); ++i)
        Check(room[i] == 0xA5);
}

void LoadRecord(const uint8_t* data, int32_t n) {
    HEVCStreamInfo loaded;
    const int load = loaded.LoadHvcC(data, n);
    Check(load == 0 || load == kHEVCErrHvcCTooShort || load == kHEVCErrHvcCUnreadable);
    if (load == 0) {
        std::vector<uint8_t> annexB;
        loaded.HvcCToAnnexB(annexB);
        WriteBack(loaded);
    }
    HEVCDecoderConfigurationRecord record;
    const int parsed = HEVCParseHvcCRecord(&record, data, n, nullptr);
    Check(IsResult(parsed));
    if (parsed == 0)
        HEVCDumpHvcCRecord(&record, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    HEVCSetDumpSink(&Drop, nullptr);
    const auto n = static_cast<int32_t>(size);

    HEVCStreamInfo info;
    Check(IsResult(info.ParseAnnexB(data, n)));
    info.Dump(0);
    info.PrintSummary(0);
    (void)info.GetDescription();
    std::vector<uint8_t> annexB;
    info.ParameterSetsToAnnexB(annexB);
    WriteBack(info);
    HEVCStreamInfo copy = info;
    Check(copy.IsMetadataComplete() == info.IsMetadataComplete());

    LoadRecord(data, n);
    // An MP4 file's record, after its box type.
    for (size_t i = 0; i + 4 < size; ++i) {
        if (std::memcmp(data + i, "hvcC", 4) == 0) {
            LoadRecord(data + i + 4, static_cast<int32_t>(size - i - 4));
            break;
        }
    }

    HEVCVideoParameterSet vps;
    if (HEVCParseVPS(&vps, data, n, &info) == 0)
        HEVCDumpVPS(&vps, 0);
    HEVCSequenceParameterSet sps;
    if (HEVCParseSPS(&sps, data, n, &info) == 0)
        HEVCDumpSPS(&sps, 0);
    HEVCPictureParameterSet pps;
    if (HEVCParsePPS(&pps, data, n, &info) == 0)
        HEVCDumpPPS(&pps, 0);
    HEVCSliceSegmentHeader slice;
    Check(IsResult(HEVCParseSliceSegmentHeader(&slice, data, n, nullptr, nullptr, &info)));
    HEVCDumpSliceSegmentHeader(&slice, 0);
    HEVCSeiMessage sei;
    if (HEVCParseSEI(&sei, data, n, &info) == 0)
        HEVCDumpSEI(&sei, 0);
    HEVCAccessUnitDelimiter aud;
    if (HEVCParseAUD(&aud, data, n, &info) == 0)
        HEVCDumpAUD(&aud, 0);
    Check(IsResult(info.ParseNalUnit(data, n)));

    (void)HEVCContainsIrap(data, n);
    (void)HEVCContainsParameterSetsAndIrap(data, n);
    std::vector<uint8_t> rbsp(size + 1);
    const int32_t removed = HEVCRemoveEmulationPrevention(rbsp.data(), data, n);
    Check(removed <= n);
    std::vector<uint8_t> escaped(size * 2 + 2);
    if (removed > 0) {
        const int32_t inserted = HEVCInsertEmulationPrevention(rbsp.data(), escaped.data(), removed);
        Check(inserted <= 2 * removed);
        // Emulation prevention put back is valid again.
        Check(HEVCCountEmulationPrevention(escaped.data(), inserted) >= 0);
    }
    return 0;
}
