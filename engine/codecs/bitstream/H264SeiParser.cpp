/*
 * Walks the messages of one SEI unit, strips emulation prevention from each payload and decodes
 * buffering period, picture timing and recovery point into the stream record. The first two have
 * field widths and optional parts set by the SPS's VUI, so they are refused until the SPS flag is
 * set. Each decoder fills a local structure and stores it only if the reads stayed inside the
 * message. The seen flags tell callers which of the stored structures to use.
 */
#include <algorithm>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"

namespace {

// Sizes the message buffer in H264ParseSEI, and is also the largest payload size accepted there.
constexpr int32_t kMaxSeiPayload = 8192;

// The clock timestamps that follow each pic_struct value 0 to 8.
constexpr int kClockTimestampCount[9] = {1, 1, 1, 2, 2, 3, 3, 2, 3};

bool ParseBufferingPeriod(CBitBuffer& bits, H264StreamInfo& info) {
    if (!(info.nalTypesSeen & kH264SeenSPS))
        return false;
    const H264VUIParameters& vui = info.sps.vui;
    H264BufferingPeriod period;
    period.seq_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    // Reads one delay and offset pair per CPB entry. The count is held to 32, and both values
    // share one width: a length_minus1 of 23 means 24 bits each. The NAL pairs precede the VCL
    // pairs in the message, so the two calls below must keep their order.
    auto readPairs = [&](const H264HRDParameters& hrd, int32_t* delay, int32_t* offset) {
        const int count = std::min(hrd.cpb_cnt_minus1, 31) + 1;
        const int length = hrd.initial_cpb_removal_delay_length_minus1 + 1;
        for (int i = 0; i < count; ++i) {
            delay[i] = static_cast<int32_t>(bits.ReadBits(length));
            offset[i] = static_cast<int32_t>(bits.ReadBits(length));
        }
    };
    if (vui.nal_hrd_parameters_present_flag)
        readPairs(vui.nal_hrd, period.nal_initial_cpb_removal_delay, period.nal_initial_cpb_removal_delay_offset);
    if (vui.vcl_hrd_parameters_present_flag)
        readPairs(vui.vcl_hrd, period.vcl_initial_cpb_removal_delay, period.vcl_initial_cpb_removal_delay_offset);
    // A message that ends too early leaves the earlier period in the record; the caller then
    // clears the flag, so the flag must be tested before the period is used.
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return false;
    info.bufferingPeriod = period;
    return true;
}

bool ParsePicTiming(CBitBuffer& bits, H264StreamInfo& info) {
    if (!(info.nalTypesSeen & kH264SeenSPS))
        return false;
    const H264VUIParameters& vui = info.sps.vui;
    H264PicTiming timing;
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag) {
        // The delays occur once even when both HRDs are present, and the NAL HRD's widths then
        // take precedence.
        const H264HRDParameters& hrd = vui.nal_hrd_parameters_present_flag ? vui.nal_hrd : vui.vcl_hrd;
        timing.cpb_removal_delay = static_cast<int32_t>(bits.ReadBits(hrd.cpb_removal_delay_length_minus1 + 1));
        timing.dpb_output_delay = static_cast<int32_t>(bits.ReadBits(hrd.dpb_output_delay_length_minus1 + 1));
    }
    if (vui.pic_struct_present_flag) {
        timing.pic_struct = static_cast<int32_t>(bits.ReadBits(4));
        // The four-bit value can reach 15, past the table's end. Values 9 to 15 get no timestamps,
        // and the message is still accepted; a value of 5 gives three.
        const int count = timing.pic_struct <= 8 ? kClockTimestampCount[timing.pic_struct] : 0;
        // Without any HRD the time offset is 24 bits wide. A length of 0 means the field is
        // absent, and the loop then skips it.
        const int offsetLength = vui.nal_hrd_parameters_present_flag   ? vui.nal_hrd.time_offset_length
                                 : vui.vcl_hrd_parameters_present_flag ? vui.vcl_hrd.time_offset_length
                                                                       : 24;
        for (int i = 0; i < count; ++i) {
            H264ClockTimestamp& ts = timing.clock[i];
            ts.clock_timestamp_flag = static_cast<int32_t>(bits.ReadBit());
            // A cleared flag takes just this one bit, and the next timestamp follows directly.
            if (!ts.clock_timestamp_flag)
                continue;
            ts.ct_type = static_cast<int32_t>(bits.ReadBits(2));
            ts.nuit_field_based_flag = static_cast<int32_t>(bits.ReadBit());
            ts.counting_type = static_cast<int32_t>(bits.ReadBits(5));
            ts.full_timestamp_flag = static_cast<int32_t>(bits.ReadBit());
            ts.discontinuity_flag = static_cast<int32_t>(bits.ReadBit());
            ts.cnt_dropped_flag = static_cast<int32_t>(bits.ReadBit());
            ts.n_frames = static_cast<int32_t>(bits.ReadBits(8));
            if (ts.full_timestamp_flag) {
                ts.seconds_value = static_cast<int32_t>(bits.ReadBits(6));
                ts.minutes_value = static_cast<int32_t>(bits.ReadBits(6));
                ts.hours_value = static_cast<int32_t>(bits.ReadBits(5));
            } else {
                // In the short form each unit is present only if the smaller one was: seconds,
                // then minutes, then hours. Parts left out keep the structure's initial values.
                ts.seconds_flag = static_cast<int32_t>(bits.ReadBit());
                if (ts.seconds_flag) {
                    ts.seconds_value = static_cast<int32_t>(bits.ReadBits(6));
                    ts.minutes_flag = static_cast<int32_t>(bits.ReadBit());
                    if (ts.minutes_flag) {
                        ts.minutes_value = static_cast<int32_t>(bits.ReadBits(6));
                        ts.hours_flag = static_cast<int32_t>(bits.ReadBit());
                        if (ts.hours_flag)
                            ts.hours_value = static_cast<int32_t>(bits.ReadBits(5));
                    }
                }
            }
            if (offsetLength > 0)
                ts.time_offset = static_cast<int32_t>(bits.ReadBits(offsetLength));
        }
    }
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return false;
    info.picTiming = timing;
    return true;
}

