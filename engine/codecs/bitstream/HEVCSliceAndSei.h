#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/HEVCNalUnit.h"

// The records of what the analyser reads from HEVC pictures: the start of a
// slice segment header, the access unit delimiter and one SEI message
// (ITU-T H.265 7.3.6, 7.3.2.5, D.2). Members carry the syntax element names.

// The beginning of a slice segment header, up to slice_pic_order_cnt_lsb.
// The four CamelCase members are the inputs the parser used, from the
// parameter sets or the stream description.
struct HEVCSliceSegmentHeader {
    uint8_t InputsMissing = 0;
    HEVCNalUnitHeader header;
    int first_slice_segment_in_pic_flag = 0;
    int no_output_of_prior_pics_flag = 0;
    uint32_t slice_pic_parameter_set_id = 0;
    int DependentSliceSegmentsEnabledFlag = 0;
    int dependent_slice_segment_flag = 0;
    uint32_t slice_segment_address = 0;
    int NumExtraSliceHeaderBits = 0;
    uint32_t slice_type = 0;
    int OutputFlagPresentFlag = 0;
    int pic_output_flag = 0;
    int SeparateColourPlaneFlag = 0;
    int colour_plane_id = 0;
    uint32_t slice_pic_order_cnt_lsb = 0;
};

struct HEVCAccessUnitDelimiter {
    HEVCNalUnitHeader header;
    int pic_type = 0;
};

// A time code: valid when hours <= 23, minutes and seconds <= 59 and frames
// >= 0. Ordered by hours, minutes, seconds, then frames.
struct HEVCTimeCode {
    uint8_t reserved = 0;
    uint8_t hours = 255;
    uint8_t minutes = 255;
    uint8_t seconds = 255;
    int16_t frames = -1;

    bool IsValid() const { return hours <= 23 && minutes <= 59 && seconds <= 59 && frames >= 0; }
    // The reserved byte, hours, minutes and seconds, in that order from the
    // lowest byte of the word up.
    uint32_t Word() const;
};

bool operator<(const HEVCTimeCode& a, const HEVCTimeCode& b);
bool operator==(const HEVCTimeCode& a, const HEVCTimeCode& b);

// One clock of a time code SEI message (D.2.27).
struct HEVCClockTimestamp {
    int clock_timestamp_flag = 0;
    int units_field_based_flag = 0;
    int counting_type = 0;
    int full_timestamp_flag = 0;
    int discontinuity_flag = 0;
    int cnt_dropped_flag = 0;
    uint16_t n_frames = 0;
    int seconds_value = 0;
    int minutes_value = 0;
    int hours_value = 0;
    int seconds_flag = 0;
    int minutes_flag = 0;
    int hours_flag = 0;
    int time_offset_length = 0;
    int32_t time_offset_value = 0;
    // Set when clockTimestamp was derived (D.3.27).
    uint8_t valid = 0;
    int64_t clockTimestamp = 0;
};

// One SEI message. Only the members of its payloadType are filled.
struct HEVCSeiMessage {
    HEVCNalUnitHeader header;
    int payloadType = 0;
    int payloadSize = 0;

    // Mastering display colour volume (137), scaled: primaries and white point
    // in units of 0.00002, luminances in candela per square metre. Primaries
    // 0, 1, 2 are green, blue and red.
    float display_primaries_x[3] = {};
    float display_primaries_y[3] = {};
    float white_point_x = 0;
    float white_point_y = 0;
    float max_display_mastering_luminance = 0;
    float min_display_mastering_luminance = 0;

    // Content light level (144).
    uint16_t max_content_light_level = 0;
    uint16_t max_pic_average_light_level = 0;

    // Time code (136).
    int num_clock_ts = 0;
    HEVCClockTimestamp clocks[4];

    // Picture timing (1): the frame-field values; the CPB and DPB delays are
    // not read and stay 0.
    int FrameFieldInfoPresentFlag = 0;
    int pic_struct = 0;
    int source_scan_type = 0;
    int duplicate_flag = 0;
    int CpbDpbDelaysPresentFlag = 0;
    uint32_t au_cpb_removal_delay_minus1 = 0;
    uint32_t pic_dpb_output_delay = 0;
    uint32_t pic_dpb_output_du_delay = 0;

    // Recovery point (6).
    int recovery_poc_cnt = 0;
    int exact_match_flag = 0;
    int broken_link_flag = 0;
};
