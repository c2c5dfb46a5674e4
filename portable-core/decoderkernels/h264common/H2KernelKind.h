#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The sixteen kernel kinds of the H.264 kernel units: entropy coder, slice
// kind (I; P; B with spatial or temporal direct prediction) and structure
// (frame or field pictures; MBAFF frames). Each unit maps a kind to its entry
// point.
enum class H2KernelKind : uint8_t {
    CavlcI,
    CavlcP,
    CavlcBSpatial,
    CavlcBTemporal,
    CabacI,
    CabacP,
    CabacBSpatial,
    CabacBTemporal,
    CavlcIMbaff,
    CavlcPMbaff,
    CavlcBSpatialMbaff,
    CavlcBTemporalMbaff,
    CabacIMbaff,
    CabacPMbaff,
    CabacBSpatialMbaff,
    CabacBTemporalMbaff,
};

inline constexpr int kH2KernelKindCount = 16;

// The kind that decodes a slice with these header values; nothing for SP and
// SI slices and slice_type values above 9. direct_spatial_mv_pred_flag counts
// only in B slices.
constexpr std::optional<H2KernelKind> H2SelectKernelKind(bool entropyCodingModeFlag, uint32_t sliceType,
                                                         bool directSpatialMvPredFlag, bool mbaffFrameFlag)
{
    if (sliceType > 9)
        return std::nullopt;
    int slice;
    switch (sliceType % 5) {
    case 0: slice = 1; break;                               // P
    case 1: slice = directSpatialMvPredFlag ? 2 : 3; break;  // B
    case 2: slice = 0; break;                               // I
    default: return std::nullopt;                           // SP, SI
    }
    return static_cast<H2KernelKind>(slice + (entropyCodingModeFlag ? 4 : 0) + (mbaffFrameFlag ? 8 : 0));
}

// "CavlcI" .. "CabacBTemporalMbaff": the kernel name without its unit prefix.
constexpr std::string_view H2KernelKindName(H2KernelKind kind)
{
    constexpr std::string_view names[kH2KernelKindCount] = {
        "CavlcI",      "CavlcP",      "CavlcBSpatial",      "CavlcBTemporal",
        "CabacI",      "CabacP",      "CabacBSpatial",      "CabacBTemporal",
        "CavlcIMbaff", "CavlcPMbaff", "CavlcBSpatialMbaff", "CavlcBTemporalMbaff",
        "CabacIMbaff", "CabacPMbaff", "CabacBSpatialMbaff", "CabacBTemporalMbaff",
    };
    return names[static_cast<int>(kind)];
}

constexpr bool H2KernelKindIsCabac(H2KernelKind kind) { return (static_cast<int>(kind) & 4) != 0; }
constexpr bool H2KernelKindIsMbaff(H2KernelKind kind) { return (static_cast<int>(kind) & 8) != 0; }
