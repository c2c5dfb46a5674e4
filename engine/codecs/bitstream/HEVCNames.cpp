/*
 * Turns numeric values of an HEVC stream, and the analyser's own result codes, into constant
 * texts. Dense value ranges use arrays whose index is the coded value; the public functions hand
 * such an array to Lookup, which deals with -1, gaps and values past the end. SEI payload types
 * are sparse, so they sit in a list of number and name pairs that SeiName searches. Result codes
 * and one-letter slice types use a switch instead. Nothing here changes at run time: the returned
 * pointers refer to string literals, so callers may keep them and must not free them.
 */
#include "engine/codecs/bitstream/HEVCNames.h"

#include <cstddef>

namespace {

// Stands for a value that was not obtained. HEVCGetSeiPayloadType, for one, returns -1 when the
// data ends early, and that -1 can be passed straight to the name function.
constexpr const char* kUnknown = "[UNKNOWN]";
constexpr const char* kInvalid = "[INVALID]";

// The entry of a table indexed from 0, "[UNKNOWN]" for -1, "[INVALID]"
// outside it and for its gaps (null entries).
template <size_t N>
const char* Lookup(const char* const (&table)[N], int value) {
    // Has to come before the range test, which would catch -1 as a negative number and answer
    // "[INVALID]".
    if (value == -1)
        return kUnknown;
    // The order of the three conditions matters: negative values are dropped before the cast to
    // size_t, and the table is read once the index is known to be below N. N is deduced from the
    // array, so the bound follows a table that grows. With kTierNames N is 2: value 1 gives
    // "HIGH", value 2 stops here.
    if (value < 0 || static_cast<size_t>(value) >= N || !table[value])
        return kInvalid;
    return table[value];
}

// Indexed by nal_unit_type. The field has six bits, so the 64 entries cover its whole range and a
// parsed type always finds a text. Position is meaning here: "VPS" must stay at 32 and
// "PREFIX_SEI" at 39 to agree with HEVCNalUnitType.
const char* const kNalUnitTypeNames[64] = {
    "TRAIL_N", "TRAIL_R", "TSA_N", "TSA_R",
    "STSA_N", "STSA_R", "RADL_N", "RADL_R",
    "RASL_N", "RASL_R", "RSV_VCL_N10", "RSV_VCL_R11",
    "RSV_VCL_N12", "RSV_VCL_R13", "RSV_VCL_N14", "RSV_VCL_R15",
    "BLA_W_LP", "BLA_W_RADL", "BLA_N_LP", "IDR_W_RADL",
    "IDR_N_LP", "CRA", "RSV_IRAP_VCL22", "RSV_IRAP_VCL23",
    "RSV_VCL24", "RSV_VCL25", "RSV_VCL26", "RSV_VCL27",
    "RSV_VCL28", "RSV_VCL29", "RSV_VCL30", "RSV_VCL31",
    "VPS", "SPS", "PPS", "AUD",
    "EOS", "EOB", "FD", "PREFIX_SEI",
    "SUFFIX_SEI", "RSV_NVCL41", "RSV_NVCL42", "RSV_NVCL43",
    "RSV_NVCL44", "RSV_NVCL45", "RSV_NVCL46", "RSV_NVCL47",
    "UNSPEC", "UNSPEC", "UNSPEC", "UNSPEC",
    "UNSPEC", "UNSPEC", "UNSPEC", "UNSPEC",
    "UNSPEC", "UNSPEC", "UNSPEC", "UNSPEC",
    "UNSPEC", "UNSPEC", "UNSPEC", "UNSPEC",
};

// Runs parallel to kNalUnitTypeNames, entry by entry. A change to one table needs the same change
// at the same index in the other, as nothing checks that they agree.
const char* const kNalUnitTypeDescriptions[64] = {
    "TRAIL_N - Coded slice segment of a non-TSA, non-STSA trailing picture",
    "TRAIL_R - Coded slice segment of a non-TSA, non-STSA trailing picture",
    "TSA_N - Coded slice segment of a TSA picture",
    "TSA_R - Coded slice segment of a TSA picture",
    "STSA_N - Coded slice segment of an STSA picture",
    "STSA_R - Coded slice segment of an STSA picture",
    "RADL_N - Coded slice segment of a RADL picture",
    "RADL_R - Coded slice segment of a RADL picture",
    "RASL_N - Coded slice segment of a RASL picture",
    "RASL_R - Coded slice segment of a RASL picture",
    "RSV_VCL_N10 - Reserved non-IRAP sub-layer non-reference",
    "RSV_VCL_R11 - Reserved non-IRAP sub-layer reference",
    "RSV_VCL_N12 - Reserved non-IRAP sub-layer non-reference",
    "RSV_VCL_R13 - Reserved non-IRAP sub-layer reference",
    "RSV_VCL_N14 - Reserved non-IRAP sub-layer non-reference",
    "RSV_VCL_R15 - Reserved non-IRAP sub-layer reference",
    "BLA_W_LP - Coded slice segment of a BLA picture",
    "BLA_W_RADL - Coded slice segment of a BLA picture",
    "BLA_N_LP - Coded slice segment of a BLA picture",
    "IDR_W_RADL - Coded slice segment of an IDR picture",
    "IDR_N_LP - Coded slice segment of an IDR picture",
    "CRA - Coded slice segment of a CRA picture",
    "RSV_IRAP_VCL22 - Reserved IRAP",
    "RSV_IRAP_VCL23 - Reserved IRAP",
    "RSV_VCL24 - Reserved non-IRAP",
    "RSV_VCL25 - Reserved non-IRAP",
    "RSV_VCL26 - Reserved non-IRAP",
    "RSV_VCL27 - Reserved non-IRAP",
    "RSV_VCL28 - Reserved non-IRAP",
    "RSV_VCL29 - Reserved non-IRAP",
    "RSV_VCL30 - Reserved non-IRAP",
    "RSV_VCL31 - Reserved non-IRAP",
    "VPS - Video parameter set",
    "SPS - Sequence parameter set",
    "PPS - Picture parameter set",
    "AUD - Access unit delimiter",
    "EOS - End of sequence",
    "EOB - End of bitstream",
    "FD - Filler data",
    "PREFIX_SEI - Supplemental enhancement information",
    "SUFFIX_SEI - Supplemental enhancement information",
    "RSV_NVCL41 - Reserved non-VCL",
    "RSV_NVCL42 - Reserved non-VCL",
    "RSV_NVCL43 - Reserved non-VCL",
    "RSV_NVCL44 - Reserved non-VCL",
    "RSV_NVCL45 - Reserved non-VCL",
    "RSV_NVCL46 - Reserved non-VCL",
    "RSV_NVCL47 - Reserved non-VCL",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
    "UNSPEC - Unspecified",
};

// Pairs a payload type with its name, because the numbers have gaps too wide for a table indexed
// by value.
struct SeiEntry {
    int type;
    const char* name;
};

// Numbers missing from this list, such as 7, 8 or 152, count as having no name. The search
// compares each type, so the order of the entries does not affect the result, but a number entered
// twice would always yield its first name.
constexpr SeiEntry kSeiPayloadTypeNames[] = {
    {0, "SEI_BUFFERING_PERIOD"},
    {1, "SEI_PIC_TIMING"},
    {2, "SEI_PAN_SCAN_RECT"},
    {3, "SEI_FILLER_PAYLOAD"},
    {4, "SEI_USER_DATA_REGISTERED_ITU_T_T35"},
    {5, "SEI_USER_DATA_UNREGISTERED"},
    {6, "SEI_RECOVERY_POINT"},
    {9, "SEI_SCENE_INFO"},
    {15, "SEI_PICTURE_SNAPSHOT"},
    {16, "SEI_PROGRESSIVE_REFINEMENT_SEGMENT_START"},
    {17, "SEI_PROGRESSIVE_REFINEMENT_SEGMENT_END"},
    {19, "SEI_FILM_GRAIN_CHARACTERISTICS"},
    {22, "SEI_POST_FILTER_HINT"},
    {23, "SEI_TONE_MAPPING_INFO"},
    {45, "SEI_FRAME_PACKING_ARRANGEMENT"},
    {47, "SEI_DISPLAY_ORIENTATION"},
    {56, "SEI_GREEN_METADATA"},
    {128, "SEI_STRUCTURE_OF_PICTURES_INFO"},
    {129, "SEI_ACTIVE_PARAMETER_SETS"},
    {130, "SEI_DECODING_UNIT_INFO"},
    {131, "SEI_TEMPORAL_SUB_LAYER_ZERO_IDX"},
    {132, "SEI_DECODED_PICTURE_HASH"},
    {133, "SEI_SCALABLE_NESTING"},
    {134, "SEI_REGION_REFRESH_INFO"},
    {135, "SEI_NO_DISPLAY"},
    {136, "SEI_TIME_CODE"},
    {137, "SEI_MASTERING_DISPLAY_COLOUR_VOLUME"},
    {138, "SEI_SEGMENTED_RECT_FRAME_PACKING_ARRANGEMENT"},
    {139, "SEI_TEMPORAL_MOTION_CONSTRAINED_TILE_SETS"},
    {140, "SEI_CHROMA_RESAMPLING_FILTER_HINT"},
    {141, "SEI_KNEE_FUNCTION_INFO"},
    {142, "SEI_COLOUR_REMAPPING_INFO"},
    {143, "SEI_DEINTERLACED_FIELD_IDENTIFICATION"},
    {144, "SEI_CONTENT_LIGHT_LEVEL_INFO"},
    {145, "SEI_DEPENDENT_RAP_INDICATION"},
    {146, "SEI_CODED_REGION_COMPLETION"},
    {147, "SEI_ALTERNATIVE_TRANSFER_CHARACTERISTICS"},
    {148, "SEI_AMBIENT_VIEWING_ENVIRONMENT"},
    {149, "SEI_CONTENT_COLOUR_VOLUME"},
    {150, "SEI_EQUIRECTANGULAR_PROJECTION"},
    {151, "SEI_CUBEMAP_PROJECTION"},
    {154, "SEI_SPHERE_ROTATION"},
    {155, "SEI_REGIONWISE_PACKING"},
    {156, "SEI_OMNI_VIEWPORT"},
    {157, "SEI_REGIONAL_NESTING"},
    {158, "SEI_MCTS_EXTRACTION_INFO_SETS"},
    {159, "SEI_MCTS_EXTRACTION_INFO_NESTING"},
    {160, "SEI_LAYERS_NOT_PRESENT"},
    {161, "SEI_INTER_LAYER_CONSTRAINED_TILE_SETS"},
    {162, "SEI_BSP_NESTING"},
    {163, "SEI_BSP_INITIAL_ARRIVAL_TIME"},
    {164, "SEI_SUB_BITSTREAM_PROPERTY"},
    {165, "SEI_ALPHA_CHANNEL_INFO"},
    {166, "SEI_OVERLAY_INFO"},
    {167, "SEI_TEMPORAL_MV_PREDICTION_CONSTRAINTS"},
    {168, "SEI_FRAME_FIELD_INFO"},
    {176, "SEI_THREE_DIMENSIONAL_REFERENCE_DISPLAYS_INFO"},
    {177, "SEI_DEPTH_REPRESENTATION_INFO"},
    {178, "SEI_MULTIVIEW_SCENE_INFO"},
    {179, "SEI_MULTIVIEW_ACQUISITION_INFO"},
    {180, "SEI_MULTIVIEW_VIEW_POSITION"},
    {181, "SEI_ALTERNATIVE_DEPTH_INFO"},
};
const char* const kCategoryNames[11] = {"VCL", "VPS", "SPS", "PPS", "AUD", "EOS", "SOB", "FD", "SEI", "RSV", "UNSPEC"};
// Indexed by the category numbers of HEVCGetNalUnitCategory, 0 to 10. Its catch-all category 11
// lies just past the end, so Lookup answers "[INVALID]" for it.
const char* const kCategoryDescriptions[11] = {
    "VCL - Video Coding Layer",    "VPS - Video Parameter Set",
    "SPS - Sequence Parameter Set", "PPS - Picture Parameter Set",
    "AUD - Access Unit Delimiter", "EOS - End Of Sequence",
    "EOB - End Of Bitstream",      "FD - Filler Data",
    "SEI - Supplemental Enhancement Information", "RSV - Reserved non-VCL",
    "UNSPEC - Unspecified"};

// Covers aspect_ratio_idc 0 to 16; HEVCGetAspectRatioIdcName handles the higher codes before it
// comes here.
const char* const kAspectRatioNames[17] = {"UNSPEC", "1:1",   "12:11", "10:11", "16:11",  "40:33",
                                           "24:11",  "20:11", "32:11", "80:33", "18:11",  "15:11",
                                           "64:33",  "160:99", "4:3",  "3:2",   "2:1"};

// The null entries hold the place of codes without a name, which keeps the later names at their
// coded values: "EBU3213" must sit at 22, after the gap from 13 to 21. Lookup turns a null into
// "[INVALID]", so callers do not receive a null pointer.
const char* const kColourPrimariesNames[23] = {
    nullptr, "BT709",      "UNSPEC", nullptr, "BT470M",  "BT601.625", "BT601.525", "ST240",
    "FILM",  "BT2020",     "CIE1931XYZ", "RP431", "EG432", nullptr,   nullptr,     nullptr,
    nullptr, nullptr,      nullptr,  nullptr, nullptr,   nullptr,     "EBU3213"};

// Codes 0 and 3 are gaps. "PQ" at 16 and "HLG" at 18 are the coded values of
// transfer_characteristics, so an entry must not be inserted or dropped in the middle.
const char* const kTransferCharacteristicsNames[19] = {
    nullptr,  "BT709",  "UNSPEC",   nullptr,  "BT470M", "BT470BG", "BT601",
    "ST240",  "LINEAR", "LOG100",   "LOG316", "IEC61966", "BT1361", "SRGB",
    "BT2020 (Gamma 2.2, 10-bit)", "BT2020 (Gamma 2.2, 12-bit)", "PQ", "ST428", "HLG"};

// Unlike the two colour tables above, code 0 has a name here, and 3 is the single gap.
const char* const kMatrixCoefficientsNames[15] = {"IDENTITY", "BT709",   "UNSPEC",  nullptr, "FCC",
                                                  "BT470BG",  "ST170",   "ST240",   "YCgCo", "BT2020N",
                                                  "BT2020C",  "ST2085",  "CHRN",    "CHRC",  "ICgCr"};

const char* const kChromaFormatNames[4] = {"MONO", "4:2:0", "4:2:2", "4:4:4"};
const char* const kTierNames[2] = {"LOW", "HIGH"};
// Indexed by general_profile_idc. Profile 0 and profiles 6 to 8 have no name and read as
// "[INVALID]", as does 10 and above.
const char* const kProfileNames[10] = {nullptr, "Main", "Main10", "MainStillPicture", "MainExtended",
                                       "HighThroughput", nullptr, nullptr, nullptr, "ScreenContent"};
const char* const kSourceScanTypeNames[4] = {"Interlaced", "Progressive", "UNSPEC", "RESERVED"};
// The field in the VUI has three bits, so a stream can carry 6 or 7; both fall outside the table.
const char* const kVideoFormatNames[6] = {"COMPONENT", "PAL", "NTSC", "SECAM", "MAC", "UNSPEC"};
const char* const kSliceTypeNames[3] = {"B", "P", "I"};
const char* const kAudPicTypeNames[3] = {"I", "P, I", "B, P, I"};
const char* const kColourComponentNames[3] = {"Y", "Cb", "Cr"};
const char* const kPicStructNames[13] = {"Frame",
                                         "Top Field",
                                         "Bottom Field",
                                         "Top Field, then Bottom Field",
                                         "Bottom Field, then Top Field",
                                         "Top Field, then Bottom Field, then Top Field repeated",
                                         "Bottom Field, then Top Field, then Bottom Field repeated",
                                         "Frame doubling",
                                         "Frame tripling",
                                         "Top Field paired with previous Bottom Field",
                                         "Bottom Field paired with previous Top Field",
                                         "Top Field paired with next Bottom Field",
                                         "Bottom Field paired with next Top Field"};

// Returns null for a payload type without a name, negative ones included. Its two callers rely on
// that: one replaces the null with a general text, the other tests for it.
const char* SeiName(int payloadType) {
    for (const SeiEntry& entry : kSeiPayloadTypeNames)
        if (entry.type == payloadType)
            return entry.name;
    return nullptr;
}

}  // namespace

