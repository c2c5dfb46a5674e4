/*
 * Turns the numeric codes of image properties into display names. Apart from the component order,
 * which is searched, each function indexes a constant table by code through Lookup, with its own
 * fallback text for codes without a name. The results point to string literals, so they stay valid
 * for the whole run and must not be freed. Position in a table is the code itself, which is why
 * gaps are filled with a placeholder or a null pointer.
 */
#include "portable-core/imageconversion/ImageValueNames.h"

#include <iterator>

#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

// The array's length is deduced, so a name added at the end of a table widens the accepted range
// by itself. The range test must stay ahead of the element access. Callers with signed codes cast
// them first: -1 becomes 4294967295 and fails the same single test.
template <size_t N>
const char* Lookup(const char* const (&names)[N], uint32_t code, const char* unknown)
{
    return code < N && names[code] != nullptr ? names[code] : unknown;
}

constexpr const char* kUnknown = "<Unknown>";
constexpr const char* kInvalid = "<Invalid>";
constexpr const char* kReserved = "<Reserved>";
constexpr const char* kAny = "<Any>";
// The wildcard codes lie past the ends of their tables, so they are compared before the lookup,
// which would call them reserved.
constexpr uint32_t kAnyVideoStandard = 127;
constexpr uint32_t kAnyCode = 255;

}  // namespace

const char* GetPixelFormatName(int32_t pixelFormat)
{
    // The three null entries keep the places of ids 17 to 19, so that the last name falls on id
    // 20. Those three ids read as unknown.
    static const char* const kNames[] = {
        "<AnyFormat>",
        "YUV 4:2:0 Planar",
        "YUV 4:2:2 Planar",
        "YUV 4:4:4 Planar",
        "UYVY Interleaved",
        "RGB24 Interleaved",
        "ARGB Interleaved",
        "BGRA Interleaved",
        "RGBA Interleaved",
        "RGB 5-6-5 Interleaved",
        "YUV 4:4:4 Interleaved",
        "RGB24 Planar",
        "YUV 4:2:0 Semi-planar UV",
        "YUV 4:2:0 Semi-planar VU",
        "YUV 4:2:0 Semi-planar UV, Tiled 64x32, Swizzled",
        "YUV 4:2:0 Semi-planar UV, Tiled 64x16",
        "YUYV Interleaved",
        nullptr,
        nullptr,
        nullptr,
        "<InvalidFormat>",
    };
    return Lookup(kNames, static_cast<uint32_t>(pixelFormat), kUnknown);
}

const char* GetComponentOrderName(uint32_t componentOrder)
{
    // Compared as a whole 32-bit value, here and in the loop. A code that repeats a digit, such as
    // 0x0012, or has bits above the low 16 set finds no match and ends as invalid.
    if (componentOrder == kComponentOrderNormal)
        return "Normal";
    // The other 23 permutations of 0 to 3, each named by its digits.
    static constexpr struct {
        uint32_t code;
        const char* name;
    } kPermutations[] = {
        {0x0132, "0-1-3-2"}, {0x0213, "0-2-1-3"}, {0x0231, "0-2-3-1"}, {0x0312, "0-3-1-2"},
        {0x0321, "0-3-2-1"}, {0x1023, "1-0-2-3"}, {0x1032, "1-0-3-2"}, {0x1203, "1-2-0-3"},
        {0x1230, "1-2-3-0"}, {0x1302, "1-3-0-2"}, {0x1320, "1-3-2-0"}, {0x2013, "2-0-1-3"},
        {0x2031, "2-0-3-1"}, {0x2103, "2-1-0-3"}, {0x2130, "2-1-3-0"}, {0x2301, "2-3-0-1"},
        {0x2310, "2-3-1-0"}, {0x3012, "3-0-1-2"}, {0x3021, "3-0-2-1"}, {0x3102, "3-1-0-2"},
        {0x3120, "3-1-2-0"}, {0x3201, "3-2-0-1"}, {0x3210, "3-2-1-0"},
    };
    for (const auto& entry : kPermutations)
        if (entry.code == componentOrder)
            return entry.name;
    return "<invalid>";
}

const char* GetGeometryModeName(uint32_t geometryMode)
{
    // The codes are built from two parts: the low two bits choose the vertical treatment and 4
    // adds the halved width. So 5 is 4 + 1, half width with the top field dropped, and 7 is 4 + 3,
    // both sizes halved. GetAlignedPlaneRect depends on this order when it tests for modes above
    // 3.
    static const char* const kNames[] = {
        "Normal-Geometry", "Drop-Top-Field",           "Drop-Bottom-Field",            "Half-Height",
        "Half-Width",      "Half-Width-Drop-Top-Field", "Half-Width-Drop-Bottom-Field", "One-Fourth",
    };
    return Lookup(kNames, geometryMode, kUnknown);
}

const char* GetVideoStandardName(uint32_t videoStandard)
{
    static const char* const kNames[] = {"Component", "PAL", "NTSC", "SECAM", "MAC", "Unspec", "Reserved1",
                                         "Reserved2"};
    if (videoStandard == kAnyVideoStandard)
        return kAny;
    // Codes 0 to 7 have names; 8 to 126 and those above 127 come out as reserved.
    return Lookup(kNames, videoStandard, kReserved);
}

