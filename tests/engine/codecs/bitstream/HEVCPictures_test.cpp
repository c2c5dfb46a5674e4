// What HEVCStreamInfo keeps of pictures: slice headers, the running picture
// order count, the GOP strings and statistics, access unit delimiters, SEI
// messages and the per-picture questions; and the analyser's names.

#include <gtest/gtest.h>

#include <string>

#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"

namespace {

using namespace hevctest;

// Feeds Annex B streams to HEVCStreamInfo and checks the picture state and statistics it gathers.
// The state builds up over successive calls, so most tests parse parameter sets first, then add
// pictures or SEI messages and look at the result after each step. Builders above the tests write
// slices, time codes and picture timing bit by bit. A few cases call the slice header parser
// directly with records taken from such a stream, and the last test checks the name tables, which
// need no stream.
int Parse(HEVCStreamInfo& info, const Bytes& data) {
    return info.ParseAnnexB(data.data(), static_cast<int32_t>(data.size()));
}

// Pictures of one slice each, by kind: 'K' an IDR, 'I', 'P', 'B' trailing
// pictures with that slice type.
Bytes Pictures(const std::string& kinds, uint32_t firstLsb = 0) {
    Bytes out;
    uint32_t lsb = firstLsb;
    for (char k : kinds) {
        SliceSettings s;
        s.type = k == 'K' ? 19 : 1;
        // Slice types are coded as 0 for B, 1 for P and 2 for I, and 'K' falls through to I.
        s.sliceType = k == 'B' ? 0 : k == 'P' ? 1 : 2;
        // Wraps at 256, the MaxPicOrderCntLsb of the default sets. A 'K' uses up a value too, so
        // "KB" gives the B picture firstLsb + 1.
        s.pocLsb = lsb++ % 256;
        const Bytes slice = SliceNal(s);
        out.insert(out.end(), slice.begin(), slice.end());
    }
    return out;
}

// A time code message with one clock.
struct Clock {
    bool full = true;
    // -1 means the value is not coded, which works in the short form alone. With full set, all
    // three must be given, as they are then written without a check.
    int seconds = -1, minutes = -1, hours = -1;
    int frames = 0;
    int unitsFieldBased = 0;
    int countingType = 0;
    int cntDropped = 0;
    // Width of the offset in bits, 0 for no offset. offset holds the raw bit pattern, so a
    // negative value is given in two's complement of that width.
    int offsetLength = 0;
    int offset = 0;
};

Bytes TimeCodeSei(const Clock& c) {
    return SeiNal(136, [&](CBitBuffer& p) {
        // The number of clocks in two bits, followed by the flag that this clock is present.
        p.WriteBits(2, 1);
        p.WriteBit(1);
        p.WriteBit(static_cast<uint32_t>(c.unitsFieldBased));
        p.WriteBits(5, static_cast<uint32_t>(c.countingType));
        p.WriteBit(c.full ? 1 : 0);
        p.WriteBit(0);
        p.WriteBit(static_cast<uint32_t>(c.cntDropped));
        p.WriteBits(9, static_cast<uint32_t>(c.frames));
        if (c.full) {
            p.WriteBits(6, static_cast<uint32_t>(c.seconds));
            p.WriteBits(6, static_cast<uint32_t>(c.minutes));
            p.WriteBits(5, static_cast<uint32_t>(c.hours));
        } else {
            // In the short form the values are nested: minutes can follow only if seconds were
            // coded, and hours only if minutes were. Setting hours alone therefore writes none of
            // them.
            p.WriteBit(c.seconds >= 0 ? 1 : 0);
            if (c.seconds >= 0) {
                p.WriteBits(6, static_cast<uint32_t>(c.seconds));
                p.WriteBit(c.minutes >= 0 ? 1 : 0);
                if (c.minutes >= 0) {
                    p.WriteBits(6, static_cast<uint32_t>(c.minutes));
                    p.WriteBit(c.hours >= 0 ? 1 : 0);
                    if (c.hours >= 0)
                        p.WriteBits(5, static_cast<uint32_t>(c.hours));
                }
            }
        }
        p.WriteBits(5, static_cast<uint32_t>(c.offsetLength));
        if (c.offsetLength)
            p.WriteBits(c.offsetLength, static_cast<uint32_t>(c.offset));
        // The payload length in bits. It depends on which optional fields were written, so it is
        // taken from the buffer position and not given as a constant.
        return p.GetBytePos() * 8 + p.GetBitPos();
    });
}

Bytes PicTimingSei(int picStruct, int sourceScanType, int duplicate) {
    return SeiNal(1, [&](CBitBuffer& p) {
        p.WriteBits(4, static_cast<uint32_t>(picStruct));
        p.WriteBits(2, static_cast<uint32_t>(sourceScanType));
        p.WriteBit(static_cast<uint32_t>(duplicate));
        // 4 + 2 + 1 bits. No removal or output delays are written, which fits sets that code no
        // HRD.
        return 7;
    });
}

TEST(HEVCPicturesTest, GopStringsAndPictureCounts) {
    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, Concat({ParameterSets(), Pictures("KBBPBBP")})), 0);
    EXPECT_EQ(info.CurrentGopStructure, "KBBPBBP");
    EXPECT_EQ(info.GopStructure, "");
    EXPECT_EQ(info.IPictures, 1);
    EXPECT_EQ(info.PPictures, 2);
    EXPECT_EQ(info.BPictures, 4);
    EXPECT_EQ(info.IrapPictures, 1);
    EXPECT_EQ(info.IdrPictures, 1);
    EXPECT_EQ(info.PictureCount, 7);
    EXPECT_TRUE(info.HasBSlices());
    EXPECT_TRUE(info.HasPSlices());
    // The next I picture that is not IRAP moves the string before adding its own.
    ASSERT_EQ(Parse(info, Pictures("IBP", 7)), 0);
    EXPECT_EQ(info.GopStructure, "KBBPBBP");
    EXPECT_EQ(info.CurrentGopStructure, "IBP");
    // An IDR moves it too, by its slice type, and starts with 'K'.
    ASSERT_EQ(Parse(info, Pictures("KP")), 0);
    EXPECT_EQ(info.GopStructure, "IBP");
    EXPECT_EQ(info.CurrentGopStructure, "KP");
    EXPECT_EQ(info.ISliceStats.count, 3);
    EXPECT_EQ(info.VclNalUnitStats.count, 12);
    EXPECT_EQ(info.NonFirstSliceSegments, 0);
}

