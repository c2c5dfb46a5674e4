/*
 * Turns one unescaped NAL unit at a time into a plain record: a slice segment header, an access
 * unit delimiter or the first SEI message. Each parser checks its arguments, resets the record,
 * decodes the two-byte NAL header and then reads the payload from the third byte on. The slice and
 * SEI parsers also take values from the stream description that decide which bits are present, so
 * parameter sets have to reach it before the units that depend on them. They write back to it only
 * after the overrun check, so a truncated unit leaves it as it was. The time code operators at the
 * end serve the smallest and largest codes kept there.
 */
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"

#include <algorithm>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

// The smallest number of bits that can hold the values 0 to n - 1. A picture of 30 by 17 coding
// tree blocks has 510 of them: 256 is too small and 512 is enough, so the result is 9. For n of 1
// or less the result is 0, and no address bits are read. The 64-bit type keeps the shift defined
// for int-sized arguments.
int CeilLog2(int64_t n) {
    int bits = 0;
    while ((int64_t{1} << bits) < n)
        ++bits;
    return bits;
}

// A slice-header input: from the record when there is one, else from the
// stream description; false when neither has it.
bool Input(bool haveRecord, int recordValue, const HEVCStreamInfo* stream, int streamValue, int& out) {
    // The record wins even when the stream holds another value, because the stream only remembers
    // the last parameter set parsed, which need not be the one this slice refers to.
    if (haveRecord) {
        out = recordValue;
        return true;
    }
    if (!stream || streamValue == -1)
        return false;
    out = streamValue;
    return true;
}

// Fields read before the missing input stay in the record, so after -101 the caller can still use
// those that came first, such as slice_pic_parameter_set_id.
int Missing(HEVCSliceSegmentHeader& record) {
    record.InputsMissing = 1;
    return kHEVCErrMissingMetadata;
}

}  // namespace

