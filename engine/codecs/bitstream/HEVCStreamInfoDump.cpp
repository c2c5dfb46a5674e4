// HEVCStreamInfo: the full report and the summary, through the dump sink.

#include <algorithm>
#include <cmath>

#include "engine/codecs/bitstream/HEVCDump.h"
#include "engine/codecs/bitstream/FormatString.h"
#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

// Renders the collected stream metadata and counters of one HEVCStreamInfo as text, either as a
// long report with Dump or as a compact table with PrintSummary. Both are const and send their
// lines to HEVCDumpPrint at the indentation level the caller passes in. Percentages, intervals,
// durations and bitrates are not stored; they are worked out while printing, from the NAL unit,
// slice and picture counters, the frame duration fields and the clock 0 timestamps. The helpers
// here hold the guards against empty counters and unknown timing, so that both reports can run on
// a stream that has been parsed partly or not at all. Neither report depends on the other having
// run.
const char* const kColourNames[3] = {"green", "blue", "red"};

// A total of zero or less gives 0.0 instead of a division by zero, which is what lets the reports
// print shares for a stream with no slices or pictures. Both values go to double before dividing,
// so 1 of 8 gives 12.5 and not 0. The result is not clamped: part has to be a subset of total for
// it to stay within 100.
double Percent(int64_t part, int64_t total) {
    return total > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(total) : 0.0;
}

// Flags here have three states, and the test for -1 has to come first because -1 is also non-zero
// and would otherwise read as "yes".
const char* YesNo(int value) {
    if (value == -1)
        return "[UNKNOWN]";
    return value ? "yes" : "no";
}

// Tests the raw value for -1 and only then trusts the name. The caller's name lookup is an
// argument, so it has already run by then, even for -1; in that case its result is dropped.
void NameLine(int level, const char* label, int value, const char* name) {
    if (value == -1)
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", label);
    else
        HEVCDumpPrint(level, "%s: %s\n", label, name);
}

// The smallest repeat count of the id-0 VPS, SPS and PPS; 0 when one is missing.
int SmallestParameterSetRepeat(const HEVCStreamInfo& s) {
    int smallest = 0;
    // Makes the VPS count the starting value. Without it the initial 0 would win each std::min and
    // the result would be 0 for any input.
    bool first = true;
    // Counts of 5, 3 and 4 give 5, then 3, then 3. A map with no entry for id 0 contributes 0,
    // which then stays the minimum, so callers test for a result above 0 before dividing by it.
    // Sets stored under other ids are not looked at.
    for (const std::map<uint32_t, int>* counts : {&s.VpsRepeatCounts, &s.SpsRepeatCounts, &s.PpsRepeatCounts}) {
        const auto it = counts->find(0);
        const int n = it == counts->end() ? 0 : it->second;
        smallest = first ? n : std::min(smallest, n);
        first = false;
    }
    return smallest;
}

// Frame duration in milliseconds; 0 when unknown.
double FrameDurationMs(const HEVCStreamInfo& s) {
    double seconds = 0;
    // The getter signals success with 0 and fills its reference argument, the convention of the
    // getters used in both reports. A frame lasting 0.04 s comes back as 40.0. Callers take 0.0 as
    // "no timing" and test for more than 0 before they print or divide by it.
    return s.GetFrameDurationSeconds(seconds) == 0 ? seconds * 1000.0 : 0.0;
}

// One clock's smallest and largest time code with their difference.
std::string TimeCodeRange(const HEVCStreamInfo& s, int clock) {
    const HEVCTimeCode& min = s.MinTimeCode[clock];
    const HEVCTimeCode& max = s.MaxTimeCode[clock];
    double rate = 0;
    // A difference between time codes needs the frame rate to carry frames into seconds. When the
    // rate is unknown, only the two ends are shown, with the frame number unpadded.
    if (s.GetFrameRate(rate) != 0)
        return FormatString("min: %d:%02d:%02d.%d   max: %d:%02d:%02d.%d", min.hours, min.minutes, min.seconds,
                            min.frames, max.hours, max.minutes, max.seconds, max.frames);
    // Width of the frame field, handed to HEVCTimeCodeDifference by address so that it can be
    // adjusted. Each %0*d below takes this width from the argument in front of the frame number:
    // with a width of 2, frame 7 prints as 07. The starting value 1 means no padding.
    int digits = 1;
    const HEVCTimeCode diff = HEVCTimeCodeDifference(max, min, rate, &digits);
    return FormatString("min: %d:%02d:%02d.%0*d   max: %d:%02d:%02d.%0*d   diff: %d:%02d:%02d.%0*d", min.hours,
                        min.minutes, min.seconds, digits, min.frames, max.hours, max.minutes, max.seconds, digits,
                        max.frames, diff.hours, diff.minutes, diff.seconds, digits, diff.frames);
}