TEST(HEVCPicturesTest, PicOrderCountRunsOnAcrossWrapsAndIdrs) {
    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, ParameterSets()), 0);  // MaxPicOrderCntLsb 256
    std::vector<int> counts;
    // Parses one picture and notes its count at once, because the getter answers for the latest
    // picture.
    auto picture = [&](int type, uint32_t lsb) {
        SliceSettings s;
        s.type = type;
        s.sliceType = 1;
        s.pocLsb = lsb;
        ASSERT_EQ(Parse(info, SliceNal(s)), 0);
        int poc = -1;
        ASSERT_EQ(info.GetPicOrderCnt(poc), 0);
        counts.push_back(poc);
    };
    picture(19, 0);
    for (uint32_t lsb = 2; lsb <= 254; lsb += 2)
        picture(1, lsb);
    picture(1, 0);
    picture(1, 2);
    // Index 0 is the IDR and 1 to 127 are the LSBs 2 to 254. When the LSB falls from 254 back to
    // 0, the count must go on to 256 instead of restarting.
    EXPECT_EQ(counts[127], 254);
    EXPECT_EQ(counts[128], 256);
    EXPECT_EQ(counts[129], 258);
    for (uint32_t lsb = 4; lsb <= 100; lsb += 2)
        picture(1, lsb);
    EXPECT_EQ(counts.back(), 356);
    // The highest LSB since the wrap was 100: the IDR continues at base + 101.
    picture(19, 0);
    EXPECT_EQ(counts.back(), 256 + 101);
    // The IDR became the new base at 357, so LSB 1 behind it gives 357 + 1 = 358.
    picture(1, 1);
    EXPECT_EQ(counts.back(), 358);
    // Checks the purpose of the running count: it grows strictly over the whole stream, across the
    // wrap and the second IDR.
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << i;

    // The presentation time is the count times the frame duration's units.
    int64_t time = 0;
    HEVCStreamInfo ten;
    Parse(ten, Concat({ParameterSets(), Pictures("K"), Pictures("P", 10)}));
    ASSERT_EQ(ten.GetPresentationTime(time), 0);
    // The count is 10 and a frame lasts 1001 units, which gives 10010. Decode time uses the
    // picture's zero-based index instead: 1 * 1001 = 1001.
    EXPECT_EQ(time, 10010);
    int index = -1;
    EXPECT_EQ(ten.GetPictureIndex(index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ten.GetDecodeTime(time), 0);
    EXPECT_EQ(time, 1001);
}