// The fields have no markers of their own: each read starts where the one before ended, so a
// skipped or wrongly sized field shifts all that follow. That is why a missing input ends the
// parse instead of being replaced by a default.
int HEVCParseSliceSegmentHeader(HEVCSliceSegmentHeader* record, const uint8_t* nal, int32_t length,
                                const HEVCSequenceParameterSet* sps, const HEVCPictureParameterSet* pps,
                                HEVCStreamInfo* stream) {
    // Two bytes of NAL header and at least one of payload; the buffer below starts behind the
    // header.
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCSliceSegmentHeader{};
    HEVCSliceSegmentHeader& h = *record;
    HEVCParseNalUnitHeader(&h.header, nal, length);
    CBitBuffer b(nal + 2, length - 2);
    const int type = h.header.nal_unit_type;

    h.first_slice_segment_in_pic_flag = static_cast<int>(b.ReadBits(1));
    // This flag is coded only for IRAP pictures; reading it for other types would take the first
    // bit of the parameter set id.
    if (HEVCIsIrapNalType(type))
        h.no_output_of_prior_pics_flag = static_cast<int>(b.ReadBits(1));
    h.slice_pic_parameter_set_id = b.ReadUE();
    // The flag and the id above need no parameter set, so they are filled in even when the caller
    // has none to give.
    if (!sps && !pps && !stream)
        return Missing(h);

    // The first segment of a picture carries neither the dependent flag nor an address; both stay
    // 0, which is the right address for it.
    if (!h.first_slice_segment_in_pic_flag) {
        int enabled = 0;
        if (pps) {
            enabled = pps->dependent_slice_segments_enabled_flag;
        } else if (stream && stream->DependentSliceSegmentsEnabledFlag != -1) {
            enabled = stream->DependentSliceSegmentsEnabledFlag == 1;
        } else {
            return Missing(h);
        }
        h.DependentSliceSegmentsEnabledFlag = enabled;
        if (enabled)
            h.dependent_slice_segment_flag = static_cast<int>(b.ReadBits(1));
        int ctbs = 0;
        if (!Input(sps != nullptr, sps ? sps->PicSizeInCtbsY : 0, stream, stream ? stream->PicSizeInCtbsY : -1, ctbs))
            return Missing(h);
        // The address is a fixed-length field whose width follows from the picture size, so a size
        // from the wrong SPS would misplace every later field.
        h.slice_segment_address = b.ReadBits(CeilLog2(ctbs));
    }
    // A header cut short would be read on as zero bits (a made-up slice type
    // and picture order count): refused.
    if (h.dependent_slice_segment_flag)
        return b.HasOverrun() ? kHEVCErrInvalidData : kHEVCSuccess;

    // A dependent segment has returned by now, without touching the stream: it has no slice type
    // or picture order count of its own to report.
    int extraBits = 0;
    int outputFlag = 0;
    int separatePlane = 0;
    // All three inputs are fetched before the next bit is read, so on failure none of the fields
    // below is partly filled.
    if (!Input(pps != nullptr, pps ? pps->num_extra_slice_header_bits : 0, stream,
               stream ? stream->NumExtraSliceHeaderBits : -1, extraBits) ||
        !Input(pps != nullptr, pps ? pps->output_flag_present_flag : 0, stream,
               stream ? stream->OutputFlagPresentFlag : -1, outputFlag) ||
        !Input(sps != nullptr, sps ? sps->separate_colour_plane_flag : 0, stream,
               stream ? stream->SeparateColorPlaneFlag : -1, separatePlane))
        return Missing(h);
    h.NumExtraSliceHeaderBits = extraBits;
    h.OutputFlagPresentFlag = outputFlag == 1;
    h.SeparateColourPlaneFlag = separatePlane != 0;
    // The reserved bits have no meaning here but stand in front of slice_type, so they must be
    // stepped over.
    b.SkipBits(extraBits);
    h.slice_type = b.ReadUE();
    if (h.OutputFlagPresentFlag)
        h.pic_output_flag = static_cast<int>(b.ReadBits(1));
    if (h.SeparateColourPlaneFlag)
        h.colour_plane_id = static_cast<int>(b.ReadBits(2));
    // IDR pictures do not code the LSB; it stays 0 and is reported to the stream as 0.
    if (!HEVCIsIdrNalType(type)) {
        int lsbMinus4 = 0;
        if (!Input(sps != nullptr, sps ? sps->log2_max_pic_order_cnt_lsb_minus4 : 0, stream,
                   stream ? stream->Log2MaxPicOrderCntLsbMinus4 : -1, lsbMinus4))
            return Missing(h);
        // The width is coded less 4: a stored 4 gives 8 bits, so the LSB runs from 0 to 255.
        h.slice_pic_order_cnt_lsb = b.ReadBits(lsbMinus4 + 4);
    }
    if (b.HasOverrun())
        return kHEVCErrInvalidData;
    if (stream) {
        // A slice_type past INT_MAX would turn negative, and -1 reads as an
        // unknown kind: kept at 255, which reads as invalid.
        stream->SliceType = static_cast<int>(std::min<uint32_t>(h.slice_type, 255));
        stream->PicOrderCntLsb = static_cast<int>(h.slice_pic_order_cnt_lsb);
        // A running maximum over the slices parsed with this stream; it does not drop when the LSB
        // wraps around.
        stream->HighestPicOrderCntLsb = std::max(stream->HighestPicOrderCntLsb, stream->PicOrderCntLsb);
    }
    return kHEVCSuccess;
}

int HEVCParseAUD(HEVCAccessUnitDelimiter* record, const uint8_t* nal, int32_t length, HEVCStreamInfo*) {
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCAccessUnitDelimiter{};
    HEVCParseNalUnitHeader(&record->header, nal, length);
    // The top three bits of the first payload byte: 0x50 is 0101 0000 in binary and gives 2.
    record->pic_type = nal[2] >> 5;
    return kHEVCSuccess;
}

