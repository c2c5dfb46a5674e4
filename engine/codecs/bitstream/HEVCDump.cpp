/*
 * Prints parsed HEVC structures as indented text, one element per line, in the order the bitstream
 * syntax carries them. The dumpers read records that are already parsed and decide from the stored
 * flags which lines to print, mirroring the conditions under which an element is coded. Everything
 * they write goes through HEVCDumpPrint, which formats a line, indents it by nesting level and
 * hands it to a process-wide sink guarded by a mutex. In the labels "->" marks a syntax element as
 * read and "=>" a value derived from such elements. The text helpers in between serve reports that
 * show -1 as unknown.
 */
#include "engine/codecs/bitstream/HEVCDump.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/codecs/bitstream/FormatString.h"
#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCResult.h"

namespace {

// The default sink. It writes by length, so the text needs no terminator, and flushes on each call
// so that a line is not left in the stdio buffer if the process ends abruptly.
void StandardOutput(void*, const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

// The output target shared by the whole process. The function and its context belong together, so
// both are read and replaced under the mutex; otherwise a line could reach a new sink with the old
// context.
struct Sink {
    std::mutex mutex;
    HEVCDumpSink sink = &StandardOutput;
    void* context = nullptr;
};

// A function-local static is built on first use, and thread-safely, so dumping also works from the
// static initialisers of other files.
Sink& TheSink() {
    static Sink sink;
    return sink;
}

// One element line: "<prefix><name>: <value>".
void Field(int level, const char* prefix, const char* name, int64_t value) {
    // int64_t is long on some platforms and long long on others; the cast makes the argument match
    // %lld on both.
    HEVCDumpPrint(level, "%s%s: %lld\n", prefix, name, static_cast<long long>(value));
}

// Prints one element of a syntax array, with the index in brackets as the standard writes it, for
// example "vps->vps_max_num_reorder_pics[2]: 1".
void IndexedField(int level, const char* prefix, const char* name, int index, int64_t value) {
    HEVCDumpPrint(level, "%s%s[%d]: %lld\n", prefix, name, index, static_cast<long long>(value));
}

// The name goes straight to %s, so the lookup that supplies it has to give a string for
// out-of-range values too.
void NamedField(int level, const char* prefix, const char* name, int value, const char* valueName) {
    HEVCDumpPrint(level, "%s%s: %d ===> %s\n", prefix, name, value, valueName);
}

// Prints the tick length with the rate it implies, which is scale divided by units: 1001 units at
// a scale of 24000 print as "1001 ===> 23.98fps". Zero units print 0.00fps in place of a division
// by zero.
void RateField(int level, const char* prefix, const char* name, uint32_t units, uint32_t scale) {
    HEVCDumpPrint(level, "%s%s: %u ===> %.2ffps\n", prefix, name, units,
                  units ? static_cast<double>(scale) / units : 0.0);
}

}  // namespace

// Element lines named after their members.
#define HEVC_FIELD(level, prefix, record, member) Field(level, prefix, #member, (record).member)

// Installs a sink and hands back the old one, so a caller can redirect the output for a while and
// then restore it with the returned function and context. A null sink selects standard output and
// drops the context. The old context has to stay alive until this returns, because a line in
// progress on another thread holds the lock while it uses it.
HEVCDumpSink HEVCSetDumpSink(HEVCDumpSink sink, void* context, void** previousContext) {
    Sink& s = TheSink();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The default is reported as null rather than as a file-local function; passing that null back
    // in restores standard output.
    HEVCDumpSink previous = s.sink == &StandardOutput ? nullptr : s.sink;
    if (previousContext)
        *previousContext = s.context;
    s.sink = sink ? sink : &StandardOutput;
    s.context = sink ? context : nullptr;
    return previous;
}

// Formats the complete line before taking the lock, then delivers it in one sink call, so lines
// from several threads do not mix within a line, though whole dumps may interleave. The sink runs
// with the lock held: it must not call HEVCDumpPrint or HEVCSetDumpSink itself, as the mutex is
// not recursive.
void HEVCDumpPrint(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Four spaces per level, so level 2 gives eight. A negative level prints without indentation;
    // converted to size_t it would ask for an enormous string. Only the start of the text is
    // indented, so a format with inner line breaks gets no indentation after them.
    std::string text = level > 0 ? std::string(static_cast<size_t>(level) * 4, ' ') : std::string();
    text += FormatStringV(format, arguments);
    va_end(arguments);
    Sink& s = TheSink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink(s.context, text.data(), text.size());
}

// Here -1 is the marker for an unknown value, so a real -1 cannot be shown by this function. The
// suffix, such as a unit, is left out when the value is unknown.
void HEVCDumpValueLine(int level, const char* label, int value, const char* suffix) {
    if (value == -1)
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", label);
    else
        HEVCDumpPrint(level, "%s: %d%s\n", label, value, suffix);
}

// The unknown marker -1 is exactly representable as a float, so comparing with == is reliable. A
// negative precision selects the six decimals of plain %f; otherwise precision 2 prints 23.976 as
// "23.98". The width of 0 passed to %*.*f means no padding.
void HEVCDumpFloatLine(int level, const char* label, float value, int precision, const char* suffix) {
    if (value == -1.0f)
        HEVCDumpPrint(level, "%s: [UNKNOWN]\n", label);
    else if (precision < 0)
        HEVCDumpPrint(level, "%s: %f%s\n", label, static_cast<double>(value), suffix);
    else
        HEVCDumpPrint(level, "%s: %*.*f%s\n", label, 0, precision, static_cast<double>(value), suffix);
}

// Returns the text instead of printing it, for callers that build a line from several values; the
// marker is the same -1 as in HEVCDumpFloatLine.
std::string HEVCFloatText(float value) {
    return value == -1.0f ? "[UNKNOWN]" : FormatString("%f", static_cast<double>(value));
}

// Unlike HEVCDumpFloatLine, this has no branch for a negative precision: printf treats one given
// through * as absent, which again yields six decimals.
std::string HEVCFloatText(float value, int precision) {
    return value == -1.0f ? "[UNKNOWN]" : FormatString("%*.*f", 0, precision, static_cast<double>(value));
}

std::string HEVCIntegerText(int value) { return value == -1 ? "[UNKNOWN]" : FormatString("%d", value); }

// Has no unknown marker, so -1 prints as "-1". Text of 20 characters or more comes back empty: the
// largest positive value has 19 digits and passes, while values from -1000000000000000000
// downwards need 20 characters with the sign and do not.
std::string HEVCInteger64Text(int64_t value) {
    std::string text = FormatString("%lld", static_cast<long long>(value));
    return text.size() < 20 ? text : std::string();
}

// Groups the digits in threes with apostrophes, for example 1234567 as 1'234'567 and -1000 as
// -1'000. The sign is put on last so that it does not count as a digit when the groups are placed.
std::string HEVCGroupedText(int64_t value) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so the smallest value has one too.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = FormatString("%llu", static_cast<unsigned long long>(magnitude));
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Groups are counted from the right: with seven digits a mark goes in before i = 1 (six
        // left) and i = 4 (three left). The i > 0 test keeps 123456 from starting with a mark.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += '\'';
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

// Subtracts two time codes field by field and then borrows upwards, from frames to hours. At 25
// fps, 01:00:00:00 minus 00:59:59:20 starts as 1, -59, -59, -20 and ends as 00:00:00:05. Max must
// not lie before min: nothing is left to borrow from beyond the hours, and the cast to uint8_t
// would turn -1 into 255.
HEVCTimeCode HEVCTimeCodeDifference(const HEVCTimeCode& max, const HEVCTimeCode& min, double frameRate,
                                    int* digits) {
    // The factor lifts fractional rates over the next whole number before truncation: 23.976 gives
    // 24.02 and so 24, 29.97 gives 30.03 and so 30, while a plain 25 gives 25.05 and stays 25.
    // Plain truncation would make 23.976 borrow only 23 frames.
    const int framesPerSecond = static_cast<int>(frameRate * 1.002);
    int frames = max.frames - min.frames;
    int seconds = max.seconds - min.seconds;
    int minutes = max.minutes - min.minutes;
    int hours = max.hours - min.hours;
    // The borrows have to run from the smallest unit up, since each one may push the next unit
    // below zero. One borrow per unit is enough while the frame numbers stay below framesPerSecond
    // and the seconds and minutes below 60.
    if (frames < 0) {
        frames += framesPerSecond;
        --seconds;
    }
    if (seconds < 0) {
        seconds += 60;
        --minutes;
    }
    if (minutes < 0) {
        minutes += 60;
        --hours;
    }
    // Reports how many digits the whole frame rate has, for callers that pad the frame number: 24
    // gives 2 and 120 gives 3. A rate below 10, zero included, gives 1.
    if (digits) {
        int n = 1;
        for (int v = framesPerSecond; v >= 10; v /= 10)
            ++n;
        *digits = n;
    }
    HEVCTimeCode difference;
    difference.hours = static_cast<uint8_t>(hours);
    difference.minutes = static_cast<uint8_t>(minutes);
    difference.seconds = static_cast<uint8_t>(seconds);
    difference.frames = static_cast<int16_t>(frames);
    return difference;
}

// Prints the general profile, tier and level and then the sub-layer entries. The caller passes the
// sub-layer count because the structure is nested in a VPS or SPS, which is where that number is
// coded. Null prints nothing.
void HEVCDumpProfileTierLevel(const HEVCProfileTierLevel* ptl, int maxNumSubLayersMinus1, int level) {
    if (!ptl)
        return;
    const HEVCProfileTierLevel& p = *ptl;
    const char* prefix = "ptl->";
    // HEVC_FIELD turns the member's own identifier into the label, so renaming a member in the
    // record also changes the dumped text.
    HEVC_FIELD(level, prefix, p, general_profile_space);
    // The tier name is looked up only up to 1; a larger value prints as [INVALID] without reaching
    // the lookup.
    HEVCDumpPrint(level, "%s: %d ===> tier %s\n", "ptl->general_tier_flag", p.general_tier_flag,
                  p.general_tier_flag <= 1 ? HEVCGetTierName(p.general_tier_flag) : "[INVALID]");
    HEVCDumpPrint(level, "%s: %d ===> profile %s\n", "ptl->general_profile_idc", p.general_profile_idc,
                  HEVCGetProfileName(p.general_profile_idc));
    // The 32 flags are collected into one string first because each HEVCDumpPrint call is a
    // separate indented line.
    std::string flags;
    for (int j = 0; j < 32; ++j)
        flags += FormatString(" %d", p.general_profile_compatibility_flag[j]);
    HEVCDumpPrint(level, "%s[]:%s\n", "ptl->general_profile_compatibility_flag", flags.c_str());
    // The source is named only when exactly one of the two flags is set. With both or neither, the
    // flags alone do not settle the scan type, and the lines show just the numbers.
    const bool progressive = p.general_progressive_source_flag && !p.general_interlaced_source_flag;
    const bool interlaced = p.general_interlaced_source_flag && !p.general_progressive_source_flag;
    HEVCDumpPrint(level, "%s: %d%s\n", "ptl->general_progressive_source_flag", p.general_progressive_source_flag,
                  progressive ? " ===> progressive" : "");
    HEVCDumpPrint(level, "%s: %d%s\n", "ptl->general_interlaced_source_flag", p.general_interlaced_source_flag,
                  interlaced ? " ===> interlaced" : "");
    HEVC_FIELD(level, prefix, p, general_non_packed_constraint_flag);
    HEVC_FIELD(level, prefix, p, general_frame_only_constraint_flag);
    // The level is coded as thirty times its number, so 93 prints as level 3.1 and 120 as level
    // 4.0.
    HEVCDumpPrint(level, "%s: %d ===> level %01.1f\n", "ptl->general_level_idc", p.general_level_idc,
                  p.general_level_idc / 30.0);
    // Covers the sub-layers below the highest one, since the general fields above describe the
    // highest. With maxNumSubLayersMinus1 at 2, entries 0 and 1 are printed; at 0 there are none.
    // The second bound keeps the index at 7 or less whatever the caller passes.
    for (int i = 0; i < maxNumSubLayersMinus1 && i < 8; ++i) {
        const HEVCSubLayerProfileTierLevel& s = p.sub_layers[i];
        IndexedField(level, prefix, "sub_layer_profile_present_flag", i, s.sub_layer_profile_present_flag);
        IndexedField(level, prefix, "sub_layer_level_present_flag", i, s.sub_layer_level_present_flag);
        // Profile and level are signalled separately for each sub-layer, so either group can
        // appear without the other.
        if (s.sub_layer_profile_present_flag) {
            IndexedField(level, prefix, "sub_layer_profile_space", i, s.sub_layer_profile_space);
            IndexedField(level, prefix, "sub_layer_tier_flag", i, s.sub_layer_tier_flag);
            IndexedField(level, prefix, "sub_layer_profile_idc", i, s.sub_layer_profile_idc);
            std::string subFlags;
            for (int j = 0; j < 32; ++j)
                subFlags += FormatString(" %d", s.sub_layer_profile_compatibility_flag[j]);
            HEVCDumpPrint(level, "%s[%d][]:%s\n", "ptl->sub_layer_profile_compatibility_flag", i, subFlags.c_str());
            IndexedField(level, prefix, "sub_layer_progressive_source_flag", i, s.sub_layer_progressive_source_flag);
            IndexedField(level, prefix, "sub_layer_interlaced_source_flag", i, s.sub_layer_interlaced_source_flag);
            IndexedField(level, prefix, "sub_layer_non_packed_constraint_flag", i,
                         s.sub_layer_non_packed_constraint_flag);
            IndexedField(level, prefix, "sub_layer_frame_only_constraint_flag", i,
                         s.sub_layer_frame_only_constraint_flag);
        }
        if (s.sub_layer_level_present_flag)
            IndexedField(level, prefix, "sub_layer_level_idc", i, s.sub_layer_level_idc);
    }
}

// Prints the lists by transform size (sizeId 0 to 3 for 4x4 to 32x32) and matrix. A list that is
// predicted shows only its reference delta; one sent explicitly shows its coefficients. Null
// prints nothing.
void HEVCDumpScalingListData(const HEVCScalingList* list, int level) {
    if (!list)
        return;
    for (int sizeId = 0; sizeId < 4; ++sizeId) {
        // The largest size has just two lists, stored at matrixId 0 and 3, so the step becomes 3
        // there; the smaller sizes use all six.
        for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            HEVCDumpPrint(level, "%s[%d][%d]: %d\n", "sld->scaling_list_pred_mode_flag", sizeId, matrixId,
                          list->scaling_list_pred_mode_flag[sizeId][matrixId]);
            // A clear flag means that the list is copied from a reference list or the default, so
            // no coefficients were coded for it. The delta says which, and the rest of the loop
            // body is skipped.
            if (!list->scaling_list_pred_mode_flag[sizeId][matrixId]) {
                HEVCDumpPrint(level, "%s[%d][%d]: %u\n", "sld->scaling_list_pred_matrix_id_delta", sizeId,
                              matrixId, list->scaling_list_pred_matrix_id_delta[sizeId][matrixId]);
                continue;
            }
            // Only 16x16 and 32x32 lists carry a separate DC value. Its table starts at those
            // sizes, hence sizeId - 2: sizeId 2 reads row 0 and sizeId 3 row 1.
            if (sizeId > 1)
                HEVCDumpPrint(level, "%s[%d][%d]: %d\n", "sld->scaling_list_dc_coef_minus8", sizeId - 2, matrixId,
                              list->scaling_list_dc_coef_minus8[sizeId - 2][matrixId]);
            std::string coefficients;
            for (int c : list->ScalingList[sizeId][matrixId])
                coefficients += FormatString(" %d", c);
            HEVCDumpPrint(level, "%s[%d][%d][]:%s\n", "sld->ScalingList", sizeId, matrixId, coefficients.c_str());
        }
    }
}

// Prints the bit rate and buffer size of each CPB specification. It is called once for the NAL and
// once for the VCL parameters of a sub-layer; the lines look the same for both, so their order
// tells them apart. The sub-picture flag comes from the enclosing HRD structure, as this one does
// not store it.
void HEVCDumpSubLayerHrdParameters(const HEVCSubLayerHrdParameters* hrd, int sub_pic_hrd_params_present_flag,
                                   int level) {
    if (!hrd)
        return;
    const char* prefix = "sub_hrd->";
    // The number of lines follows the stored specifications rather than cpb_cnt_minus1, so the
    // loop cannot run past the vector.
    for (size_t i = 0; i < hrd->cpb.size(); ++i) {
        const HEVCCpbSpecification& c = hrd->cpb[i];
        const int index = static_cast<int>(i);
        IndexedField(level, prefix, "bit_rate_value_minus1", index, c.bit_rate_value_minus1);
        IndexedField(level, prefix, "cpb_size_value_minus1", index, c.cpb_size_value_minus1);
        if (sub_pic_hrd_params_present_flag) {
            IndexedField(level, prefix, "cpb_size_du_value_minus1", index, c.cpb_size_du_value_minus1);
            IndexedField(level, prefix, "bit_rate_du_value_minus1", index, c.bit_rate_du_value_minus1);
        }
        IndexedField(level, prefix, "cbr_flag", index, c.cbr_flag);
    }
}

// Prints HRD parameters in two parts: the common part, only if the caller says it was coded, and
// then one group per sub-layer. The VPS passes its stored flag for each set, while the VUI passes
// 1. Null prints nothing.
void HEVCDumpHrdParameters(const HEVCHrdParameters* hrd, int commonInfPresentFlag, int maxNumSubLayersMinus1,
                           int level) {
    if (!hrd)
        return;
    const HEVCHrdParameters& h = *hrd;
    const char* prefix = "hrd->";
    if (commonInfPresentFlag) {
        HEVC_FIELD(level, prefix, h, nal_hrd_parameters_present_flag);
        HEVC_FIELD(level, prefix, h, vcl_hrd_parameters_present_flag);
        // The scales and field lengths are shared by the NAL and VCL parameters, so they are coded
        // when at least one of those is present.
        if (h.nal_hrd_parameters_present_flag || h.vcl_hrd_parameters_present_flag) {
            HEVC_FIELD(level, prefix, h, sub_pic_hrd_params_present_flag);
            if (h.sub_pic_hrd_params_present_flag) {
                HEVC_FIELD(level, prefix, h, tick_divisor_minus2);
                HEVC_FIELD(level, prefix, h, du_cpb_removal_delay_increment_length_minus1);
                HEVC_FIELD(level, prefix, h, sub_pic_cpb_params_in_pic_timing_sei_flag);
                HEVC_FIELD(level, prefix, h, dpb_output_delay_du_length_minus1);
            }
            HEVC_FIELD(level, prefix, h, bit_rate_scale);
            HEVC_FIELD(level, prefix, h, cpb_size_scale);
            if (h.sub_pic_hrd_params_present_flag)
                HEVC_FIELD(level, prefix, h, cpb_size_du_scale);
            HEVC_FIELD(level, prefix, h, initial_cpb_removal_delay_length_minus1);
            HEVC_FIELD(level, prefix, h, au_cpb_removal_delay_length_minus1);
            HEVC_FIELD(level, prefix, h, dpb_output_delay_length_minus1);
        }
    }
    // Unlike the profile and tier loop, this one includes the highest sub-layer, hence <=: with
    // maxNumSubLayersMinus1 at 0, entry 0 is still printed. The vector size limits the index if
    // the count claims more.
    for (size_t i = 0; i < h.sub_layers.size() && static_cast<int>(i) <= maxNumSubLayersMinus1; ++i) {
        const HEVCHrdSubLayer& s = h.sub_layers[i];
        const int index = static_cast<int>(i);
        IndexedField(level, prefix, "fixed_pic_rate_general_flag", index, s.fixed_pic_rate_general_flag);
        // When the general flag is set, the within-CVS flag is not coded but inferred to be 1, so
        // it gets no line here.
        if (!s.fixed_pic_rate_general_flag)
            IndexedField(level, prefix, "fixed_pic_rate_within_cvs_flag", index, s.fixed_pic_rate_within_cvs_flag);
        // This reads the within-CVS flag even when the line above left it out, so the branch
        // depends on the record holding the inferred value too. The flag decides between the
        // picture duration and the low-delay flag.
        if (s.fixed_pic_rate_within_cvs_flag)
            IndexedField(level, prefix, "elemental_duration_in_tc_minus1", index, s.elemental_duration_in_tc_minus1);
        else
            IndexedField(level, prefix, "low_delay_hrd_flag", index, s.low_delay_hrd_flag);
        // The CPB count is coded only without low delay, so a low-delay sub-layer has no count
        // line.
        if (!s.low_delay_hrd_flag)
            IndexedField(level, prefix, "cpb_cnt_minus1", index, s.cpb_cnt_minus1);
        // The NAL block has to come before the VCL block, following the syntax. These flags are
        // taken from the record even if the common part was not printed.
        if (h.nal_hrd_parameters_present_flag)
            HEVCDumpSubLayerHrdParameters(&s.nal, h.sub_pic_hrd_params_present_flag, level + 1);
        if (h.vcl_hrd_parameters_present_flag)
            HEVCDumpSubLayerHrdParameters(&s.vcl, h.sub_pic_hrd_params_present_flag, level + 1);
    }
}

// Prints a VPS, with its profile and HRD structures one level deeper. Returns
// kHEVCErrInvalidParameter for null and success otherwise; the contents are not validated.
int HEVCDumpVPS(const HEVCVideoParameterSet* vps, int level) {
    if (!vps)
        return kHEVCErrInvalidParameter;
    const HEVCVideoParameterSet& v = *vps;
    const char* prefix = "vps->";
    HEVC_FIELD(level, prefix, v, vps_video_parameter_set_id);
    HEVC_FIELD(level, prefix, v, vps_base_layer_internal_flag);
    HEVC_FIELD(level, prefix, v, vps_base_layer_available_flag);
    HEVC_FIELD(level, prefix, v, vps_max_layers_minus1);
    HEVC_FIELD(level, prefix, v, vps_max_sub_layers_minus1);
    HEVC_FIELD(level, prefix, v, vps_temporal_id_nesting_flag);
    HEVCDumpPrint(level, "%s: 0x%X\n", "vps->vps_reserved_0xffff_16bits",
                  static_cast<unsigned>(v.vps_reserved_0xffff_16bits));
    HEVCDumpProfileTierLevel(&v.profile_tier_level, v.vps_max_sub_layers_minus1, level + 1);
    HEVC_FIELD(level, prefix, v, vps_sub_layer_ordering_info_present_flag);
    // Without the ordering flag, one set of values is coded, for the highest sub-layer, and
    // applies to all of them. With vps_max_sub_layers_minus1 at 2 the loop prints only entry 2
    // when the flag is clear, and entries 0 to 2 when it is set. The cap of 7 keeps the array
    // index bounded for larger stored values.
    const int maxSub = std::min(v.vps_max_sub_layers_minus1, 7);
    for (int i = v.vps_sub_layer_ordering_info_present_flag ? 0 : maxSub; i <= maxSub; ++i) {
        IndexedField(level, prefix, "vps_max_dec_pic_buffering_minus1", i, v.vps_max_dec_pic_buffering_minus1[i]);
        IndexedField(level, prefix, "vps_max_num_reorder_pics", i, v.vps_max_num_reorder_pics[i]);
        IndexedField(level, prefix, "vps_max_latency_increase_plus1", i, v.vps_max_latency_increase_plus1[i]);
    }
    HEVC_FIELD(level, prefix, v, vps_max_layer_id);
    HEVC_FIELD(level, prefix, v, vps_num_layer_sets_minus1);
    // Starts at 1 because layer set 0 is implied to hold just the base layer, and no flags are
    // coded for it.
    for (size_t i = 1; i < v.layer_id_included_flag.size(); ++i)
        for (size_t j = 0; j < v.layer_id_included_flag[i].size(); ++j)
            HEVCDumpPrint(level, "%s[%d][%d]: %d\n", "vps->layer_id_included_flag", static_cast<int>(i),
                          static_cast<int>(j), v.layer_id_included_flag[i][j]);
    HEVC_FIELD(level, prefix, v, vps_timing_info_present_flag);
    if (v.vps_timing_info_present_flag) {
        RateField(level, prefix, "vps_num_units_in_tick", v.vps_num_units_in_tick, v.vps_time_scale);
        HEVC_FIELD(level, prefix, v, vps_time_scale);
        HEVC_FIELD(level, prefix, v, vps_poc_proportional_to_timing_flag);
        if (v.vps_poc_proportional_to_timing_flag)
            HEVC_FIELD(level, prefix, v, vps_num_ticks_poc_diff_one_minus1);
        HEVC_FIELD(level, prefix, v, vps_num_hrd_parameters);
        // Runs over the stored HRD structures, not over vps_num_hrd_parameters. The layer set and
        // cprms arrays are read with the same index, so they must be at least as long as
        // hrd_parameters.
        for (size_t i = 0; i < v.hrd_parameters.size(); ++i) {
            IndexedField(level, prefix, "hrd_layer_set_idx", static_cast<int>(i), v.hrd_layer_set_idx[i]);
            // The first set has no coded flag, so no line is printed for it. Its stored entry is
            // still passed on below, where it decides whether the common part is shown.
            if (i > 0)
                IndexedField(level, prefix, "cprms_present_flag", static_cast<int>(i), v.cprms_present_flag[i]);
            HEVCDumpHrdParameters(&v.hrd_parameters[i], v.cprms_present_flag[i], v.vps_max_sub_layers_minus1,
                                  level + 1);
        }
    }
    HEVC_FIELD(level, prefix, v, vps_extension_flag);
    return kHEVCSuccess;
}

namespace {

// Prints one short-term reference picture set: first the coded elements, then the derived lists.
// The heading stays at the caller's level and the content goes one level deeper.
void DumpShortTermRefPicSet(const HEVCShortTermRefPicSet& s, int index, int level) {
    HEVCDumpPrint(level, "%s[%d]:\n", "sps->st_ref_pic_set", index);
    ++level;
    const char* prefix = "sps->";
    // Set 0 has no earlier set to be predicted from, so the prediction flag is not coded for it.
    if (index != 0)
        HEVC_FIELD(level, prefix, s, inter_ref_pic_set_prediction_flag);
    // A predicted set is coded as a difference from another set, and a direct one as two lists of
    // distances. Only the elements of the form that was used are printed.
    if (s.inter_ref_pic_set_prediction_flag) {
        HEVC_FIELD(level, prefix, s, delta_rps_sign);
        HEVC_FIELD(level, prefix, s, abs_delta_rps_minus1);
    } else {
        HEVC_FIELD(level, prefix, s, num_negative_pics);
        HEVC_FIELD(level, prefix, s, num_positive_pics);
        // The count is a value read from the stream, so the loop also stops at 16 entries; the
        // count line above still shows the full number. The positive list works the same way.
        for (uint32_t i = 0; i < s.num_negative_pics && i < 16; ++i) {
            IndexedField(level, prefix, "delta_poc_s0_minus1", static_cast<int>(i), s.delta_poc_s0_minus1[i]);
            IndexedField(level, prefix, "used_by_curr_pic_s0_flag", static_cast<int>(i), s.used_by_curr_pic_s0_flag[i]);
        }
        for (uint32_t i = 0; i < s.num_positive_pics && i < 16; ++i) {
            IndexedField(level, prefix, "delta_poc_s1_minus1", static_cast<int>(i), s.delta_poc_s1_minus1[i]);
            IndexedField(level, prefix, "used_by_curr_pic_s1_flag", static_cast<int>(i), s.used_by_curr_pic_s1_flag[i]);
        }
    }
    // The derived lists are printed for both forms. For a predicted set, they are the only place
    // in the dump where the actual picture order offsets appear.
    const char* derived = "sps=>";
    HEVC_FIELD(level, derived, s, NumNegativePics);
    HEVC_FIELD(level, derived, s, NumPositivePics);
    HEVC_FIELD(level, derived, s, NumDeltaPocs);
    for (int i = 0; i < s.NumNegativePics && i < 16; ++i) {
        IndexedField(level, derived, "DeltaPocS0", i, s.DeltaPocS0[i]);
        IndexedField(level, derived, "UsedByCurrPicS0", i, s.UsedByCurrPicS0[i]);
    }
    for (int i = 0; i < s.NumPositivePics && i < 16; ++i) {
        IndexedField(level, derived, "DeltaPocS1", i, s.DeltaPocS1[i]);
        IndexedField(level, derived, "UsedByCurrPicS1", i, s.UsedByCurrPicS1[i]);
    }
}

// Prints the VUI part of an SPS. It takes the whole SPS rather than the VUI alone because the HRD
// dump needs the number of sub-layers, which is stored in the SPS.
void DumpVui(const HEVCSequenceParameterSet& sps, int level) {
    const HEVCVuiParameters& v = sps.vui;
    const char* prefix = "sps->";
    HEVC_FIELD(level, prefix, v, aspect_ratio_info_present_flag);
    if (v.aspect_ratio_info_present_flag) {
        NamedField(level, prefix, "aspect_ratio_idc", v.aspect_ratio_idc, HEVCGetAspectRatioIdcName(v.aspect_ratio_idc));
        // 255 means that the sample aspect ratio is given explicitly; the other values refer to a
        // table, so no width and height are coded for them.
        if (v.aspect_ratio_idc == 255) {
            HEVC_FIELD(level, prefix, v, sar_width);
            HEVC_FIELD(level, prefix, v, sar_height);
        }
    }
    HEVC_FIELD(level, prefix, v, overscan_info_present_flag);
    if (v.overscan_info_present_flag)
        HEVC_FIELD(level, prefix, v, overscan_appropriate_flag);
    HEVC_FIELD(level, prefix, v, video_signal_type_present_flag);
    if (v.video_signal_type_present_flag) {
        NamedField(level, prefix, "video_format", v.video_format, HEVCGetVideoFormatName(v.video_format));
        HEVC_FIELD(level, prefix, v, video_full_range_flag);
        HEVC_FIELD(level, prefix, v, colour_description_present_flag);
        // The colour description is nested in the signal type, so its three codes appear only when
        // both presence flags are set.
        if (v.colour_description_present_flag) {
            NamedField(level, prefix, "colour_primaries", v.colour_primaries,
                       HEVCGetColourPrimariesName(v.colour_primaries));
            NamedField(level, prefix, "transfer_characteristics", v.transfer_characteristics,
                       HEVCGetTransferCharacteristicsName(v.transfer_characteristics));
            NamedField(level, prefix, "matrix_coeffs", v.matrix_coeffs, HEVCGetMatrixCoefficientsName(v.matrix_coeffs));
        }
    }
    HEVC_FIELD(level, prefix, v, chroma_loc_info_present_flag);
    if (v.chroma_loc_info_present_flag) {
        HEVC_FIELD(level, prefix, v, chroma_sample_loc_type_top_field);
        HEVC_FIELD(level, prefix, v, chroma_sample_loc_type_bottom_field);
    }
    HEVC_FIELD(level, prefix, v, neutral_chroma_indication_flag);
    HEVC_FIELD(level, prefix, v, field_seq_flag);
    HEVC_FIELD(level, prefix, v, frame_field_info_present_flag);
    HEVC_FIELD(level, prefix, v, default_display_window_flag);
    if (v.default_display_window_flag) {
        HEVC_FIELD(level, prefix, v, def_disp_win_left_offset);
        HEVC_FIELD(level, prefix, v, def_disp_win_right_offset);
        HEVC_FIELD(level, prefix, v, def_disp_win_top_offset);
        HEVC_FIELD(level, prefix, v, def_disp_win_bottom_offset);
    }
    HEVC_FIELD(level, prefix, v, vui_timing_info_present_flag);
    if (v.vui_timing_info_present_flag) {
        RateField(level, prefix, "vui_num_units_in_tick", v.vui_num_units_in_tick, v.vui_time_scale);
        HEVC_FIELD(level, prefix, v, vui_time_scale);
        HEVC_FIELD(level, prefix, v, vui_poc_proportional_to_timing_flag);
        if (v.vui_poc_proportional_to_timing_flag)
            HEVC_FIELD(level, prefix, v, vui_num_ticks_poc_diff_one_minus1);
        // The HRD parameters sit inside the timing block, so they are not printed without timing
        // information. In the VUI they always include the common part, hence the constant 1 in the
        // call.
        HEVC_FIELD(level, prefix, v, vui_hrd_parameters_present_flag);
        if (v.vui_hrd_parameters_present_flag)
            HEVCDumpHrdParameters(&v.hrd_parameters, 1, sps.sps_max_sub_layers_minus1, level + 1);
    }
    HEVC_FIELD(level, prefix, v, bitstream_restriction_flag);
    if (v.bitstream_restriction_flag) {
        HEVC_FIELD(level, prefix, v, tiles_fixed_structure_flag);
        HEVC_FIELD(level, prefix, v, motion_vectors_over_pic_boundaries_flag);
        HEVC_FIELD(level, prefix, v, restricted_ref_pic_lists_flag);
        HEVC_FIELD(level, prefix, v, min_spatial_segmentation_idc);
        HEVC_FIELD(level, prefix, v, max_bytes_per_pic_denom);
        HEVC_FIELD(level, prefix, v, max_bits_per_min_cu_denom);
        HEVC_FIELD(level, prefix, v, log2_max_mv_length_horizontal);
        HEVC_FIELD(level, prefix, v, log2_max_mv_length_vertical);
    }
}

}  // namespace

// Prints an SPS: the coded elements in syntax order, with nested structures one level deeper, then
// the sizes derived from them. Returns kHEVCErrInvalidParameter for null and success otherwise.
int HEVCDumpSPS(const HEVCSequenceParameterSet* sps, int level) {
    if (!sps)
        return kHEVCErrInvalidParameter;
    const HEVCSequenceParameterSet& s = *sps;
    const char* prefix = "sps->";
    HEVC_FIELD(level, prefix, s, sps_video_parameter_set_id);
    HEVC_FIELD(level, prefix, s, sps_max_sub_layers_minus1);
    HEVC_FIELD(level, prefix, s, sps_temporal_id_nesting_flag);
    HEVCDumpProfileTierLevel(&s.profile_tier_level, s.sps_max_sub_layers_minus1, level + 1);
    HEVC_FIELD(level, prefix, s, sps_seq_parameter_set_id);
    HEVCDumpPrint(level, "%s: %d ===> chroma %s\n", "sps->chroma_format_idc", s.chroma_format_idc,
                  HEVCGetChromaFormatName(s.chroma_format_idc));
    // Separate colour planes exist only for 4:4:4 video, which is chroma_format_idc 3, so the flag
    // is not coded for other formats.
    if (s.chroma_format_idc == 3)
        HEVC_FIELD(level, prefix, s, separate_colour_plane_flag);
    // Width and height are the coded size, before the conformance window is applied. A 1080-line
    // video coded with 1088 lines shows height 1088 here, and the cropping appears in the conf_win
    // offsets below.
    HEVCDumpPrint(level, "%s: %d ===> width %d\n", "sps->pic_width_in_luma_samples", s.pic_width_in_luma_samples,
                  s.pic_width_in_luma_samples);
    HEVCDumpPrint(level, "%s: %d ===> height %d\n", "sps->pic_height_in_luma_samples", s.pic_height_in_luma_samples,
                  s.pic_height_in_luma_samples);
    HEVC_FIELD(level, prefix, s, conformance_window_flag);
    if (s.conformance_window_flag) {
        HEVC_FIELD(level, prefix, s, conf_win_left_offset);
        HEVC_FIELD(level, prefix, s, conf_win_right_offset);
        HEVC_FIELD(level, prefix, s, conf_win_top_offset);
        HEVC_FIELD(level, prefix, s, conf_win_bottom_offset);
    }
    // Depths are stored as an offset from 8, so a value of 2 prints as 10bit.
    HEVCDumpPrint(level, "%s: %d ===> %dbit\n", "sps->bit_depth_luma_minus8", s.bit_depth_luma_minus8,
                  s.bit_depth_luma_minus8 + 8);
    HEVCDumpPrint(level, "%s: %d ===> %dbit\n", "sps->bit_depth_chroma_minus8", s.bit_depth_chroma_minus8,
                  s.bit_depth_chroma_minus8 + 8);
    HEVC_FIELD(level, prefix, s, log2_max_pic_order_cnt_lsb_minus4);
    HEVC_FIELD(level, prefix, s, sps_sub_layer_ordering_info_present_flag);
    // Same rule as in the VPS: without the flag, only the highest sub-layer has values. The cap
    // here is 6, which keeps the index within seven entries.
    const int maxSub = std::min(s.sps_max_sub_layers_minus1, 6);
    for (int i = s.sps_sub_layer_ordering_info_present_flag ? 0 : maxSub; i <= maxSub; ++i) {
        IndexedField(level, prefix, "sps_max_dec_pic_buffering_minus1", i, s.sps_max_dec_pic_buffering_minus1[i]);
        IndexedField(level, prefix, "sps_max_num_reorder_pics", i, s.sps_max_num_reorder_pics[i]);
        IndexedField(level, prefix, "sps_max_latency_increase_plus1", i, s.sps_max_latency_increase_plus1[i]);
    }
    HEVC_FIELD(level, prefix, s, log2_min_luma_coding_block_size_minus3);
    HEVC_FIELD(level, prefix, s, log2_diff_max_min_luma_coding_block_size);
    HEVC_FIELD(level, prefix, s, log2_min_luma_transform_block_size_minus2);
    HEVC_FIELD(level, prefix, s, log2_diff_max_min_luma_transform_block_size);
    HEVC_FIELD(level, prefix, s, max_transform_hierarchy_depth_inter);
    HEVC_FIELD(level, prefix, s, max_transform_hierarchy_depth_intra);
    HEVC_FIELD(level, prefix, s, scaling_list_enabled_flag);
    if (s.scaling_list_enabled_flag) {
        HEVC_FIELD(level, prefix, s, sps_scaling_list_data_present_flag);
        // The list container is empty when no data is stored, so it is tested before its first
        // element is taken. Enabled scaling without data is valid and means that the default lists
        // apply.
        if (!s.scaling_list_data.empty())
            HEVCDumpScalingListData(&s.scaling_list_data[0], level + 1);
    }
    HEVC_FIELD(level, prefix, s, amp_enabled_flag);
    HEVC_FIELD(level, prefix, s, sample_adaptive_offset_enabled_flag);
    HEVC_FIELD(level, prefix, s, pcm_enabled_flag);
    if (s.pcm_enabled_flag) {
        HEVC_FIELD(level, prefix, s, pcm_sample_bit_depth_luma_minus1);
        HEVC_FIELD(level, prefix, s, pcm_sample_bit_depth_chroma_minus1);
        HEVC_FIELD(level, prefix, s, log2_min_pcm_luma_coding_block_size_minus3);
        HEVC_FIELD(level, prefix, s, log2_diff_max_min_pcm_luma_coding_block_size);
        HEVC_FIELD(level, prefix, s, pcm_loop_filter_disabled_flag);
    }
    HEVC_FIELD(level, prefix, s, num_short_term_ref_pic_sets);
    // Follows the stored sets, so a count line that differs from the number of headings below it
    // shows that not all sets are in the record.
    for (size_t i = 0; i < s.st_ref_pic_set.size(); ++i)
        DumpShortTermRefPicSet(s.st_ref_pic_set[i], static_cast<int>(i), level);
    HEVC_FIELD(level, prefix, s, long_term_ref_pics_present_flag);
    if (s.long_term_ref_pics_present_flag) {
        HEVC_FIELD(level, prefix, s, num_long_term_ref_pics_sps);
        // The index stops at 32 entries even if the count read from the stream is higher.
        for (uint32_t i = 0; i < s.num_long_term_ref_pics_sps && i < 32; ++i) {
            IndexedField(level, prefix, "lt_ref_pic_poc_lsb_sps", static_cast<int>(i), s.lt_ref_pic_poc_lsb_sps[i]);
            IndexedField(level, prefix, "used_by_curr_pic_lt_sps_flag", static_cast<int>(i),
                         s.used_by_curr_pic_lt_sps_flag[i]);
        }
    }
    HEVC_FIELD(level, prefix, s, sps_temporal_mvp_enabled_flag);
    HEVC_FIELD(level, prefix, s, strong_intra_smoothing_enabled_flag);
    HEVC_FIELD(level, prefix, s, vui_parameters_present_flag);
    if (s.vui_parameters_present_flag)
        DumpVui(s, level);
    HEVC_FIELD(level, prefix, s, sps_extension_present_flag);
    if (s.sps_extension_present_flag) {
        HEVC_FIELD(level, prefix, s, sps_range_extension_flag);
        HEVC_FIELD(level, prefix, s, sps_multilayer_extension_flag);
        HEVC_FIELD(level, prefix, s, sps_3d_extension_flag);
        HEVC_FIELD(level, prefix, s, sps_scc_extension_flag);
        HEVC_FIELD(level, prefix, s, sps_extension_4bits);
    }
    // From here on the values are not syntax elements but results stored with the record, such as
    // block sizes and the picture size in blocks. They are printed unconditionally and only copied
    // out, so they are as good as what the record holds.
    const char* derived = "sps=>";
    HEVC_FIELD(level, derived, s, SubWidthC);
    HEVC_FIELD(level, derived, s, SubHeightC);
    HEVC_FIELD(level, derived, s, BitDepthY);
    HEVC_FIELD(level, derived, s, QpBdOffsetY);
    HEVC_FIELD(level, derived, s, BitDepthC);
    HEVC_FIELD(level, derived, s, QpBdOffsetC);
    HEVC_FIELD(level, derived, s, MaxPicOrderCntLsb);
    HEVC_FIELD(level, derived, s, MinCbLog2SizeY);
    HEVC_FIELD(level, derived, s, CtbLog2SizeY);
    HEVC_FIELD(level, derived, s, MinCbSizeY);
    HEVC_FIELD(level, derived, s, CtbSizeY);
    HEVC_FIELD(level, derived, s, PicWidthInMinCbsY);
    HEVC_FIELD(level, derived, s, PicWidthInCtbsY);
    HEVC_FIELD(level, derived, s, PicHeightInMinCbsY);
    HEVC_FIELD(level, derived, s, PicHeightInCtbsY);
    HEVC_FIELD(level, derived, s, PicSizeInMinCbsY);
    HEVC_FIELD(level, derived, s, PicSizeInCtbsY);
    HEVC_FIELD(level, derived, s, PicSizeInSamplesY);
    HEVC_FIELD(level, derived, s, PicWidthInSamplesC);
    HEVC_FIELD(level, derived, s, PicHeightInSamplesC);
    HEVC_FIELD(level, derived, s, CtbWidthC);
    HEVC_FIELD(level, derived, s, CtbHeightC);
    HEVC_FIELD(level, derived, s, MinTbLog2SizeY);
    HEVC_FIELD(level, derived, s, MaxTbLog2SizeY);
    return kHEVCSuccess;
}

// Prints a PPS in syntax order. It needs no SPS: the SPS is referred to by its id alone, and no
// line depends on its contents. Returns kHEVCErrInvalidParameter for null and success otherwise.
int HEVCDumpPPS(const HEVCPictureParameterSet* pps, int level) {
    if (!pps)
        return kHEVCErrInvalidParameter;
    const HEVCPictureParameterSet& p = *pps;
    const char* prefix = "pps->";
    HEVC_FIELD(level, prefix, p, pps_pic_parameter_set_id);
    HEVC_FIELD(level, prefix, p, pps_seq_parameter_set_id);
    HEVC_FIELD(level, prefix, p, dependent_slice_segments_enabled_flag);
    HEVC_FIELD(level, prefix, p, output_flag_present_flag);
    HEVC_FIELD(level, prefix, p, num_extra_slice_header_bits);
    HEVC_FIELD(level, prefix, p, sign_data_hiding_enabled_flag);
    HEVC_FIELD(level, prefix, p, cabac_init_present_flag);
    HEVC_FIELD(level, prefix, p, num_ref_idx_l0_default_active_minus1);
    HEVC_FIELD(level, prefix, p, num_ref_idx_l1_default_active_minus1);
    HEVC_FIELD(level, prefix, p, init_qp_minus26);
    HEVC_FIELD(level, prefix, p, constrained_intra_pred_flag);
    HEVC_FIELD(level, prefix, p, transform_skip_enabled_flag);
    HEVC_FIELD(level, prefix, p, cu_qp_delta_enabled_flag);
    if (p.cu_qp_delta_enabled_flag)
        HEVC_FIELD(level, prefix, p, diff_cu_qp_delta_depth);
    HEVC_FIELD(level, prefix, p, pps_cb_qp_offset);
    HEVC_FIELD(level, prefix, p, pps_cr_qp_offset);
    HEVC_FIELD(level, prefix, p, pps_slice_chroma_qp_offsets_present_flag);
    HEVC_FIELD(level, prefix, p, weighted_pred_flag);
    HEVC_FIELD(level, prefix, p, weighted_bipred_flag);
    HEVC_FIELD(level, prefix, p, transquant_bypass_enabled_flag);
    HEVC_FIELD(level, prefix, p, tiles_enabled_flag);
    HEVC_FIELD(level, prefix, p, entropy_coding_sync_enabled_flag);
    // The tile details come after the entropy sync flag, not directly after their own flag,
    // because that is the coded order.
    if (p.tiles_enabled_flag) {
        HEVC_FIELD(level, prefix, p, num_tile_columns_minus1);
        HEVC_FIELD(level, prefix, p, num_tile_rows_minus1);
        HEVC_FIELD(level, prefix, p, uniform_spacing_flag);
        // Column widths and row heights are coded only for non-uniform spacing. The loops rely on
        // the vectors being empty otherwise instead of testing uniform_spacing_flag. The last
        // column and row are not coded, since they take what remains of the picture.
        for (size_t i = 0; i < p.column_width_minus1.size(); ++i)
            IndexedField(level, prefix, "column_width_minus1", static_cast<int>(i), p.column_width_minus1[i]);
        for (size_t i = 0; i < p.row_height_minus1.size(); ++i)
            IndexedField(level, prefix, "row_height_minus1", static_cast<int>(i), p.row_height_minus1[i]);
        HEVC_FIELD(level, prefix, p, loop_filter_across_tiles_enabled_flag);
    }
    HEVC_FIELD(level, prefix, p, pps_loop_filter_across_slices_enabled_flag);
    HEVC_FIELD(level, prefix, p, deblocking_filter_control_present_flag);
    if (p.deblocking_filter_control_present_flag) {
        HEVC_FIELD(level, prefix, p, deblocking_filter_override_enabled_flag);
        HEVC_FIELD(level, prefix, p, pps_deblocking_filter_disabled_flag);
        // The flag is negative: with 1 the deblocking filter is off, and the two offsets are not
        // coded.
        if (!p.pps_deblocking_filter_disabled_flag) {
            HEVC_FIELD(level, prefix, p, pps_beta_offset_div2);
            HEVC_FIELD(level, prefix, p, pps_tc_offset_div2);
        }
    }
    HEVC_FIELD(level, prefix, p, pps_scaling_list_data_present_flag);
    // Tests the stored data instead of the flag printed above, so a set flag with no list in the
    // record does not lead to reading an empty container.
    if (!p.scaling_list_data.empty())
        HEVCDumpScalingListData(&p.scaling_list_data[0], level + 1);
    HEVC_FIELD(level, prefix, p, lists_modification_present_flag);
    HEVC_FIELD(level, prefix, p, log2_parallel_merge_level_minus2);
    HEVC_FIELD(level, prefix, p, slice_segment_header_extension_present_flag);
    HEVC_FIELD(level, prefix, p, pps_extension_present_flag);
    if (p.pps_extension_present_flag) {
        HEVC_FIELD(level, prefix, p, pps_range_extension_flag);
        HEVC_FIELD(level, prefix, p, pps_multilayer_extension_flag);
        HEVC_FIELD(level, prefix, p, pps_3d_extension_flag);
        HEVC_FIELD(level, prefix, p, pps_scc_extension_flag);
        HEVC_FIELD(level, prefix, p, pps_extension_4bits);
    }
    return kHEVCSuccess;
}

// Prints the start of a slice segment header, up to the picture order count. The labels in
// capitalised form, such as NumExtraSliceHeaderBits, are values from the parameter sets that
// decide how the header is read. It can return early, with an error or with success, after part of
// the output has been written.
int HEVCDumpSliceSegmentHeader(const HEVCSliceSegmentHeader* header, int level) {
    if (!header)
        return kHEVCErrInvalidParameter;
    const HEVCSliceSegmentHeader& h = *header;
    const char* prefix = "vcl->";
    HEVC_FIELD(level, prefix, h, first_slice_segment_in_pic_flag);
    HEVC_FIELD(level, prefix, h, no_output_of_prior_pics_flag);
    HEVC_FIELD(level, prefix, h, slice_pic_parameter_set_id);
    // The first three elements can be read without parameter sets; what follows depends on them.
    // When they were missing at parse time, the dump stops here and reports
    // kHEVCErrMissingMetadata, with those three lines already printed.
    if (h.InputsMissing)
        return kHEVCErrMissingMetadata;
    // The first segment of a picture starts at address 0 and cannot be dependent, so neither
    // element is coded for it.
    if (!h.first_slice_segment_in_pic_flag) {
        HEVC_FIELD(level, prefix, h, DependentSliceSegmentsEnabledFlag);
        if (h.DependentSliceSegmentsEnabledFlag)
            HEVC_FIELD(level, prefix, h, dependent_slice_segment_flag);
        HEVC_FIELD(level, prefix, h, slice_segment_address);
    }
    // A dependent segment takes the remaining values from the slice segment before it, so its
    // header has nothing more to show, and this is a success.
    if (h.dependent_slice_segment_flag)
        return kHEVCSuccess;
    HEVC_FIELD(level, prefix, h, NumExtraSliceHeaderBits);
    // Types 0 to 2 are defined. Larger values all go to the lookup as 3, which also keeps a large
    // unsigned value from becoming a negative int, while the number printed stays the original
    // one.
    HEVCDumpPrint(level, "%s: %u ===> %s slice\n", "vcl->slice_type", h.slice_type,
                  HEVCGetSliceTypeName(h.slice_type > 2 ? 3 : static_cast<int>(h.slice_type)));
    HEVC_FIELD(level, prefix, h, OutputFlagPresentFlag);
    if (h.OutputFlagPresentFlag)
        HEVC_FIELD(level, prefix, h, pic_output_flag);
    HEVC_FIELD(level, prefix, h, SeparateColourPlaneFlag);
    if (h.SeparateColourPlaneFlag)
        NamedField(level, prefix, "colour_plane_id", h.colour_plane_id, HEVCGetColourComponentName(h.colour_plane_id));
    // IDR pictures carry no picture order count bits, as their count is taken as 0, so the line is
    // left out for them.
    if (!HEVCIsIdrNalType(h.header.nal_unit_type))
        HEVC_FIELD(level, prefix, h, slice_pic_order_cnt_lsb);
    return kHEVCSuccess;
}

// Prints which slice types the access unit may contain. This line shows the name alone, without
// the numeric value that the other dumps include.
int HEVCDumpAUD(const HEVCAccessUnitDelimiter* aud, int level) {
    if (!aud)
        return kHEVCErrInvalidParameter;
    // Type 2 allows all slice types, so "only" is dropped for it; the lower types restrict the
    // choice.
    HEVCDumpPrint(level, "%s: %s slices%s\n", "aud->pic_type", HEVCGetAudPicTypeName(aud->pic_type),
                  aud->pic_type == 2 ? "" : " only");
    return kHEVCSuccess;
}

namespace {

// Prints the clock timestamps of a time code message. At most four are read, whatever num_clock_ts
// says, and a timestamp whose flag is clear shows the flag and nothing else.
void DumpTimeCode(const HEVCSeiMessage& m, int level) {
    const char* prefix = "sei->";
    HEVC_FIELD(level, prefix, m, num_clock_ts);
    for (int i = 0; i < m.num_clock_ts && i < 4; ++i) {
        const HEVCClockTimestamp& c = m.clocks[i];
        IndexedField(level, prefix, "clock_timestamp_flag", i, c.clock_timestamp_flag);
        if (!c.clock_timestamp_flag)
            continue;
        IndexedField(level, prefix, "units_field_based_flag", i, c.units_field_based_flag);
        IndexedField(level, prefix, "counting_type", i, c.counting_type);
        IndexedField(level, prefix, "full_timestamp_flag", i, c.full_timestamp_flag);
        IndexedField(level, prefix, "discontinuity_flag", i, c.discontinuity_flag);
        IndexedField(level, prefix, "cnt_dropped_flag", i, c.cnt_dropped_flag);
        IndexedField(level, prefix, "n_frames", i, c.n_frames);
        const char* label = "sei->time";
        // A full timestamp has all three parts. Otherwise each part depends on the one before it:
        // minutes are coded only after seconds, and hours only after minutes. The tests therefore
        // go in that order, and missing parts print as dashes: with 12 minutes and 5 seconds but
        // no hours, the line reads --:12:05.
        if (c.full_timestamp_flag)
            HEVCDumpPrint(level, "%s[%d]: %2d:%02d:%02d\n", label, i, c.hours_value, c.minutes_value, c.seconds_value);
        else if (!c.seconds_flag)
            HEVCDumpPrint(level, "%s[%d]: --:--:--\n", label, i);
        else if (!c.minutes_flag)
            HEVCDumpPrint(level, "%s[%d]: --:--:%02d\n", label, i, c.seconds_value);
        else if (!c.hours_flag)
            HEVCDumpPrint(level, "%s[%d]: --:%02d:%02d\n", label, i, c.minutes_value, c.seconds_value);
        else
            HEVCDumpPrint(level, "%s[%d]: %2d:%02d:%02d\n", label, i, c.hours_value, c.minutes_value, c.seconds_value);
        IndexedField(level, prefix, "time_offset_length", i, c.time_offset_length);
        IndexedField(level, prefix, "time_offset_value", i, c.time_offset_value);
    }
}

}  // namespace

// Prints the type and size of an SEI message and then the content for the payload types handled
// below. Other types are not an error and end after the two general lines. Returns
// kHEVCErrInvalidParameter for null.
int HEVCDumpSEI(const HEVCSeiMessage* sei, int level) {
    if (!sei)
        return kHEVCErrInvalidParameter;
    const HEVCSeiMessage& m = *sei;
    const char* prefix = "sei->";
    HEVCDumpPrint(level, "%s: %d => %s\n", "sei->payloadType", m.payloadType, HEVCGetSeiPayloadTypeName(m.payloadType));
    HEVC_FIELD(level, prefix, m, payloadSize);
    // Payload numbers are interpreted only for prefix SEI units. A message from another unit type,
    // such as a suffix SEI, keeps to its type and size.
    if (m.header.nal_unit_type != kHEVCNalPrefixSei)
        return kHEVCSuccess;
    // The order of the primaries in the mastering display message is green, blue, red, not the
    // usual red, green, blue; index 0 is therefore green.
    static const char* const kColours[3] = {"green", "blue", "red"};
    switch (m.payloadType) {
        case 1:
            HEVC_FIELD(level, prefix, m, FrameFieldInfoPresentFlag);
            // Both halves of a picture timing message are optional, and their presence is set by
            // the parameter sets rather than by the message. The flags stored with the message say
            // which half was read.
            if (m.FrameFieldInfoPresentFlag) {
                NamedField(level, prefix, "pic_struct", m.pic_struct, HEVCGetPicStructName(m.pic_struct));
                NamedField(level, prefix, "source_scan_type", m.source_scan_type,
                           HEVCGetSourceScanTypeName(m.source_scan_type));
                HEVC_FIELD(level, prefix, m, duplicate_flag);
            }
            HEVC_FIELD(level, prefix, m, CpbDpbDelaysPresentFlag);
            if (m.CpbDpbDelaysPresentFlag) {
                HEVC_FIELD(level, prefix, m, au_cpb_removal_delay_minus1);
                HEVC_FIELD(level, prefix, m, pic_dpb_output_delay);
                HEVC_FIELD(level, prefix, m, pic_dpb_output_du_delay);
            }
            break;
        case 6:
            HEVC_FIELD(level, prefix, m, recovery_poc_cnt);
            HEVC_FIELD(level, prefix, m, exact_match_flag);
            HEVC_FIELD(level, prefix, m, broken_link_flag);
            break;
        case 136:
            DumpTimeCode(m, level);
            break;
        case 137:
            for (int c = 0; c < 3; ++c)
                HEVCDumpPrint(level, "%s[%d]: %f (%s)\n", "sei->display_primaries_x", c,
                              static_cast<double>(m.display_primaries_x[c]), kColours[c]);
            for (int c = 0; c < 3; ++c)
                HEVCDumpPrint(level, "%s[%d]: %f (%s)\n", "sei->display_primaries_y", c,
                              static_cast<double>(m.display_primaries_y[c]), kColours[c]);
            HEVCDumpPrint(level, "%s: %f\n", "sei->white_point_x", static_cast<double>(m.white_point_x));
            HEVCDumpPrint(level, "%s: %f\n", "sei->white_point_y", static_cast<double>(m.white_point_y));
            // The maximum is printed without decimals and the minimum with six, because it is
            // usually a small fraction: 1000 prints as 1000nt and 0.005 as 0.005000nt.
            HEVCDumpPrint(level, "%s: %.0fnt\n", "sei->max_display_mastering_luminance",
                          static_cast<double>(m.max_display_mastering_luminance));
            HEVCDumpPrint(level, "%s: %fnt\n", "sei->min_display_mastering_luminance",
                          static_cast<double>(m.min_display_mastering_luminance));
            break;
        case 144:
            HEVCDumpPrint(level, "%s: %unt\n", "sei->max_content_light_level (maxCLL)",
                          static_cast<unsigned>(m.max_content_light_level));
            HEVCDumpPrint(level, "%s: %unt\n", "sei->max_pic_average_light_level (maxFALL)",
                          static_cast<unsigned>(m.max_pic_average_light_level));
            break;
        default:
            break;
    }
    return kHEVCSuccess;
}

// Prints the header fields of a record filled by HEVCParseHvcCRecord and a short block for each
// NAL unit array. The parameter sets inside the arrays are not shown, as the record keeps only
// their counts and sizes.
int HEVCDumpHvcCRecord(const HEVCDecoderConfigurationRecord* record, int level) {
    if (!record)
        return kHEVCErrInvalidParameter;
    const HEVCDecoderConfigurationRecord& r = *record;
    auto line = [&](const char* label, unsigned value) { HEVCDumpPrint(level, "%s: %u\n", label, value); };
    // The flag fields as big-endian numbers; 64 bits, as %u would cut the
    // 48 constraint bits to their low 32.
    auto bytes = [&](const char* label, const uint8_t* data, int n) {
        // Each step moves the earlier bytes up by eight bits and adds the next one, so the bytes
        // 0x60, 0, 0, 0 print as 1610612736. Up to eight bytes fit the 64 bits; the calls below
        // use 4 and 6.
        uint64_t value = 0;
        for (int i = 0; i < n; ++i)
            value = value << 8 | data[i];
        HEVCDumpPrint(level, "%s: %llu\n", label, static_cast<unsigned long long>(value));
    };
    line("hvcc->configurationVersion", static_cast<unsigned>(r.configurationVersion));
    line("hvcc->general_profile_space", static_cast<unsigned>(r.general_profile_space));
    line("hvcc->general_tier_flag", static_cast<unsigned>(r.general_tier_flag));
    line("hvcc->general_profile_idc", static_cast<unsigned>(r.general_profile_idc));
    bytes("hvcc->general_profile_compatibility_flags", r.general_profile_compatibility_flags, 4);
    bytes("hvcc->general_constraint_indicator_flags", r.general_constraint_indicator_flags, 6);
    line("hvcc->general_level_idc", static_cast<unsigned>(r.general_level_idc));
    line("hvcc->min_spatial_segmentation_idc", r.min_spatial_segmentation_idc);
    line("hvcc->parallelismType", static_cast<unsigned>(r.parallelismType));
    line("hvcc->chroma_format_idc", static_cast<unsigned>(r.chroma_format_idc));
    line("hvcc->bit_depth_luma_minus8", static_cast<unsigned>(r.bit_depth_luma_minus8));
    line("hvcc->bit_depth_chroma_minus8", static_cast<unsigned>(r.bit_depth_chroma_minus8));
    line("hvcc->avgFrameRate", r.avgFrameRate);
    line("hvcc->constantFrameRate", static_cast<unsigned>(r.constantFrameRate));
    line("hvcc->numTemporalLayers", static_cast<unsigned>(r.numTemporalLayers));
    line("hvcc->temporalIdNested", static_cast<unsigned>(r.temporalIdNested));
    line("hvcc->lengthSizeMinusOne", static_cast<unsigned>(r.lengthSizeMinusOne));
    line("hvcc->numOfArrays", static_cast<unsigned>(r.numOfArrays));
    // Goes through all slots instead of numOfArrays, which may be as high as 255 and would lead
    // past the 64 stored. Unused slots are recognised by their type of -1.
    for (unsigned i = 0; i < 64; ++i) {
        const HEVCHvcCArray& a = r.arrays[i];
        if (a.NAL_unit_type < 0)
            continue;
        const char* name = HEVCGetNalUnitTypeName(a.NAL_unit_type);
        HEVCDumpPrint(level, "%s[%u]: %s\n", "hvcc->NAL_unit_type", i, name);
        HEVCDumpPrint(level + 1, "%s[%s]: %u\n", "hvcc->array_completeness", name,
                      static_cast<unsigned>(a.array_completeness));
        HEVCDumpPrint(level + 1, "%s[%s]: %u\n", "hvcc->numNalus", name, static_cast<unsigned>(a.numNalus));
        // The cast to 32 bits loses nothing for a parsed record: at most 65535 units of at most
        // 65535 bytes add up to 4294836225, which is below 2 to the power of 32.
        HEVCDumpPrint(level + 1, "%s[%s]: %u bytes\n", "hvcc->sizeNalus", name, static_cast<unsigned>(a.sizeNalus));
    }
    return kHEVCSuccess;
}

#undef HEVC_FIELD