TEST(HEVCPicturesTest, SliceHeaderInputs) {
    // Two bits of num_extra_slice_header_bits come before slice_type.
    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, ParameterSets({}, {.extraBits = 2})), 0);
    SliceSettings s;
    s.sliceType = 0;
    // Must match the PPS. If the two differed, the parser would skip the wrong number of bits and
    // read slice_type from the wrong place.
    s.extraBits = 2;
    s.pocLsb = 7;
    ASSERT_EQ(Parse(info, SliceNal(s)), 0);
    EXPECT_EQ(info.SliceType, 0);
    EXPECT_EQ(info.PicOrderCntLsb, 7);

    // Dependent slice segments keep the picture's independent slice type.
    HEVCStreamInfo dependent;
    ASSERT_EQ(Parse(dependent, ParameterSets({}, {.dependentSlices = 1})), 0);
    ASSERT_EQ(Parse(dependent, SliceNal({.type = 19, .sliceType = 2})), 0);
    // 1920x1080 in 64-sample blocks: 510 of them, 9 address bits.
    const Bytes next = SliceNal({.first = 0, .dependent = 1, .dependentEnabled = 1, .addressBits = 9, .address = 255});
    ASSERT_EQ(Parse(dependent, next), 0);
    EXPECT_EQ(dependent.NonFirstSliceSegments, 1);
    EXPECT_EQ(dependent.DependentSliceSegment, 1);
    EXPECT_EQ(dependent.StartsIndependentSlice, 0);
    EXPECT_EQ(dependent.ISliceStats.count, 2);
    EXPECT_EQ(dependent.PictureCount, 1);
    // Preset to true so that the false below must have been written by the call. The return value
    // 0 is a status and says nothing about the flag.
    bool flag = true;
    EXPECT_EQ(dependent.IsFirstSliceInPicture(flag), 0);
    EXPECT_FALSE(flag);
    // State 0 is reported for a segment that is dependent, the opposite of the value in
    // DependentSliceSegment.
    EXPECT_EQ(dependent.GetDependentSliceSegmentState(), 0);

    // The parser on its own: a PPS record gives the inputs, none gives -101.
    const Bytes slice = Rbsp(SliceNal({.first = 0, .dependent = 1, .dependentEnabled = 1, .addressBits = 9, .address = 3}));
    HEVCSliceSegmentHeader header;
    EXPECT_EQ(HEVCParseSliceSegmentHeader(&header, slice.data(), static_cast<int32_t>(slice.size()), nullptr, nullptr,
                                          nullptr),
              kHEVCErrMissingMetadata);
    // Marks that the header could not be read for want of its parameter sets, as opposed to bad
    // data in the slice.
    EXPECT_EQ(header.InputsMissing, 1);
    // Records are looked up by id, 0 here. They are references into dependent, which must stay
    // alive while they are used.
    const HEVCSequenceParameterSet& sps = dependent.SpsRecords.at(0);
    const HEVCPictureParameterSet& pps = dependent.PpsRecords.at(0);
    ASSERT_EQ(HEVCParseSliceSegmentHeader(&header, slice.data(), static_cast<int32_t>(slice.size()), &sps, &pps,
                                          nullptr),
              0);
    EXPECT_EQ(header.slice_segment_address, 3u);
    EXPECT_EQ(header.dependent_slice_segment_flag, 1);
    EXPECT_EQ(HEVCParseSliceSegmentHeader(nullptr, slice.data(), 3, nullptr, nullptr, nullptr),
              kHEVCErrInvalidParameter);
}

