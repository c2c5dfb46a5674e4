/*
 * Plain storage for one set of HRD syntax elements.
 */
#pragma once

#include <cstdint>
#include <vector>

// hrd_parameters() of the VUI.
struct H2HostHrdParameters {
    uint32_t cpb_cnt_minus1 = 0;
    uint32_t bit_rate_scale = 0;
    uint32_t cpb_size_scale = 0;
    std::vector<uint32_t> bit_rate_value_minus1;
    std::vector<uint32_t> cpb_size_value_minus1;
    std::vector<uint32_t> cbr_flag;
    // The delay lengths are coded minus 1: 23 stands for 24 bits, the length inferred when no HRD
    // is sent.
    uint32_t initial_cpb_removal_delay_length_minus1 = 23;
    uint32_t cpb_removal_delay_length_minus1 = 23;
    uint32_t dpb_output_delay_length_minus1 = 23;
    uint32_t time_offset_length = 24;
};