namespace {

// payloadType or payloadSize: bytes of 255 added up to the first that is not.
bool ReadSeiNumber(const uint8_t* nal, int32_t length, int32_t& pos, int& value) {
    // On success pos stands behind the last byte used, ready for the next number. The bytes FF 05
    // give 255 + 5 = 260, while a single 89 gives 137. A closing byte is required, so FF 00 is 255
    // but FF at the end of the data fails.
    value = 0;
    while (pos < length) {
        const uint8_t byte = nal[pos++];
        // Millions of 0xFF bytes would overflow the sum: stop well before.
        if (value > (1 << 24))
            return false;
        value += byte;
        if (byte != 0xFF)
            return true;
    }
    return false;
}

// Fills the record only; the stream is left to ApplyTimeCode, which runs once the whole message is
// known to be there. The two-bit count is at most 3, so the loop stays inside the four clocks.
void ReadTimeCode(CBitBuffer& b, HEVCSeiMessage& m) {
    m.num_clock_ts = static_cast<int>(b.ReadBits(2));
    for (int i = 0; i < m.num_clock_ts; ++i) {
        HEVCClockTimestamp& c = m.clocks[i];
        c.clock_timestamp_flag = static_cast<int>(b.ReadBits(1));
        // An absent clock is just this one bit; its other members keep their zeros and the next
        // clock follows at once.
        if (!c.clock_timestamp_flag)
            continue;
        c.units_field_based_flag = static_cast<int>(b.ReadBits(1));
        c.counting_type = static_cast<int>(b.ReadBits(5));
        c.full_timestamp_flag = static_cast<int>(b.ReadBits(1));
        c.discontinuity_flag = static_cast<int>(b.ReadBits(1));
        c.cnt_dropped_flag = static_cast<int>(b.ReadBits(1));
        c.n_frames = static_cast<uint16_t>(b.ReadBits(9));
        if (c.full_timestamp_flag) {
            c.seconds_value = static_cast<int>(b.ReadBits(6));
            c.minutes_value = static_cast<int>(b.ReadBits(6));
            c.hours_value = static_cast<int>(b.ReadBits(5));
        } else {
            // The short form nests its parts from the smallest up: minutes can only follow
            // seconds, and hours only minutes. A part left out reads as 0 in the record, so its
            // flag has to be checked to tell it from a real 0.
            c.seconds_flag = static_cast<int>(b.ReadBits(1));
            if (c.seconds_flag) {
                c.seconds_value = static_cast<int>(b.ReadBits(6));
                c.minutes_flag = static_cast<int>(b.ReadBits(1));
                if (c.minutes_flag) {
                    c.minutes_value = static_cast<int>(b.ReadBits(6));
                    c.hours_flag = static_cast<int>(b.ReadBits(1));
                    if (c.hours_flag)
                        c.hours_value = static_cast<int>(b.ReadBits(5));
                }
            }
        }
        c.time_offset_length = static_cast<int>(b.ReadBits(5));
        // A length of 0 means that no offset is coded. Otherwise the length is the offset's own
        // width in bits, up to 31, sign included.
        if (c.time_offset_length > 0)
            c.time_offset_value = b.ReadSignedBits(c.time_offset_length);
    }
}

// Takes a time code message into the stream: the values it carries, then the
// clock timestamps and the smallest and largest time codes.
void ApplyTimeCode(HEVCSeiMessage& m, HEVCStreamInfo& s) {
    // The stream keeps hours, minutes and seconds per clock between messages, and the derived
    // timestamp also goes back into the message record.
    s.NumClockTs = m.num_clock_ts;
    for (int i = 0; i < m.num_clock_ts; ++i) {
        HEVCClockTimestamp& c = m.clocks[i];
        if (!c.clock_timestamp_flag)
            continue;
        s.UnitsFieldBased[i] = c.units_field_based_flag;
        s.CountingType[i] = c.counting_type;
        s.Discontinuity[i] = c.discontinuity_flag;
        s.CntDropped[i] = c.cnt_dropped_flag;
        s.NFrames[i] = c.n_frames;
        // A part the message leaves out keeps its earlier value. With 01:02:03 in the stream, a
        // message carrying only 5 seconds gives 01:02:05.
        if (c.full_timestamp_flag || c.seconds_flag)
            s.Seconds[i] = c.seconds_value;
        if (c.full_timestamp_flag || c.minutes_flag)
            s.Minutes[i] = c.minutes_value;
        if (c.full_timestamp_flag || c.hours_flag)
            s.Hours[i] = c.hours_value;
        s.TimeOffsetLength[i] = c.time_offset_length;
        s.TimeOffsetValue[i] = c.time_offset_value;
        // A negative part has not been received yet, so no full time exists. With cnt_dropped_flag
        // set, the values above are still taken but neither a timestamp nor a time code is
        // derived.
        if (s.Hours[i] < 0 || s.Minutes[i] < 0 || s.Seconds[i] < 0 || c.cnt_dropped_flag)
            continue;
        // Field-based counts are doubled: n_frames 12 with the flag set gives 24. The nine-bit
        // count yields at most 511 * 2 = 1022, which fits the 16-bit member below.
        const int64_t frames = int64_t{c.n_frames} * (c.units_field_based_flag + 1);
        // Without timing information there is no clock to count in, but the time code below needs
        // none and is still recorded.
        if (s.FrameDurationUnits > 0 && s.FrameDurationTimeScale > 0) {
            const int64_t seconds = (int64_t{s.Hours[i]} * 60 + s.Minutes[i]) * 60 + s.Seconds[i];
            // Counted in ticks of the time scale. With a scale of 30000 and 1001 units per tick,
            // 00:00:02 with 5 frames and no offset gives 30000 * 2 + 1001 * 5 = 65005.
            c.clockTimestamp = s.FrameDurationTimeScale * seconds + c.time_offset_value + s.FrameDurationUnits * frames;
            c.valid = 1;
            s.ClockTimestamp[i] = c.clockTimestamp;
            if (s.MinClockTimestamp[i] == -1 || c.clockTimestamp < s.MinClockTimestamp[i])
                s.MinClockTimestamp[i] = c.clockTimestamp;
            if (s.MaxClockTimestamp[i] == -1 || c.clockTimestamp > s.MaxClockTimestamp[i])
                s.MaxClockTimestamp[i] = c.clockTimestamp;
        }
        HEVCTimeCode code;
        code.hours = static_cast<uint8_t>(s.Hours[i]);
        code.minutes = static_cast<uint8_t>(s.Minutes[i]);
        code.seconds = static_cast<uint8_t>(s.Seconds[i]);
        code.frames = static_cast<int16_t>(frames);
        // Hours past 23 or minutes past 59 fit the fields; such a code would
        // replace a valid smallest or largest one and leave it unknown.
        if (!code.IsValid())
            continue;
        // A default time code has hours of 255 and is invalid, so the first valid code becomes
        // both the smallest and the largest.
        if (!s.MinTimeCode[i].IsValid() || code < s.MinTimeCode[i])
            s.MinTimeCode[i] = code;
        if (!s.MaxTimeCode[i].IsValid() || s.MaxTimeCode[i] < code)
            s.MaxTimeCode[i] = code;
    }
}

}  // namespace