// Counts four bytes per NAL unit on top of the unit bytes, the room a four-byte start code or
// length prefix takes up. Ten units with 1000 bytes in total count as 1040. The stream size and
// all the bitrates in both reports rest on this figure.
int64_t StreamBytes(const HEVCStreamInfo& s) { return s.AllNalUnitStats.bytes + 4 * s.AllNalUnitStats.count; }

}  // namespace

// Prints section after section: completeness, stored parameter sets and SEI, format values, NAL
// unit and picture statistics, GOP structure, then size and duration. Headings and format values
// go out at level, the lines below a heading at sub. An unknown value does not end the report, and
// the return value is 0.
int HEVCStreamInfo::Dump(int level) const {
    const int sub = level + 1;
    HEVCDumpPrint(level, "%s: %s\n", "Metadata complete", IsMetadataComplete() ? "yes" : "no");
    HEVCDumpPrint(level, "%s: %s\n", "foundVPS", foundVPS ? "yes" : "no");
    HEVCDumpPrint(level, "%s: %s\n", "foundSPS", foundSPS ? "yes" : "no");
    HEVCDumpPrint(level, "%s: %s\n", "foundPPS", foundPPS ? "yes" : "no");

    HEVCDumpPrint(level, "Stored Metadata NALUs:\n");
    // Running position within one kind of parameter set, restarted for SPS and PPS. It is not the
    // ID: SPS IDs 0 and 3 are listed as #0 and #1, in ascending ID order because the maps are
    // sorted.
    unsigned n = 0;
    for (const auto& [id, count] : VpsRepeatCounts)
        HEVCDumpPrint(sub, "VPS #%u: VPS ID %u (%dx)\n", n++, id, count);
    n = 0;
    for (const auto& [id, sps] : SpsRecords) {
        // Cast to the key type of VpsRecords for the lookup that follows. [OK] means that a VPS
        // with this ID has been stored; a reference that leads nowhere prints [ERROR] and the
        // listing goes on.
        const auto vps = static_cast<uint32_t>(sps.sps_video_parameter_set_id);
        // The repeat count sits in a map of its own, so an SPS may have a record and no count. The
        // count() test in front of at() prints 0 in that case, where at() alone would throw.
        HEVCDumpPrint(sub, "SPS #%u: SPS ID %u (%dx) => VPS ID %u %s\n", n++, id, SpsRepeatCounts.count(id) ? SpsRepeatCounts.at(id) : 0,
                      vps, VpsRecords.count(vps) ? "[OK]" : "[ERROR]");
    }
    n = 0;
    for (const auto& [id, pps] : PpsRecords) {
        // The same check one step further down the chain, from PPS to SPS. It covers this one link
        // only: a PPS can be [OK] while the SPS it names is marked [ERROR] for its missing VPS.
        const auto sps = static_cast<uint32_t>(pps.pps_seq_parameter_set_id);
        HEVCDumpPrint(sub, "PPS #%u: PPS ID %u (%dx) => SPS ID %u %s\n", n++, id, PpsRepeatCounts.count(id) ? PpsRepeatCounts.at(id) : 0,
                      sps, SpsRecords.count(sps) ? "[OK]" : "[ERROR]");
    }
    for (const auto& [type, count] : PrefixSeiRepeatCounts)
        HEVCDumpPrint(sub, "Prefix SEI Type %u (%s) (%dx)\n", type, HEVCGetSeiPayloadTypeName(static_cast<int>(type)),
                      count);
    for (const auto& [type, count] : SuffixSeiRepeatCounts)
        HEVCDumpPrint(sub, "Suffix SEI Type %u (%s) (%dx)\n", type, HEVCGetSeiPayloadTypeName(static_cast<int>(type)),
                      count);
    for (const auto& [key, count] : AudRepeatCounts)
        HEVCDumpPrint(sub, "AUD (%dx)\n", count);

    // Format values.
    if (FrameDurationUnits == -1)
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", "FrameDurationUnits");
    else
        HEVCDumpPrint(level, "%s: %lld units per frame\n", "FrameDurationUnits", static_cast<long long>(FrameDurationUnits));
    if (FrameDurationTimeScale == -1)
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", "FrameDurationTimeScale");
    else
        HEVCDumpPrint(level, "%s: %lld units per second\n", "FrameDurationTimeScale",
                      static_cast<long long>(FrameDurationTimeScale));
    double rate = 0;
    // rate holds a usable number only when the getter returns 0, so the return value decides
    // between the number and [UNKNOWN], not the value of rate.
    if (GetFrameRate(rate) == 0)
        HEVCDumpPrint(level, "%s: %.2f fps\n", "FrameRate", rate);
    else
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", "FrameRate");
    NameLine(level, "ChromaFormat", ChromaFormat, HEVCGetChromaFormatName(ChromaFormat));
    HEVCDumpPrint(level, "%s: %s\n", "SeparateColorPlaneFlag", YesNo(SeparateColorPlaneFlag));
    HEVCDumpValueLine(level, "SubWidthC", SubWidthC, " pixels per chroma sample");
    HEVCDumpValueLine(level, "SubHeightC", SubHeightC, " pixels per chroma sample");
    HEVCDumpValueLine(level, "PictureWidth", PictureWidth, " pixels");
    HEVCDumpValueLine(level, "PictureHeight", PictureHeight, " pixels");
    HEVCDumpValueLine(level, "BitDepthY", BitDepthY, " bits");
    HEVCDumpValueLine(level, "BitDepthC", BitDepthC, " bits");
    HEVCDumpValueLine(level, "QpBdOffsetY", QpBdOffsetY);
    HEVCDumpValueLine(level, "QpBdOffsetC", QpBdOffsetC);
    HEVCDumpValueLine(level, "MaxPicOrderCntLsb", MaxPicOrderCntLsb);
    HEVCDumpValueLine(level, "MinCbLog2SizeY", MinCbLog2SizeY);
    HEVCDumpValueLine(level, "CtbLog2SizeY", CtbLog2SizeY);
    HEVCDumpValueLine(level, "MinCbSizeY", MinCbSizeY);
    HEVCDumpValueLine(level, "CtbSizeY", CtbSizeY);
    HEVCDumpValueLine(level, "PicWidthInMinCbsY", PicWidthInMinCbsY);
    HEVCDumpValueLine(level, "PicWidthInCtbsY", PicWidthInCtbsY);
    HEVCDumpValueLine(level, "PicHeightInMinCbsY", PicHeightInMinCbsY);
    HEVCDumpValueLine(level, "PicHeightInCtbsY", PicHeightInCtbsY);
    HEVCDumpValueLine(level, "PicSizeInMinCbsY", PicSizeInMinCbsY);
    HEVCDumpValueLine(level, "PicSizeInCtbsY", PicSizeInCtbsY);
    HEVCDumpValueLine(level, "PicSizeInSamplesY", PicSizeInSamplesY, " pixels");
    HEVCDumpValueLine(level, "PicWidthInSamplesC", PicWidthInSamplesC, " chroma samples");
    HEVCDumpValueLine(level, "PicHeightInSamplesC", PicHeightInSamplesC, " chroma samples");
    HEVCDumpValueLine(level, "CtbWidthC", CtbWidthC);
    HEVCDumpValueLine(level, "CtbHeightC", CtbHeightC);
    HEVCDumpValueLine(level, "MinTbLog2SizeY", MinTbLog2SizeY);
    HEVCDumpValueLine(level, "MaxTbLog2SizeY", MaxTbLog2SizeY);
    NameLine(level, "Profile", Profile, HEVCGetProfileName(Profile));
    // The Level field is the raw code that BuildHvcC writes as one byte. GetLevel turns it into
    // the number shown here, printed with one decimal as in 4.1.
    float levelValue = 0;
    if (GetLevel(levelValue) == 0)
        HEVCDumpPrint(level, "%s: %.1f\n", "Level", static_cast<double>(levelValue));
    else
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", "Level");
    NameLine(level, "Tier", Tier, HEVCGetTierName(Tier));
    HEVCDumpValueLine(level, "ProgressiveFlag", ProgressiveFlag);
    HEVCDumpValueLine(level, "InterlacedFlag", InterlacedFlag);
    HEVCDumpValueLine(level, "SampleAspectRatioX", SampleAspectRatioX);
    HEVCDumpValueLine(level, "SampleAspectRatioY", SampleAspectRatioY);
    // The return value of GetDisplayAspectRatio is not used here. Starting both at -1 means that a
    // call which sets nothing still hands defined values to the two lines below.
    int darX = -1, darY = -1;
    GetDisplayAspectRatio(darX, darY);
    HEVCDumpValueLine(level, "DisplayAspectRatioX", darX);
    HEVCDumpValueLine(level, "DisplayAspectRatioY", darY);
    NameLine(level, "VideoFormat", VideoFormat, HEVCGetVideoFormatName(VideoFormat));
    HEVCDumpValueLine(level, "VideoFullRange", VideoFullRange);
    NameLine(level, "ColorPrimaries", ColorPrimaries, HEVCGetColourPrimariesName(ColorPrimaries));
    NameLine(level, "TransferCharacteristics", TransferCharacteristics,
             HEVCGetTransferCharacteristicsName(TransferCharacteristics));
    NameLine(level, "RGBMatrixCoefficients", RGBMatrixCoefficients, HEVCGetMatrixCoefficientsName(RGBMatrixCoefficients));
    // Bit n of the mask stands for pic_struct value n, so a stream that mixes structures gets one
    // line for each: a mask of 6 has bits 1 and 2 set and prints the names of values 1 and 2. The
    // loop covers values 0 to 12. With an empty mask the single PicStruct value is shown, or
    // [UNKNOWN] for -1.
    if (PicStructMask != 0) {
        for (int bit = 0; bit < 13; ++bit)
            if (PicStructMask & (1 << bit))
                HEVCDumpPrint(level, "%s: %s\n", "PicStruct", HEVCGetPicStructName(bit));
    } else {
        NameLine(level, "PicStruct", PicStruct, HEVCGetPicStructName(PicStruct));
    }
    NameLine(level, "SourceScanType", SourceScanType, HEVCGetSourceScanTypeName(SourceScanType));
    HEVCDumpValueLine(level, "GlobalDuplicateFlag", GlobalDuplicateFlag);
    // The primaries are stored in the order of the mastering display SEI message, which is green,
    // blue, red and not RGB. kColourNames follows that order and has to change with it, or the
    // coordinates get the wrong colour label.
    for (int c = 0; c < 3; ++c)
        HEVCDumpPrint(level, "%s[%d]: %s (%s)\n", "DisplayPrimariesX", c, HEVCFloatText(DisplayPrimariesX[c]).c_str(),
                      kColourNames[c]);
    for (int c = 0; c < 3; ++c)
        HEVCDumpPrint(level, "%s[%d]: %s (%s)\n", "DisplayPrimariesY", c, HEVCFloatText(DisplayPrimariesY[c]).c_str(),
                      kColourNames[c]);
    HEVCDumpFloatLine(level, "WhitePointX", WhitePointX);
    HEVCDumpFloatLine(level, "WhitePointY", WhitePointY);
    HEVCDumpFloatLine(level, "MaxDisplayMasteringLuminance", MaxDisplayMasteringLuminance, 0, " nt");
    HEVCDumpFloatLine(level, "MinDisplayMasteringLuminance", MinDisplayMasteringLuminance, 4, " nt");
    HEVCDumpValueLine(level, "maxCLL", maxCLL, " nt");
    HEVCDumpValueLine(level, "maxFALL", maxFALL, " nt");

    // NAL unit statistics.
    const int64_t all = AllNalUnitStats.count;
    // Metadata is not counted separately. It is whatever is left after taking the VCL units from
    // the total, for counts and for bytes alike. With 120 units of which 100 are VCL, the line
    // reads 20 (16.7%) and 100 (83.3%).
    const int64_t vcl = VclNalUnitStats.count;
    const int64_t allBytes = AllNalUnitStats.bytes;
    const int64_t vclBytes = VclNalUnitStats.bytes;
    HEVCDumpPrint(level, "NALU statistics:\n");
    // The total as text, needed only for its length. The byte line below prints an empty string
    // padded to that width after seven spaces, which match the seven characters of "Total: ", so
    // the two arrows line up for a total of any length.
    const std::string total = FormatString("%lld", static_cast<long long>(all));
    HEVCDumpPrint(sub, "Total: %lld => MetaData: %lld (%.1f%%), VideoData: %lld (%.1f%%)\n", static_cast<long long>(all),
                  static_cast<long long>(all - vcl), Percent(all - vcl, all), static_cast<long long>(vcl),
                  Percent(vcl, all));
    HEVCDumpPrint(sub, "       %*s => MetaData: %s bytes (%.1f%%), VideoData: %s bytes (%.1f%%)\n",
                  static_cast<int>(total.size()), "", HEVCGroupedText(allBytes - vclBytes).c_str(),
                  Percent(allBytes - vclBytes, allBytes), HEVCGroupedText(vclBytes).c_str(), Percent(vclBytes, allBytes));
    // Key slices are a share of the VCL units, while the BLA, CRA and IDR figures further down are
    // shares of the IRAP units. The bases are different, so the percentages of the two lines can't
    // be compared directly. With no IRAP slice, Percent turns the second group into 0.0.
    const int64_t irap = IrapSliceStats.count;
    HEVCDumpPrint(sub, "Key Slices  => IRAP: %lld (%.1f%%), non key slices: %lld (%.1f%%)\n",
                  static_cast<long long>(irap), Percent(irap, vcl), static_cast<long long>(vcl - irap),
                  Percent(vcl - irap, vcl));
    HEVCDumpPrint(sub, "            => IRAP: %s bytes (%.1f%%), non key slices: %s bytes (%.1f%%)\n",
                  HEVCGroupedText(IrapSliceStats.bytes).c_str(), Percent(IrapSliceStats.bytes, vclBytes),
                  HEVCGroupedText(vclBytes - IrapSliceStats.bytes).c_str(),
                  Percent(vclBytes - IrapSliceStats.bytes, vclBytes));
    HEVCDumpPrint(sub, "Key Type    => BLA: %lld (%.1f%%), CRA: %lld (%.1f%%), IDR: %lld (%.1f%%)\n",
                  static_cast<long long>(BlaSliceStats.count), Percent(BlaSliceStats.count, irap),
                  static_cast<long long>(CraSliceStats.count), Percent(CraSliceStats.count, irap),
                  static_cast<long long>(IdrSliceStats.count), Percent(IdrSliceStats.count, irap));
    // The base is the sum of the three typed counters and not the VCL count, so the I, P and B
    // shares add up to 100% of the slices that were given a type, apart from rounding.
    const int64_t slices = ISliceStats.count + PSliceStats.count + BSliceStats.count;
    const int64_t sliceBytes = ISliceStats.bytes + PSliceStats.bytes + BSliceStats.bytes;
    HEVCDumpPrint(sub, "Slice Type  => I: %lld (%.1f%%), P: %lld (%.1f%%), B: %lld (%.1f%%)\n",
                  static_cast<long long>(ISliceStats.count), Percent(ISliceStats.count, slices),
                  static_cast<long long>(PSliceStats.count), Percent(PSliceStats.count, slices),
                  static_cast<long long>(BSliceStats.count), Percent(BSliceStats.count, slices));
    HEVCDumpPrint(sub, "            => I: %s bytes (%.1f%%), P: %s bytes (%.1f%%), B: %s bytes (%.1f%%)\n",
                  HEVCGroupedText(ISliceStats.bytes).c_str(), Percent(ISliceStats.bytes, sliceBytes),
                  HEVCGroupedText(PSliceStats.bytes).c_str(), Percent(PSliceStats.bytes, sliceBytes),
                  HEVCGroupedText(BSliceStats.bytes).c_str(), Percent(BSliceStats.bytes, sliceBytes));

    // Pictures.
    const int64_t pictures = PictureCount;
    // The average below divides by the picture count, so the whole section is left out until at
    // least one picture has been counted.
    if (pictures > 0) {
        HEVCDumpPrint(level, "Picture statistics:\n");
        const int perFrame = static_cast<int>((vcl + vcl / pictures) / pictures);
        HEVCDumpPrint(sub, "Total: %lld frames with %d slice%s per frame\n", static_cast<long long>(pictures), perFrame,
                      perFrame >= 2 ? "s" : "");
        // From here on the counters are per picture. A picture coded in four slices adds four to
        // the slice figures above but counts once here.
        HEVCDumpPrint(sub, "Key Frames  => IRAP: %lld (%.1f%%), non key frames: %lld (%.1f%%)\n",
                      static_cast<long long>(IrapPictures), Percent(IrapPictures, pictures),
                      static_cast<long long>(pictures - IrapPictures), Percent(pictures - IrapPictures, pictures));
        HEVCDumpPrint(sub, "Key Type    => BLA: %lld (%.1f%%), CRA: %lld (%.1f%%), IDR: %lld (%.1f%%)\n",
                      static_cast<long long>(BlaPictures), Percent(BlaPictures, IrapPictures),
                      static_cast<long long>(CraPictures), Percent(CraPictures, IrapPictures),
                      static_cast<long long>(IdrPictures), Percent(IdrPictures, IrapPictures));
        // As with slices, the shares refer to the pictures that have a type, which need not be the
        // total printed above.
        const int64_t typed = IPictures + PPictures + BPictures;
        HEVCDumpPrint(sub, "Slice Type  => I: %lld (%.1f%%), P: %lld (%.1f%%), B: %lld (%.1f%%)\n",
                      static_cast<long long>(IPictures), Percent(IPictures, typed), static_cast<long long>(PPictures),
                      Percent(PPictures, typed), static_cast<long long>(BPictures), Percent(BPictures, typed));
    }

    HEVCDumpPrint(level, "GOP Structure:\n");
    // The string length is printed as the number of frames, so the string must hold exactly one
    // character per frame: "IBBP" reads as 4 frames. An empty string prints as "" with 0 frames.
    HEVCDumpPrint(sub, "\"%s\", %d frames\n", GopStructure.c_str(), static_cast<int>(GopStructure.size()));
    HEVCDumpPrint(sub, "last GOP is \"%s\", %d frames\n", CurrentGopStructure.c_str(),
                  static_cast<int>(CurrentGopStructure.size()));

    HEVCDumpPrint(level, "Elementary stream statistics:\n");
    // Used by the interval and duration lines below. When it is 0, the key frame interval appears
    // in frames only and the frame-based duration has no bitrate.
    const double frameMs = FrameDurationMs(*this);
    // Guards the division. The interval is cut to whole frames before the time is derived from it:
    // 250 pictures with 4 IRAP pictures give 62 frames, which at 40 ms per frame is 2480 ms.
    if (IrapPictures > 0) {
        const int64_t interval = pictures / IrapPictures;
        if (frameMs > 0)
            HEVCDumpPrint(sub, "Key Frame interval: approximately %lld frames (%.0f ms)\n",
                          static_cast<long long>(interval), static_cast<double>(interval) * frameMs);
        else
            HEVCDumpPrint(sub, "Key Frame interval: approximately %lld frames\n", static_cast<long long>(interval));
    }
    // Estimates the spacing from the set that was repeated least: 1000 VCL units with a smallest
    // count of 5 give 200 slices. Since only id 0 is counted, repeat can be 0 while other ids are
    // in use; the test for more than 0 then drops the line and avoids a division by zero.
    const int repeat = SmallestParameterSetRepeat(*this);
    if (IsMetadataComplete() && repeat > 0)
        HEVCDumpPrint(sub, "Metadata interval: approximately %lld slices\n", static_cast<long long>(vcl / repeat));
    HEVCDumpPrint(sub, "Stream size: %s bytes\n", HEVCGroupedText(StreamBytes(*this)).c_str());
    // One line for each of the four clocks that has been seen. A timestamp of -1 marks a clock
    // without any, and its time codes are then not read.
    for (int clock = 0; clock < 4; ++clock)
        if (MinClockTimestamp[clock] != -1 && MinTimeCode[clock].IsValid())
            HEVCDumpPrint(sub, "Timecode[%d] => %s\n", clock, TimeCodeRange(*this, clock).c_str());
    // Duration in milliseconds. Bits divided by milliseconds are already kbit/s, so the bitrate
    // needs no further factor: 250 frames of 40 ms last 10000 ms, and 5,000,000 bytes over that
    // time are 4000 kbit/s. A duration of 0 takes the branch without a bitrate, which avoids
    // dividing by it.
    const double frameTime = static_cast<double>(pictures) * frameMs;
    const std::string bytes = HEVCGroupedText(StreamBytes(*this));
    if (frameTime > 0)
        HEVCDumpPrint(sub, "Stream duration (frames)    => time: %s ms, bitrate: %s kbit/s (%.2f ms/frame)\n",
                      HEVCGroupedText(std::llround(frameTime)).c_str(),
                      HEVCGroupedText(std::llround(static_cast<double>(StreamBytes(*this)) * 8 / frameTime)).c_str(),
                      frameMs);
    else
        HEVCDumpPrint(sub, "Stream duration (frames)    => time: %s ms (%.2f ms/frame)\n",
                      HEVCGroupedText(std::llround(frameTime)).c_str(), frameMs);
    // A second estimate, independent of the picture count, taken from the span of clock 0. It
    // needs a timestamp and a positive time scale, since the scale is the divisor: 450000 units at
    // 90000 per second are 5000 ms. If smallest and largest timestamp are equal, the time is 0 and
    // no bitrate is printed.
    if (MinClockTimestamp[0] != -1 && FrameDurationTimeScale > 0) {
        const int64_t units = MaxClockTimestamp[0] - MinClockTimestamp[0];
        const double time = static_cast<double>(units) * 1000.0 / static_cast<double>(FrameDurationTimeScale);
        if (time > 0)
            HEVCDumpPrint(sub, "Stream duration (timecode)  => time: %s ms, bitrate: %s kbit/s (%lld units)\n",
                          HEVCGroupedText(std::llround(time)).c_str(),
                          HEVCGroupedText(std::llround(static_cast<double>(StreamBytes(*this)) * 8 / time)).c_str(),
                          static_cast<long long>(units));
        else
            HEVCDumpPrint(sub, "Stream duration (timecode)  => time: %s ms (%lld units)\n",
                          HEVCGroupedText(std::llround(time)).c_str(), static_cast<long long>(units));
    }
    return 0;
}