TEST(HEVCPicturesTest, SliceBeforeItsParameterSets) {
    HEVCStreamInfo info;
    const Bytes stream = Concat({Pictures("K"), ParameterSets()});
    // Parsing ends at the first unit that fails, so the parameter sets behind the slice are not
    // reached and foundVPS stays false. The slice still enters the NAL unit statistics but not the
    // picture count.
    EXPECT_EQ(Parse(info, stream), kHEVCErrMissingMetadata);
    EXPECT_EQ(info.VclNalUnitStats.count, 1);
    EXPECT_EQ(info.PictureCount, 0);
    EXPECT_FALSE(info.foundVPS);
    // A slice whose header runs past its unit.
    Parse(info, ParameterSets());
    // After the two header bytes, 0x80 gives the first-slice flag and then seven zero bits. The
    // PPS id is an Exp-Golomb code still waiting for its 1 bit when the unit ends.
    EXPECT_EQ(Parse(info, {0, 0, 1, 0x02, 0x01, 0x80}), kHEVCErrInvalidData);
    EXPECT_EQ(info.PictureCount, 0);
    // A slice of its header alone: too short to parse.
    EXPECT_EQ(Parse(info, {0, 0, 1, 0x02, 0x01, 0x00}), kHEVCErrInvalidParameter);
}

