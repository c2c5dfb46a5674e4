// HEVCStreamInfo: slices, access unit delimiters and SEI messages, with the
// picture state and statistics they feed.

#include <algorithm>
#include <climits>

#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

// The base of the picture order count stops short of overflowing; a stream
// would need years of pictures to get there.
constexpr int64_t kMaxPicOrderCntBase = INT_MAX - (int64_t{1} << 17);

}  // namespace

// HandleAud calls this before it blanks the current fields, HandleVcl when a picture starts
// without a delimiter. Either way it has to run before anything overwrites the current values, or
// the finished picture is lost.
void HEVCStreamInfo::ShiftPictureState() {
    PreviousPictureSliceType = CurrentPictureSliceType;
    PreviousPicOrderCnt = CurrentPicOrderCnt;
    PreviousDecodeTime = CurrentDecodeTime;
    for (int i = 0; i < 4; ++i) {
        PreviousTimeCode[i] = CurrentTimeCode[i];
        PreviousClockTimestamp[i] = CurrentClockTimestamp[i];
    }
}

// Extends the LSB of the picture order count to a full count. With m 256, base 0 and highest LSB
// 250, an LSB of 3 gives 259 and leaves the base alone; a late LSB of 251 still gives 251; an LSB
// of 64 then moves the base to 256 and gives 320.
void HEVCStreamInfo::UpdatePicOrderCnt(int nalType) {
    const int64_t m = MaxPicOrderCntLsb;
    const int64_t lsb = PicOrderCntLsb;
    int64_t base = PicOrderCntBase;
    int64_t count = 0;
    if (m > 0 && HighestPicOrderCntLsb > 3 * (m / 4) && lsb < m / 4) {
        // The LSB wrapped; the base moves on once the LSB has left the
        // first quarter, so late pictures from before the wrap still fit.
        PocWrapPending = 1;
        count = base + m + lsb;
    } else if (PocWrapPending && lsb >= m / 4 && lsb < m / 2) {
        PocWrapPending = 0;
        base = std::min(base + m, kMaxPicOrderCntBase);
        HighestPicOrderCntLsb = static_cast<int>(lsb);
        count = base + lsb;
    } else if (HEVCIsIdrNalType(nalType) && HighestPicOrderCntLsb > 0) {
        // An IDR picture restarts the LSB, so the base steps one past the highest LSB: base 0 and
        // highest 40 give a new base of 41, and counts keep rising.
        base = std::min(base + HighestPicOrderCntLsb + 1, kMaxPicOrderCntBase);
        HighestPicOrderCntLsb = 0;
        count = base + lsb;
    } else {
        count = base + lsb;
    }
    PicOrderCntBase = static_cast<int>(base);
    CurrentPicOrderCnt = static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

// Counts the unit's bytes before parsing, so a slice whose header fails still shows in
// VclNalUnitStats but changes nothing further down. SliceType is read from this object, not from
// the local header, so the parse has to come first.
int HEVCStreamInfo::HandleVcl(const uint8_t* unit, int32_t available, int32_t length) {
    VclNalUnitStats.Add(length);
    HEVCSliceSegmentHeader header;
    const int result = HEVCParseSliceSegmentHeader(&header, unit, available, nullptr, nullptr, this);
    if (result != kHEVCSuccess)
        return result;

    const int type = header.header.nal_unit_type;
    const bool first = header.first_slice_segment_in_pic_flag != 0;
    const bool dependent = header.dependent_slice_segment_flag != 0;
    // Adds bytes for each segment but a picture only for its first: an IDR picture in three
    // segments adds three lengths and one picture, under both the IRAP and the IDR totals.
    auto countKey = [&](bool matches, HEVCCountAndBytes& slices, int64_t& pictures) {
        if (!matches)
            return;
        slices.Add(length);
        if (first)
            ++pictures;
    };
    countKey(HEVCIsIrapNalType(type), IrapSliceStats, IrapPictures);
    countKey(HEVCIsBlaNalType(type), BlaSliceStats, BlaPictures);
    countKey(HEVCIsCraNalType(type), CraSliceStats, CraPictures);
    countKey(HEVCIsIdrNalType(type), IdrSliceStats, IdrPictures);

    if (first) {
        // A negative counter means no access unit is being counted; HandleAud starts the count by
        // setting it to 0.
        if (PicturesInAccessUnit >= 0)
            ++PicturesInAccessUnit;
        // The first picture adds no time. With a duration of 1001, the third picture has brought
        // the total up by 2002.
        if (PictureCount > 0 && FrameDurationUnits > 0)
            AccumulatedTicks += FrameDurationUnits;
        ++PictureCount;
    } else {
        ++NonFirstSliceSegments;
    }
    if ((first || !dependent) && IndependentSlicesInAccessUnit >= 0)
        ++IndependentSlicesInAccessUnit;
    if (SliceSegmentsInAccessUnit >= 0)
        ++SliceSegmentsInAccessUnit;

    switch (SliceType) {
        case 0: BSliceStats.Add(length); break;
        case 1: PSliceStats.Add(length); break;
        case 2: ISliceStats.Add(length); break;
        default: break;
    }
    if (first) {
        switch (SliceType) {
            case 0: ++BPictures; break;
            case 1: ++PPictures; break;
            case 2:
                ++IPictures;
                GopStructure = std::move(CurrentGopStructure);
                CurrentGopStructure.clear();
                break;
            default: break;
        }
        CurrentGopStructure.push_back(HEVCIsIrapNalType(type) ? 'K' : HEVCGetSliceTypeChar(SliceType));
    }

    FirstSliceInPicture = first ? 1 : 0;
    DependentSliceSegment = dependent ? 1 : 0;
    StartsIndependentSlice = first ? 1 : 1 - DependentSliceSegment;

    // After a delimiter the shift has already been done; a second one would copy the -1
    // placeholders over the previous picture's values.
    if (AudPending)
        AudPending = 0;
    else if (first)
        ShiftPictureState();
    // A dependent segment belongs to the slice before it, so the picture keeps the type and count
    // already set.
    if (!dependent) {
        CurrentPictureSliceType = SliceType;
        UpdatePicOrderCnt(type);
    }

    CurrentDecodeTime = AccumulatedTicks;
    for (int i = 0; i < 4; ++i) {
        HEVCTimeCode code;
        code.hours = static_cast<uint8_t>(Hours[i]);
        code.minutes = static_cast<uint8_t>(Minutes[i]);
        code.seconds = static_cast<uint8_t>(Seconds[i]);
        // Field-based units count double: a flag of 1 with 12 frames gives 24.
        code.frames = static_cast<int16_t>((UnitsFieldBased[i] + 1) * NFrames[i]);
        CurrentTimeCode[i] = code;
        CurrentClockTimestamp[i] = ClockTimestamp[i];
    }
    LastNalWasVcl = 1;
    LastNalKind = 6;
    return kHEVCSuccess;
}

// Ends the previous picture and opens an access unit: the counters go to 0 and the picture fields
// to -1 until HandleVcl fills them. A failed parse returns before any of this.
int HEVCStreamInfo::HandleAud(const uint8_t* unit, int32_t length) {
    HEVCAccessUnitDelimiter aud;
    const int result = HEVCParseAUD(&aud, unit, length, this);
    if (result != kHEVCSuccess)
        return result;
    AudRecords[0] = aud;
    ++AudRepeatCounts[0];
    AudPicType = aud.pic_type;
    PicturesInAccessUnit = 0;
    IndependentSlicesInAccessUnit = 0;
    SliceSegmentsInAccessUnit = 0;
    FirstSliceInPicture = -1;
    StartsIndependentSlice = -1;
    DependentSliceSegment = -1;
    ShiftPictureState();
    CurrentPictureSliceType = -1;
    CurrentPicOrderCnt = -1;
    CurrentDecodeTime = -1;
    for (int i = 0; i < 4; ++i) {
        CurrentTimeCode[i] = HEVCTimeCode{};
        CurrentClockTimestamp[i] = -1;
    }
    AudPending = 1;
    LastNalWasVcl = 0;
    LastNalKind = 1;
    return kHEVCSuccess;
}

// Keeps the latest message of each known payload type, with prefix and suffix messages apart. An
// unknown type only updates the last-unit state.
int HEVCStreamInfo::HandleSei(const uint8_t* unit, int32_t length) {
    HEVCSeiMessage message;
    const int result = HEVCParseSEI(&message, unit, length, this);
    if (result != kHEVCSuccess)
        return result;
    const bool prefix = message.header.nal_unit_type == kHEVCNalPrefixSei;
    const int key = HEVCGetSeiPayloadType(unit, length);
    if (HEVCIsKnownSeiPayloadType(key)) {
        const auto id = static_cast<uint32_t>(key);
        (prefix ? PrefixSeiRecords : SuffixSeiRecords)[id] = message;
        StoreNalUnit(prefix ? PrefixSeiNalUnits : SuffixSeiNalUnits, id, unit, length);
        ++(prefix ? PrefixSeiRepeatCounts : SuffixSeiRepeatCounts)[id];
    }
    // A suffix message follows the slices of its picture, so only a prefix one ends the run of
    // slices.
    if (prefix)
        LastNalWasVcl = 0;
    LastNalKind = prefix ? 5 : 7;
    return kHEVCSuccess;
}