// Result codes are negative and far apart, so they are matched one by one. Here -1 is a result
// code in its own right and gives "UNKNOWN" without brackets, unlike the "[UNKNOWN]" of the value
// tables.
const char* HEVCGetResultName(int result) {
    switch (result) {
        case 0: return "SUCCESS";
        case -1: return "UNKNOWN";
        case -2: return "UNSPECIFIED";
        case -10: return "INVALID PARAMETER";
        case -11: return "OUT OF MEMORY";
        case -12: return "OUT OF DATA";
        case -13: return "INVALID DATA";
        case -100: return "NOT VCL";
        case -101: return "MISSING METADATA";
        // Reached for a number that is not one of the result codes above, for example 1 or -3.
        default: return kInvalid;
    }
}

const char* HEVCGetNalUnitTypeName(int type) { return Lookup(kNalUnitTypeNames, type); }
const char* HEVCGetNalUnitTypeDescription(int type) { return Lookup(kNalUnitTypeDescriptions, type); }
// Takes a category, not a NAL unit type: type 32 has to go through HEVCGetNalUnitCategory first,
// which makes it 1, "VPS". Passing 32 directly gives "[INVALID]".
const char* HEVCGetNalUnitCategoryName(int category) {
    return category == -1 ? kUnknown : Lookup(kCategoryNames, category);
}
const char* HEVCGetNalUnitCategoryDescription(int category) {
    return category == -1 ? kUnknown : Lookup(kCategoryDescriptions, category);
}