TEST(HEVCPicturesTest, AccessUnitDelimitersAndPictureState) {
    HEVCStreamInfo info;
    Parse(info, Concat({ParameterSets(), Pictures("K")}));
    // Until a delimiter has been seen there is no access unit to count in, so the counters read -1
    // and not 0.
    EXPECT_EQ(info.PicturesInAccessUnit, -1);
    EXPECT_EQ(info.SliceSegmentsInAccessUnit, -1);

    ASSERT_EQ(Parse(info, AudNal(1)), 0);
    EXPECT_EQ(info.AudPicType, 1);
    // The delimiter starts the counters at 0 and moves the current picture's values to the
    // Previous fields, leaving the current count at -1 until a slice arrives.
    EXPECT_EQ(info.PicturesInAccessUnit, 0);
    EXPECT_EQ(info.PreviousPictureSliceType, 2);
    EXPECT_EQ(info.PreviousPicOrderCnt, 0);
    EXPECT_EQ(info.CurrentPicOrderCnt, -1);
    // Not VCL now.
    int value = 0;
    // Picture getters refuse to answer while the latest unit is a delimiter, so the earlier IDR's
    // values cannot be mistaken for current ones.
    EXPECT_EQ(info.GetPicOrderCnt(value), kHEVCErrNotVcl);
    EXPECT_EQ(info.GetPictureSliceTypeValue(), -1);
    EXPECT_EQ(info.GetFirstSliceInPictureState(), 2);

    ASSERT_EQ(Parse(info, Pictures("P", 4)), 0);
    EXPECT_EQ(info.PicturesInAccessUnit, 1);
    EXPECT_EQ(info.IndependentSlicesInAccessUnit, 1);
    EXPECT_EQ(info.SliceSegmentsInAccessUnit, 1);
    // The delimiter already moved the picture state on.
    EXPECT_EQ(info.PreviousPicOrderCnt, 0);
    EXPECT_EQ(info.GetPictureSliceType(value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(info.AudRepeatCounts.at(0), 1);
    EXPECT_EQ(info.GetAudPicType(value), 0);
    EXPECT_EQ(value, 1);
    const uint8_t short_[] = {35 << 1, 1};
    // ParseNalUnit takes a unit without its start code. A delimiter of two header bytes has no
    // picture type to read.
    EXPECT_EQ(info.ParseNalUnit(short_, 2), kHEVCErrInvalidParameter);
}

TEST(HEVCPicturesTest, HdrSeiValuesAreScaled) {
    HEVCStreamInfo info;
    const Bytes mastering = SeiNal(137, [](CBitBuffer& p) {
        for (uint32_t v : {8500u, 39850u, 6550u, 2300u, 35400u, 14600u})
            p.WriteBits(16, v);
        p.WriteBits(16, 15635);
        p.WriteBits(16, 16450);
        p.WriteBits(32, 10000000);
        p.WriteBits(32, 50);
        // Eight 16-bit and two 32-bit values are 24 bytes, and the builder expects bits.
        return 24 * 8;
    });
    const Bytes light = SeiNal(144, [](CBitBuffer& p) {
        p.WriteBits(16, 1000);
        p.WriteBits(16, 400);
        return 32;
    });
    ASSERT_EQ(Parse(info, Concat({ParameterSets(), mastering, light})), 0);
    // Chromaticities are coded in steps of 0.00002, so 8500 gives 0.17 and 39850 gives 0.797.
    // Luminance uses steps of 0.0001: 10000000 gives 1000 and 50 gives 0.005.
    EXPECT_NEAR(info.DisplayPrimariesX[0], 0.17, 1e-6);
    EXPECT_NEAR(info.DisplayPrimariesY[0], 0.797, 1e-6);
    EXPECT_NEAR(info.DisplayPrimariesX[2], 0.708, 1e-6);
    EXPECT_NEAR(info.WhitePointX, 0.3127, 1e-6);
    EXPECT_FLOAT_EQ(info.MaxDisplayMasteringLuminance, 1000.0f);
    EXPECT_NEAR(info.MinDisplayMasteringLuminance, 0.005, 1e-7);
    EXPECT_EQ(info.maxCLL, 1000);
    EXPECT_EQ(info.maxFALL, 400);
    EXPECT_EQ(info.PrefixSeiRepeatCounts.at(137), 1);
    EXPECT_EQ(info.LastNalKind, 5);

    // A message shorter than its syntax is refused and changes nothing.
    const Bytes cut = SeiNal(144, [](CBitBuffer& p) {
        p.WriteBits(16, 7);
        return 16;
    });
    EXPECT_EQ(Parse(info, cut), kHEVCErrInvalidData);
    // The 7 in the short message would have been the new maxCLL. It must not be stored before the
    // second value is known to be there.
    EXPECT_EQ(info.maxCLL, 1000);
    // A payload header that runs out, and a size beyond the unit.
    EXPECT_EQ(Parse(info, {0, 0, 1, 39 << 1, 1, 0xFF, 0xFF}), kHEVCErrOutOfData);
    EXPECT_EQ(Parse(info, {0, 0, 1, 39 << 1, 1, 144, 200, 0x11, 0x80}), kHEVCErrInvalidData);
    // User data is not read, so a size beyond the unit costs nothing and the
    // picture behind it is still parsed.
    const int64_t pictures = info.PictureCount;
    ASSERT_EQ(Parse(info, Concat({{0, 0, 1, 39 << 1, 1, 5, 200, 0x11, 0x80}, Pictures("K")})), 0);
    EXPECT_EQ(info.PrefixSeiRepeatCounts.at(5), 1);
    EXPECT_EQ(info.PictureCount, pictures + 1);
    // Unknown payload types are read but not stored.
    ASSERT_EQ(Parse(info, SeiNal(200, [](CBitBuffer& p) { p.WriteBits(8, 1); return 8; })), 0);
    // The message is accepted without an error but leaves no record, so the absence of a record
    // does not mean that no message came.
    EXPECT_EQ(info.PrefixSeiRecords.count(200), 0u);
    // A suffix message is stored apart and leaves the picture state.
    ASSERT_EQ(Parse(info, Pictures("K")), 0);
    ASSERT_EQ(Parse(info, SeiNal(5, [](CBitBuffer& p) { p.WriteBits(32, 0); return 32; }, false)), 0);
    EXPECT_EQ(info.SuffixSeiRepeatCounts.at(5), 1);
    EXPECT_EQ(info.LastNalKind, 7);
    int poc = -1;
    // The picture can still be queried after a suffix message, in contrast to a delimiter, since
    // it belongs to the picture before it.
    EXPECT_EQ(info.GetPicOrderCnt(poc), 0);
}

TEST(HEVCPicturesTest, PictureTimingNeedsFrameFieldInfo) {
    HEVCStreamInfo without;
    Parse(without, Concat({ParameterSets(), PicTimingSei(1, 0, 0)}));
    // Whether the message contains pic_struct depends on the SPS flag. Without the flag the bits
    // must not be read as one, so the field keeps its -1.
    EXPECT_EQ(without.PicStruct, -1);

    HEVCStreamInfo info;
    ASSERT_EQ(Parse(info, Concat({ParameterSets({.frameFieldInfo = 1}), PicTimingSei(1, 0, 0), PicTimingSei(2, 0, 1),
                                  PicTimingSei(2, 0, 0)})),
              0);
    // The mask gathers a bit for each pic_struct seen: 1 << 1 | 1 << 2 = 6. The plain fields show
    // the last message.
    EXPECT_EQ(info.PicStructMask, 6);
    EXPECT_EQ(info.PicStruct, 2);
    EXPECT_EQ(info.SourceScanType, 0);
    EXPECT_EQ(info.DuplicateFlag, 0);
    // The second message set the duplicate flag and the third cleared it; the global flag
    // remembers that it was once set.
    EXPECT_EQ(info.GlobalDuplicateFlag, 1);
    const HEVCSeiMessage& record = info.PrefixSeiRecords.at(1);
    EXPECT_EQ(record.pic_struct, 2);
    EXPECT_EQ(record.FrameFieldInfoPresentFlag, 1);
    EXPECT_EQ(record.CpbDpbDelaysPresentFlag, 0);
}

TEST(HEVCPicturesTest, TimeCodes) {
    HEVCStreamInfo info;
    Parse(info, ParameterSets());
    ASSERT_EQ(Parse(info, Concat({TimeCodeSei({.seconds = 5, .minutes = 4, .hours = 3, .frames = 10}), Pictures("K")})),
              0);
    int64_t timestamp = 0;
    ASSERT_EQ(info.GetClockTimestamp(timestamp), 0);
    // 03:04:05 is 11045 seconds at 60000 ticks each, plus 10 frames of 1001 ticks.
    EXPECT_EQ(timestamp, 60000LL * ((3 * 60 + 4) * 60 + 5) + 1001 * 10);
    uint32_t word = 0;
    int16_t frames = 0;
    ASSERT_EQ(info.GetTimeCode(word, frames), 0);
    // Hours, minutes and seconds are packed from the second-lowest byte upwards. The frame number
    // is returned separately.
    EXPECT_EQ(word, 3u << 8 | 4u << 16 | 5u << 24);
    EXPECT_EQ(frames, 10);

    // Seconds alone keep the hours and minutes given before.
    ASSERT_EQ(Parse(info, Concat({TimeCodeSei({.full = false, .seconds = 6, .frames = 2, .unitsFieldBased = 1,
                                               .offsetLength = 4, .offset = 0xF}),
                                  Pictures("P", 1)})),
              0);
    EXPECT_EQ(info.Hours[0], 3);
    EXPECT_EQ(info.Minutes[0], 4);
    EXPECT_EQ(info.Seconds[0], 6);
    // Four bits 1111 are signed and read as -1, not 15.
    EXPECT_EQ(info.TimeOffsetValue[0], -1);
    ASSERT_EQ(info.GetTimeCode(word, frames), 0);
    EXPECT_EQ(frames, 4);  // fields count twice
    // The offset is added in ticks and the doubled frame count is used: 11046 seconds, minus 1,
    // plus 4 frames of 1001.
    EXPECT_EQ(info.MaxClockTimestamp[0], 60000LL * ((3 * 60 + 4) * 60 + 6) - 1 + 1001 * 4);
    ASSERT_EQ(info.GetMinTimeCode(word, frames), 0);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(info.MaxTimeCode[0].seconds, 6);
    // Index 4 is outside the range and so a bad parameter. Index 1 is allowed but no clock was
    // sent for it, which gives -1.
    EXPECT_EQ(info.GetTimeCodeAt(4, word, frames), kHEVCErrInvalidParameter);
    EXPECT_EQ(info.GetTimeCodeAt(1, word, frames), -1);
    ASSERT_EQ(info.GetMinClockTimestamp(timestamp), 0);
    EXPECT_EQ(timestamp, 60000LL * ((3 * 60 + 4) * 60 + 5) + 1001 * 10);

    // A negative offset at 00:00:00 gives a negative clock timestamp, which
    // is a value like any other: the later, larger one leaves it the smallest.
    HEVCStreamInfo early;
    Parse(early, ParameterSets());
    Parse(early, Concat({TimeCodeSei({.seconds = 0, .minutes = 0, .hours = 0, .offsetLength = 4, .offset = 0xB}),
                         TimeCodeSei({.seconds = 1, .minutes = 0, .hours = 0}), Pictures("K")}));
    // 0xB in four bits is 1011, which is -5. If a negative minimum were treated as unset, the
    // later 60000 would replace it.
    EXPECT_EQ(early.MinClockTimestamp[0], -5);
    EXPECT_EQ(early.MaxClockTimestamp[0], 60000);

    // Dropped counts and unknown hours give no clock timestamp.
    HEVCStreamInfo partial;
    Parse(partial, Concat({ParameterSets(), TimeCodeSei({.full = false, .seconds = 1, .minutes = 2}), Pictures("K")}));
    EXPECT_EQ(partial.GetClockTimestamp(timestamp), -1);
    EXPECT_EQ(partial.GetTimeCode(word, frames), -1);
    HEVCStreamInfo dropped;
    Parse(dropped, Concat({ParameterSets(), TimeCodeSei({.seconds = 1, .minutes = 2, .hours = 0, .cntDropped = 1}),
                           Pictures("K")}));
    EXPECT_EQ(dropped.GetClockTimestamp(timestamp), -1);
    // The flag itself is still kept, so a caller can find out why there is no timestamp.
    EXPECT_EQ(dropped.CntDropped[0], 1);
}

TEST(HEVCPicturesTest, Names) {
    struct Case {
        // All name functions share this signature, so one table can hold rows for any of them.
        const char* (*name)(int);
        int value;
        const char* text;
    };
    // For several functions -1 gives "[UNKNOWN]" and other values outside the table "[INVALID]".
    // Numbers reserved inside a range have names of their own, such as RSV_VCL27 with the type
    // number built in.
    const Case cases[] = {
        {HEVCGetResultName, -101, "MISSING METADATA"},
        {HEVCGetResultName, -13, "INVALID DATA"},
        {HEVCGetResultName, -5, "[INVALID]"},
        {HEVCGetNalUnitTypeName, 21, "CRA"},
        {HEVCGetNalUnitTypeName, 27, "RSV_VCL27"},
        {HEVCGetNalUnitTypeName, 45, "RSV_NVCL45"},
        {HEVCGetNalUnitTypeName, 60, "UNSPEC"},
        {HEVCGetNalUnitTypeName, -1, "[UNKNOWN]"},
        {HEVCGetNalUnitTypeName, 64, "[INVALID]"},
        {HEVCGetNalUnitTypeDescription, 19, "IDR_W_RADL - Coded slice segment of an IDR picture"},
        {HEVCGetNalUnitTypeDescription, 50, "UNSPEC - Unspecified"},
        {HEVCGetNalUnitCategoryName, 6, "SOB"},
        {HEVCGetNalUnitCategoryDescription, 6, "EOB - End Of Bitstream"},
        {HEVCGetNalUnitCategoryName, 11, "[INVALID]"},
        {HEVCGetSeiPayloadTypeName, 137, "SEI_MASTERING_DISPLAY_COLOUR_VOLUME"},
        {HEVCGetSeiPayloadTypeName, 7, "SEI_RESERVED_MESSAGE"},
        {HEVCGetSeiPayloadTypeName, -1, "[UNKNOWN]"},
        {HEVCGetAspectRatioIdcName, 13, "160:99"},
        {HEVCGetAspectRatioIdcName, 100, "RESERVED"},
        {HEVCGetAspectRatioIdcName, 255, "EXTENDED"},
        {HEVCGetAspectRatioIdcName, 256, "[INVALID]"},
        {HEVCGetColourPrimariesName, 22, "EBU3213"},
        {HEVCGetColourPrimariesName, 13, "[INVALID]"},
        {HEVCGetTransferCharacteristicsName, 14, "BT2020 (Gamma 2.2, 10-bit)"},
        {HEVCGetTransferCharacteristicsName, 16, "PQ"},
        {HEVCGetTransferCharacteristicsName, 19, "[INVALID]"},
        {HEVCGetMatrixCoefficientsName, 0, "IDENTITY"},
        {HEVCGetMatrixCoefficientsName, 14, "ICgCr"},
        {HEVCGetChromaFormatName, 2, "4:2:2"},
        {HEVCGetTierName, 1, "HIGH"},
        {HEVCGetProfileName, 9, "ScreenContent"},
        {HEVCGetProfileName, 6, "[INVALID]"},
        {HEVCGetProfileName, 0, "[INVALID]"},
        {HEVCGetPicStructName, 12, "Bottom Field paired with next Top Field"},
        {HEVCGetSourceScanTypeName, 3, "RESERVED"},
        {HEVCGetVideoFormatName, 5, "UNSPEC"},
        {HEVCGetSliceTypeName, 2, "I"},
        {HEVCGetAudPicTypeName, 1, "P, I"},
        {HEVCGetColourComponentName, 2, "Cr"},
        {HEVCGetColourComponentName, -1, "[UNKNOWN]"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name(c.value), c.text) << c.value;
    EXPECT_EQ(HEVCGetSliceTypeChar(0), 'B');
    // The one-letter form keeps the two failures apart as well: '?' for -1 and '!' for a value
    // above the known types.
    EXPECT_EQ(HEVCGetSliceTypeChar(-1), '?');
    EXPECT_EQ(HEVCGetSliceTypeChar(3), '!');
    // 181 and 182 stand on either side of a boundary between known and unknown types.
    EXPECT_TRUE(HEVCIsKnownSeiPayloadType(181));
    EXPECT_FALSE(HEVCIsKnownSeiPayloadType(182));
    EXPECT_FALSE(HEVCIsKnownSeiPayloadType(-1));
}

}  // namespace