const char* GetColorPrimariesName(uint32_t primaries)
{
    // Reserved codes inside the table carry their number, as Reserved3 does, while codes from 10
    // up, other than 255, share the plain fallback.
    static const char* const kNames[] = {"Reserved0",  "BT.709",     "Unspec",       "Reserved3", "BT.470-2 Sys.M",
                                         "BT.470-2 Sys.B/G", "SMPTE 170M", "SMPTE 240M", "Generic Film",
                                         "BT.2020-2"};
    if (primaries == kAnyCode)
        return kAny;
    return Lookup(kNames, primaries, kReserved);
}

const char* GetTransferName(uint32_t transfer)
{
    // Reserved11 to Reserved13 have to stay, since they hold the BT.2020-2 entries at 14 and 15,
    // PQ at 16 and HLG at 18.
    static const char* const kNames[] = {
        "Reserved0",
        "BT.709",
        "Unspec",
        "Reserved3",
        "BT.470-2 Sys.M",
        "BT.470-2 Sys.B/G",
        "SMPTE 170M",
        "SMPTE 240M",
        "Linear",
        "Log-100",
        "Log-316.22777",
        "Reserved11",
        "Reserved12",
        "Reserved13",
        "BT.2020-2 (Gamma 10 bit)",
        "BT.2020-2 (Gamma 12 bit)",
        "BT.2100-1 (PQ)",
        "SMPTE ST 428-1 (DCDM)",
        "BT.2100-1 (HLG)",
    };
    if (transfer == kAnyCode)
        return kAny;
    return Lookup(kNames, transfer, kReserved);
}

const char* GetMatrixName(uint32_t matrix)
{
    // Numbered separately from the primaries and the transfer: BT.2020-2 is 9 among the primaries,
    // 14 and 15 among the transfers, and 9 and 10 here.
    static const char* const kNames[] = {
        "Reserved0",  "BT.709",     "Unspec",    "Reserved3", "FCC", "BT.470-2 Sys.B/G", "SMPTE 170M",
        "SMPTE 240M", "Reserved8", "BT.2020-2 (non-const luminance)", "BT.2020-2 (const luminance)",
    };
    if (matrix == kAnyCode)
        return kAny;
    return Lookup(kNames, matrix, kReserved);
}

const char* GetImageScalingModeName(int32_t scalingMode)
{
    // Codes 0 to 15 combine two quality levels from 0 (none) to 3 (high): horizontal in the low
    // two bits, vertical in the next two. Code 14 is 3 * 4 + 2, vertical high with horizontal
    // medium; equal levels shorten to one word, as 10 does. Codes from 16 on are separate modes
    // and do not follow the pattern.
    static const char* const kNames[] = {
        "None",
        "ResampleHorizLow",
        "ResampleHorizMedium",
        "ResampleHorizHigh",
        "ResampleVertLow",
        "ResampleLow",
        "ResampleVertLowHorizMedium",
        "ResampleVertLowHorizHigh",
        "ResampleVertMedium",
        "ResampleVertMediumHorizLow",
        "ResampleMedium",
        "ResampleVertMediumHorizHigh",
        "ResampleVertHigh",
        "ResampleVertHighHorizLow",
        "ResampleVertHighHorizMedium",
        "ResampleHigh",
        "Auto",
        "Deinterlace",
        "Half-width",
        "Half-height",
        "One-fourth",
    };
    return Lookup(kNames, static_cast<uint32_t>(scalingMode), kInvalid);
}

const char* GetDropFieldName(int32_t dropField)
{
    static const char* const kNames[] = {"None", "Even", "Odd", "Auto"};
    return Lookup(kNames, static_cast<uint32_t>(dropField), kInvalid);
}

const char* GetOverscanModeName(int32_t overscanMode)
{
    static const char* const kNames[] = {"Unapplied", "Override", "Add-to", "Auto"};
    return Lookup(kNames, static_cast<uint32_t>(overscanMode), kInvalid);
}

const char* GetImageRotationName(int32_t rotation)
{
    // The order matches the codes of GetRotationMatrix: 4 swaps the axes, mirroring about the
    // diagonal a backslash draws, and 5 mirrors about the other one. A code outside 0 to 7 is
    // named invalid here, while the matrix function treats it as no rotation.
    static const char* const kNames[] = {"Unchanged", "Horizontal", "Vertical", "180",
                                         "Backslash", "Slash",      "90CW",     "90CCW"};
    return Lookup(kNames, static_cast<uint32_t>(rotation), kInvalid);
}

const char* GetDeinterlaceModeName(int32_t mode)
{
    // Mode 0 has no name and gives the same text as a code past the end. That text is in lower
    // case, unlike the shared constant, so the two differ in a string comparison.
    static const char* const kNames[] = {nullptr, "nowhere", "drop-field", "adaptive", "everywhere", "weave"};
    return Lookup(kNames, static_cast<uint32_t>(mode), "<unknown>");
}