// Prints one line per property, with labels padded by hand so that most values start in the same
// column; a new line needs the same padding. Unlike Dump, it passes most name lookups straight to
// %s with no test for -1, so those functions have to return a printable string for unknown values
// too. Returns 0.
int HEVCStreamInfo::PrintSummary(int level) const {
    HEVCDumpPrint(level, "Profile:            %s\n", HEVCGetProfileName(Profile));
    float levelValue = 0;
    if (GetLevel(levelValue) == 0)
        HEVCDumpPrint(level, "Level:              %.1f\n", static_cast<double>(levelValue));
    else
        HEVCDumpPrint(level, "Level:              [UNKNOWN]\n");
    HEVCDumpPrint(level, "Tier:               %s\n", HEVCGetTierName(Tier));

    // Collects the names of the parameter sets that were found, with a comma in front of all but
    // the first: VPS and PPS without SPS give "VPS, PPS". If it stays empty, the line below prints
    // (none).
    std::string found;
    for (const auto& [flag, name] : {std::pair{foundVPS, "VPS"}, std::pair{foundSPS, "SPS"}, std::pair{foundPPS, "PPS"}})
        if (flag)
            found += (found.empty() ? "" : ", ") + std::string(name);
    // The bracketed text is a temporary string. It lives until the end of the full expression, so
    // its c_str() is valid during this call but must not be kept in a pointer for later use.
    HEVCDumpPrint(level, "Metadata:           %s%s\n", IsMetadataComplete() ? "complete" : "NOT complete",
                  found.empty() ? " (none)" : (" (" + found + ")").c_str());

    HEVCDumpPrint(level, "Resolution:         %d x %d pixels\n", PictureWidth, PictureHeight);
    int x = 0, y = 0;
    if (GetSampleAspectRatio(x, y) == 0)
        HEVCDumpPrint(level, "Sample AR:          %d:%d\n", x, y);
    else
        HEVCDumpPrint(level, "Sample AR:          [UNKNOWN]\n");
    if (GetDisplayAspectRatio(x, y) == 0)
        HEVCDumpPrint(level, "Display AR:         %d:%d\n", x, y);
    else
        HEVCDumpPrint(level, "Display AR:         [UNKNOWN]\n");

    const double frameMs = FrameDurationMs(*this);
    double rate = 0;
    // FrameDurationUnits is tested first, so for 0 or the unknown value -1 the getter isn't called
    // and the error line is printed. Otherwise the line shows the rate together with its source: a
    // scale of 25 and 1 unit give 25.00 fps and 40.00 ms per frame.
    if (FrameDurationUnits < 1 || GetFrameRate(rate) != 0)
        HEVCDumpPrint(level, "Frame Rate:         ERROR (frame duration is zero)\n");
    else
        HEVCDumpPrint(level, "Frame Rate:         %.2f fps (%lld/%lld => %.2f ms per frame)\n", rate,
                      static_cast<long long>(FrameDurationTimeScale), static_cast<long long>(FrameDurationUnits),
                      frameMs);

    // The order of the tests matters. Once -1 and the 0/0 pair are out of the way, different flags
    // name one scan type: 1/0 is progressive and 0/1 is interlaced. What remains is 1/1, where the
    // type is signalled picture by picture and SourceScanType gives the answer.
    if (ProgressiveFlag == -1 || InterlacedFlag == -1)
        HEVCDumpPrint(level, "Scan Type:          [UNKNOWN]\n");
    else if (ProgressiveFlag == 0 && InterlacedFlag == 0)
        HEVCDumpPrint(level, "Scan Type:          UNSPEC\n");
    else if (ProgressiveFlag != InterlacedFlag)
        HEVCDumpPrint(level, "Scan Type:          %s\n", InterlacedFlag ? "interlaced" : "progressive");
    else
        HEVCDumpPrint(level, "Scan Type:          %s (SEI, per picture)\n", HEVCGetSourceScanTypeName(SourceScanType));

    if (PicStructMask != 0) {
        for (int bit = 0; bit < 13; ++bit)
            if (PicStructMask & (1 << bit))
                HEVCDumpPrint(level, "Picture Structure:  %s\n", HEVCGetPicStructName(bit));
    } else {
        HEVCDumpPrint(level, "Picture Structure:  %s\n", HEVCGetPicStructName(PicStruct));
    }
    // Only the value 1 prints "yes"; an unknown -1 reads as "no" here, whereas Dump prints the
    // value itself.
    HEVCDumpPrint(level, "Frame Duplication:  %s\n", GlobalDuplicateFlag == 1 ? "yes" : "no");

    // Both transfer codes add the (HDR) suffix, but only 16 also prints the mastering display and
    // light level block further down. A stream with 18 therefore shows the suffix alone.
    const bool hdr = TransferCharacteristics == 16 || TransferCharacteristics == 18;
    HEVCDumpPrint(level, "Bit Depth Y/C:      %d bits / %d bits%s\n", BitDepthY, BitDepthC, hdr ? " (HDR)" : "");
    HEVCDumpPrint(level, "Chroma Format:      %s\n", HEVCGetChromaFormatName(ChromaFormat));
    HEVCDumpPrint(level, "Video Format:       %s\n", HEVCGetVideoFormatName(VideoFormat));
    HEVCDumpPrint(level, "Video Range:        %s\n", GetRangeText().c_str());
    HEVCDumpPrint(level, "Color Primaries:    %s\n", HEVCGetColourPrimariesName(ColorPrimaries));
    HEVCDumpPrint(level, "Transfer:           %s\n", HEVCGetTransferCharacteristicsName(TransferCharacteristics));
    HEVCDumpPrint(level, "RGB Matrix:         %s\n", HEVCGetMatrixCoefficientsName(RGBMatrixCoefficients));

    if (TransferCharacteristics == 16) {
        // Each line carries the x and the y coordinate of one primary, in the green, blue, red
        // order of kColourNames.
        for (int c = 0; c < 3; ++c)
            HEVCDumpPrint(level, "PrimariesX[%d]:      %s, %s (%s)\n", c, HEVCFloatText(DisplayPrimariesX[c]).c_str(),
                          HEVCFloatText(DisplayPrimariesY[c]).c_str(), kColourNames[c]);
        HEVCDumpPrint(level, "White Point:        %s, %s\n", HEVCFloatText(WhitePointX).c_str(),
                      HEVCFloatText(WhitePointY).c_str());
        HEVCDumpPrint(level, "Max Luminance:      %s nt\n", HEVCFloatText(MaxDisplayMasteringLuminance, 0).c_str());
        HEVCDumpPrint(level, "Min Luminance:      %s nt\n", HEVCFloatText(MinDisplayMasteringLuminance, 4).c_str());
        HEVCDumpPrint(level, "maxCLL:             %s nt\n", HEVCIntegerText(maxCLL).c_str());
        HEVCDumpPrint(level, "maxFALL:            %s nt\n", HEVCIntegerText(maxFALL).c_str());
    }

    const int64_t pictures = PictureCount;
    const int64_t vcl = VclNalUnitStats.count;
    // Falls back to 0 when there are no pictures, since this line is printed for an empty stream
    // as well, where Dump skips its whole picture section.
    const int perFrame = pictures > 0 ? static_cast<int>((vcl + vcl / pictures) / pictures) : 0;
    HEVCDumpPrint(level, "Frames:             %lld with %d slice%s per frame\n", static_cast<long long>(pictures),
                  perFrame, perFrame >= 2 ? "s" : "");
    const int64_t typed = IPictures + PPictures + BPictures;
    HEVCDumpPrint(level, "Slice Types:        I: %lld (%.1f%%), P: %lld (%.1f%%), B: %lld (%.1f%%)\n",
                  static_cast<long long>(IPictures), Percent(IPictures, typed), static_cast<long long>(PPictures),
                  Percent(PPictures, typed), static_cast<long long>(BPictures), Percent(BPictures, typed));
    HEVCDumpPrint(level, "GOP:                %d frames, \"%s\"\n", static_cast<int>(GopStructure.size()),
                  GopStructure.c_str());

    std::string intervals = "Intervals:          ";
    // The added one keeps the divisor above zero, so a stream without IRAP pictures reports its
    // full length as the interval. It also makes the figure smaller than the one in Dump: 250
    // pictures with 4 IRAP pictures give 50 here and 62 there.
    const int64_t irapEvery = pictures / (IrapPictures + 1);
    intervals += FormatString("IRAP every %lld frames", static_cast<long long>(irapEvery));
    if (frameMs > 0)
        intervals += FormatString(" (%.0f ms)", static_cast<double>(irapEvery) * frameMs);
    const int repeat = SmallestParameterSetRepeat(*this);
    if (repeat > 0) {
        // Rounds up, and counts pictures where Dump counts slices. With 250 pictures and 8
        // repeats, 257 / 8 gives 32; an exact 240 gives 247 / 8 = 30. The test for repeat above 0
        // protects the division.
        const int64_t metadataEvery = (pictures + repeat - 1) / repeat;
        intervals += FormatString(", Metadata every %lld frames", static_cast<long long>(metadataEvery));
        if (frameMs > 0)
            intervals += FormatString(" (%.0fms)", static_cast<double>(metadataEvery) * frameMs);
    }
    HEVCDumpPrint(level, "%s\n", intervals.c_str());

    // Here a clock is chosen by its time codes alone: both ends must be valid, and the timestamps
    // that Dump checks are not consulted.
    for (int clock = 0; clock < 4; ++clock)
        if (MinTimeCode[clock].IsValid() && MaxTimeCode[clock].IsValid())
            HEVCDumpPrint(level, "Timecode[%d]         %s\n", clock, TimeCodeRange(*this, clock).c_str());

    // With unknown timing the line is left out altogether, where Dump prints it with a time of 0.
    // Inside, time can be 0 only if no picture was counted, and then the bitrate is dropped.
    if (frameMs > 0) {
        const double time = static_cast<double>(pictures) * frameMs;
        if (time > 0)
            HEVCDumpPrint(level, "Duration (frames)   time: %s ms, bitrate: %s kbit/s (%.2f ms/frame)\n",
                          HEVCGroupedText(std::llround(time)).c_str(),
                          HEVCGroupedText(std::llround(static_cast<double>(StreamBytes(*this)) * 8 / time)).c_str(),
                          frameMs);
        else
            HEVCDumpPrint(level, "Duration (frames)   time: %s ms (%.2f ms/frame)\n",
                          HEVCGroupedText(std::llround(time)).c_str(), frameMs);
    }
    // Same calculation as in Dump. Comparing this line with the frame-based one shows whether the
    // timestamps and the picture count agree on the length of the stream.
    if (MinClockTimestamp[0] != -1 && FrameDurationTimeScale > 0) {
        const int64_t units = MaxClockTimestamp[0] - MinClockTimestamp[0];
        const double time = static_cast<double>(units) * 1000.0 / static_cast<double>(FrameDurationTimeScale);
        if (time > 0)
            HEVCDumpPrint(level, "Duration (timecode) time: %s ms, bitrate: %s kbit/s (%lld units)\n",
                          HEVCGroupedText(std::llround(time)).c_str(),
                          HEVCGroupedText(std::llround(static_cast<double>(StreamBytes(*this)) * 8 / time)).c_str(),
                          static_cast<long long>(units));
        else
            HEVCDumpPrint(level, "Duration (timecode) time: %s ms (%lld units)\n",
                          HEVCGroupedText(std::llround(time)).c_str(), static_cast<long long>(units));
    }
    return 0;
}