// Works in two passes over payloadType: the first switch reads bits into the record, the second
// copies the record to the stream. The overrun check between them is what keeps a truncated
// message out of the stream, so new payloads need their reads above it and their stream updates
// below.
int HEVCParseSEI(HEVCSeiMessage* record, const uint8_t* nal, int32_t length, HEVCStreamInfo* stream) {
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCSeiMessage{};
    HEVCSeiMessage& m = *record;
    HEVCParseNalUnitHeader(&m.header, nal, length);
    int32_t pos = 2;
    if (!ReadSeiNumber(nal, length, pos, m.payloadType) || !ReadSeiNumber(nal, length, pos, m.payloadSize))
        return kHEVCErrOutOfData;
    // The payload is read no further than the NAL unit goes, whatever its size
    // claims; a message it cuts short is refused below once a field overruns.
    CBitBuffer b(nal + pos, std::min(m.payloadSize, length - pos));
    const bool prefix = m.header.nal_unit_type == kHEVCNalPrefixSei;
    if (!prefix)
        return kHEVCSuccess;  // User data is skipped; nothing else of a suffix SEI is read.

    switch (m.payloadType) {
        case 1:
            // The presence flag comes from the SPS. While it is unknown the layout cannot be told,
            // so nothing is read and the message still succeeds.
            if (!stream || stream->FrameFieldInfoPresentFlag == -1)
                break;
            m.FrameFieldInfoPresentFlag = stream->FrameFieldInfoPresentFlag;
            if (m.FrameFieldInfoPresentFlag == 1) {
                m.pic_struct = static_cast<int>(b.ReadBits(4));
                m.source_scan_type = static_cast<int>(b.ReadBits(2));
                m.duplicate_flag = static_cast<int>(b.ReadBits(1));
            }
            break;
        case 6:
            // Signed, since the recovery point may precede the current picture in output order.
            // These values stay in the record; the second switch has no case for them.
            m.recovery_poc_cnt = b.ReadSE();
            m.exact_match_flag = static_cast<int>(b.ReadBits(1));
            m.broken_link_flag = static_cast<int>(b.ReadBits(1));
            break;
        case 136:
            ReadTimeCode(b, m);
            break;
        case 137:
            // Each coordinate is a 16-bit integer in steps of 0.00002: 13250 becomes 0.265. All x
            // and y pairs come before the white point.
            for (int c = 0; c < 3; ++c) {
                m.display_primaries_x[c] = static_cast<float>(b.ReadBits(16) * 0.00002);
                m.display_primaries_y[c] = static_cast<float>(b.ReadBits(16) * 0.00002);
            }
            m.white_point_x = static_cast<float>(b.ReadBits(16) * 0.00002);
            m.white_point_y = static_cast<float>(b.ReadBits(16) * 0.00002);
            // Luminances are 32-bit integers in steps of 0.0001 candela per square metre: 10000000
            // becomes 1000.
            m.max_display_mastering_luminance = static_cast<float>(b.ReadBits(32) * 0.0001);
            m.min_display_mastering_luminance = static_cast<float>(b.ReadBits(32) * 0.0001);
            break;
        case 144:
            m.max_content_light_level = static_cast<uint16_t>(b.ReadBits(16));
            m.max_pic_average_light_level = static_cast<uint16_t>(b.ReadBits(16));
            break;
        default:
            // User data (4, 5) is skipped; other messages are not read.
            break;
    }
    // Fields past the message's end would read as zeros (mastering values of
    // 0, a time code of 00:00:00): the message is refused and changes nothing.
    if (b.HasOverrun())
        return kHEVCErrInvalidData;
    if (!stream)
        return kHEVCSuccess;

    HEVCStreamInfo& s = *stream;
    switch (m.payloadType) {
        case 1:
            if (m.FrameFieldInfoPresentFlag == 1) {
                s.PicStruct = m.pic_struct;
                // One bit per pic_struct seen so far; the four-bit value keeps the shift between 0
                // and 15.
                s.PicStructMask |= 1 << m.pic_struct;
                s.SourceScanType = m.source_scan_type;
                s.DuplicateFlag = m.duplicate_flag;
                // Once 1 it stays 1: duplicate flags of 0, 1, 0 leave it at 1, while DuplicateFlag
                // follows the latest message.
                if (s.GlobalDuplicateFlag != 1)
                    s.GlobalDuplicateFlag = m.duplicate_flag;
            }
            break;
        case 136:
            ApplyTimeCode(m, s);
            break;
        case 137:
            for (int c = 0; c < 3; ++c) {
                s.DisplayPrimariesX[c] = m.display_primaries_x[c];
                s.DisplayPrimariesY[c] = m.display_primaries_y[c];
            }
            s.WhitePointX = m.white_point_x;
            s.WhitePointY = m.white_point_y;
            s.MaxDisplayMasteringLuminance = m.max_display_mastering_luminance;
            s.MinDisplayMasteringLuminance = m.min_display_mastering_luminance;
            break;
        case 144:
            s.maxCLL = m.max_content_light_level;
            s.maxFALL = m.max_pic_average_light_level;
            break;
        default:
            break;
    }
    return kHEVCSuccess;
}

// Shifts the bytes in from seconds down to reserved: 01:02:03 with a reserved byte of 0 gives
// 0x03020100. The frames are not part of the word, and since seconds are on top, comparing words
// does not compare times.
uint32_t HEVCTimeCode::Word() const {
    const uint8_t bytes[4] = {reserved, hours, minutes, seconds};
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
        word = (word << 8) | bytes[i];
    return word;
}

// The reserved byte takes no part here or in the equality below, so two codes are equal exactly
// when neither is less than the other.
bool operator<(const HEVCTimeCode& a, const HEVCTimeCode& b) {
    if (a.hours != b.hours)
        return a.hours < b.hours;
    if (a.minutes != b.minutes)
        return a.minutes < b.minutes;
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    return a.frames < b.frames;
}

bool operator==(const HEVCTimeCode& a, const HEVCTimeCode& b) {
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}