// Needs no SPS, as its field widths are fixed. On failure the caller keeps the flag as it was, so
// an earlier recovery point stays in force.
bool ParseRecoveryPoint(CBitBuffer& bits, H264StreamInfo& info) {
    H264RecoveryPoint point;
    point.recovery_frame_cnt = static_cast<int32_t>(bits.ReadUE());
    point.exact_match_flag = static_cast<int32_t>(bits.ReadBit());
    point.broken_link_flag = static_cast<int32_t>(bits.ReadBit());
    point.changing_slice_group_idc = static_cast<int32_t>(bits.ReadBits(2));
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return false;
    info.recoveryPoint = point;
    return true;
}

// Copies `size` payload bytes without emulation prevention, stopping early at
// a start code or 00 00 02; returns the bytes copied and the input consumed.
int32_t CopySeiPayload(const uint8_t* in, int32_t available, int32_t size, uint8_t* out, int32_t& consumed) {
    uint32_t history = 0xFFFF;
    int32_t copied = 0;
    int32_t i = 0;
    // `size` counts bytes after stripping, so more input may be consumed than is copied: for size
    // 4, the input 00 00 03 01 05 yields 00 00 01 05 and consumes 5.
    while (copied < size && i < available) {
        const uint8_t b = in[i];
        if ((history & 0xFFFF) == 0 && b <= 2)
            break;
        ++i;
        history = (history << 8) | b;
        if ((history & 0xFFFFFF) == 3)
            continue;
        out[copied++] = b;
    }
    consumed = i;
    return copied;
}

}  // namespace

void H264ParseSEI(const uint8_t* payload, int32_t available, H264StreamInfo& info) {
    // Cleared for each SEI unit, so the mask describes only the latest one, while the nalTypesSeen
    // flags last across units.
    info.seiPayloadTypesSeen = 0;
    uint8_t message[kMaxSeiPayload];
    int32_t pos = 0;
    while (available - pos >= 4) {
        int32_t type = 0;
        // Each FF adds 255 and the first other byte ends the sum, so FF 0A means 265. The bound
        // stops a long run of FF bytes from growing the sum without limit; the size below is coded
        // the same way.
        while (pos < available && payload[pos] == 0xFF && type <= kMaxSeiPayload) {
            type += 255;
            ++pos;
        }
        if (pos >= available)
            return;
        type += payload[pos++];
        int32_t size = 0;
        while (pos < available && payload[pos] == 0xFF && size <= kMaxSeiPayload) {
            size += 255;
            ++pos;
        }
        if (pos >= available)
            return;
        size += payload[pos++];
        // The size limit protects the message buffer. Trailing bits or bytes of a following unit
        // that do not form a fitting message end the walk here or at the copy check below.
        if (type > 127 || size == 0 || size > kMaxSeiPayload || size > available - pos)
            return;
        int32_t consumed = 0;
        const int32_t copied = CopySeiPayload(payload + pos, available - pos, size, message, consumed);
        // The raw size check cannot see emulation bytes or a start code inside the payload, so a
        // short copy is caught here, before the type is recorded.
        if (copied < size)
            return;
        pos += consumed;

        // Recorded before decoding, so a refused message still counts. Types 64 to 127 share bits
        // with 0 to 63: type 70 sets bit 6.
        info.seiPayloadTypesSeen |= uint64_t{1} << (type % 64);
        // The reader covers this message alone, so a decoder that reads too far overruns instead
        // of taking bits from the next message.
        CBitBuffer bits(message, size);
        switch (type) {
            case 0:
                if (ParseBufferingPeriod(bits, info))
                    info.nalTypesSeen |= kH264SeenBufferingPeriod;
                else
                    info.nalTypesSeen &= ~uint32_t{kH264SeenBufferingPeriod};
                break;
            case 1:
                if (ParsePicTiming(bits, info))
                    info.nalTypesSeen |= kH264SeenPicTiming;
                else
                    info.nalTypesSeen &= ~uint32_t{kH264SeenPicTiming};
                break;
            case 6:
                if (ParseRecoveryPoint(bits, info))
                    info.nalTypesSeen |= kH264SeenRecoveryPoint;
                break;
            default:
                break;
        }
    }
}