// Departs from Lookup for numbers without a name: they give the reserved text, not "[INVALID]". So
// 7 yields "SEI_RESERVED_MESSAGE", and so does -2, since -1 is the one negative value singled out.
const char* HEVCGetSeiPayloadTypeName(int payloadType) {
    if (payloadType == -1)
        return kUnknown;
    const char* name = SeiName(payloadType);
    return name ? name : "SEI_RESERVED_MESSAGE";
}

// False for -1 as well, so it can be called on the result of HEVCGetSeiPayloadType without a test
// for missing data.
bool HEVCIsKnownSeiPayloadType(int payloadType) { return SeiName(payloadType) != nullptr; }

// Splits the 8-bit code into three parts: 0 to 16 from the table, 17 to 254 reserved, and 255 for
// a ratio that is coded explicitly as a width and a height.
const char* HEVCGetAspectRatioIdcName(int idc) {
    if (idc >= 17 && idc <= 254)
        return "RESERVED";
    if (idc == 255)
        return "EXTENDED";
    // What arrives here is -1, a table index, or a value outside 0 to 255. Lookup sorts these out:
    // 16 gives "2:1", 256 gives "[INVALID]".
    return Lookup(kAspectRatioNames, idc);
}

// The functions below are plain lookups; which values count as valid is decided by the length and
// the null entries of each table.
const char* HEVCGetColourPrimariesName(int value) { return Lookup(kColourPrimariesNames, value); }
const char* HEVCGetTransferCharacteristicsName(int value) { return Lookup(kTransferCharacteristicsNames, value); }
const char* HEVCGetMatrixCoefficientsName(int value) { return Lookup(kMatrixCoefficientsNames, value); }
const char* HEVCGetChromaFormatName(int chromaFormatIdc) { return Lookup(kChromaFormatNames, chromaFormatIdc); }
const char* HEVCGetTierName(int tier) { return Lookup(kTierNames, tier); }
const char* HEVCGetProfileName(int profileIdc) { return Lookup(kProfileNames, profileIdc); }
const char* HEVCGetPicStructName(int picStruct) { return Lookup(kPicStructNames, picStruct); }
const char* HEVCGetSourceScanTypeName(int sourceScanType) { return Lookup(kSourceScanTypeNames, sourceScanType); }
const char* HEVCGetVideoFormatName(int videoFormat) { return Lookup(kVideoFormatNames, videoFormat); }
const char* HEVCGetSliceTypeName(int sliceType) { return Lookup(kSliceTypeNames, sliceType); }

// Gives kSliceTypeNames as single characters. The two must keep the same order, 0 for B, 1 for P
// and 2 for I.
char HEVCGetSliceTypeChar(int sliceType) {
    switch (sliceType) {
        case 0: return 'B';
        case 1: return 'P';
        case 2: return 'I';
        case -1: return '?';
        // A mark different from '?' keeps a bad value apart from one that is not known.
        default: return '!';
    }
}

const char* HEVCGetAudPicTypeName(int picType) { return Lookup(kAudPicTypeNames, picType); }
const char* HEVCGetColourComponentName(int component) { return Lookup(kColourComponentNames, component); }
