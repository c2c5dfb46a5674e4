/*
 * Checks the conversions between CImageFormat, a format number with a component order, and three
 * other vocabularies: FourCC codes, Core Video types and Metal textures. Tables pin exact values
 * in both directions. Loops from -1 to kLastId then feed the result of the outward call into the
 * inward one, so a format entered on one side alone shows up even if no table lists it. Format 0
 * is the answer for input that is not recognised, and a code or type of 0 means that there is
 * none.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "portable-core/imageconversion/PixelFormatCoreVideo.h"
#include "portable-core/imageconversion/PixelFormatFourCC.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"

namespace {

// The four characters, the first in the most significant byte.
uint32_t Code(const char* text)
{
    // The step through uint8_t keeps a char above 0x7F from being sign-extended over the higher
    // bytes where char is signed. Exactly four characters are read, so blanks count: "Y8  " ends
    // in 0x2020, and a shorter literal would be read past its end.
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// One hex digit per component. kYV12Order swaps the middle two, which is what separates YV12 from
// I420 for format 1.
constexpr uint32_t kNormal = 0x0123;
constexpr uint32_t kYV12Order = 0x0213;
// The loops stop here, so a format with a higher number goes unchecked until this is raised. The
// array in PlaneComponentLayout needs kLastId + 1 entries, now 22, or its loop reads past the end.
constexpr int32_t kLastId = 21;

}  // namespace

TEST(PixelFormatFourCC, CodeHelpersByteOrder)
{
    // The two helpers give byte-swapped values: 'N' (0x4E) lands in the top byte here and in the
    // bottom byte in memory order.
    EXPECT_EQ(MakeImageFourCC("NV12"), 0x4E563132u);
    EXPECT_EQ(MakeMemoryOrderFourCC("NV12"), 0x3231564Eu);
    const uint32_t memoryOrder = MakeMemoryOrderFourCC("NV12");
    // Holds on little-endian machines, where 0x3231564E is stored as the bytes 4E 56 31 32, the
    // text itself.
    EXPECT_EQ(std::memcmp(&memoryOrder, "NV12", 4), 0);
}

TEST(PixelFormatFourCC, FormatToCodeTable)
{
    struct Case {
        int32_t format;
        uint32_t order;
        const char* fourCC; // null: no code
    };
    // The order takes part in the match. Format 1 gives I420 for 0x0123, YV12 for 0x0213 and no
    // code for 0x0132 or 0x0113, while formats 2 and 12 lose their codes under the YV12 order.
    const Case cases[] = {
        {0, kNormal, nullptr},      {1, kNormal, "I420"},     {2, kNormal, "422P"},     {3, kNormal, "YV24"},
        {4, kNormal, "UYVY"},       {5, kNormal, "RGB3"},     {6, kNormal, "RGB4"},     {7, kNormal, "ARGB"},
        {8, kNormal, "RGBA"},       {9, kNormal, "R565"},     {10, kNormal, "v308"},    {11, kNormal, "8BPS"},
        {12, kNormal, "NV12"},      {13, kNormal, "NV21"},    {14, kNormal, nullptr},   {15, kNormal, nullptr},
        {16, kNormal, "YUY2"},      {17, kNormal, "P010"},    {18, kNormal, "RGB6"},    {19, kNormal, "Y800"},
        {20, kNormal, nullptr},     {21, kNormal, nullptr},   {-1, kNormal, nullptr},   {1, kYV12Order, "YV12"},
        {2, kYV12Order, nullptr},   {12, kYV12Order, nullptr}, {1, 0x0132, nullptr},    {1, 0x0113, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFourCCForPixelFormat({c.format, c.order}), c.fourCC ? Code(c.fourCC) : 0u)
            << c.format << " order " << std::hex << c.order;
}

// Every code in, its format out, and back to the format's own code: aliases
// come back as the canonical code.
TEST(PixelFormatFourCC, CodeToFormatTableAndRoundTrip)
{
    struct Case {
        const char* fourCC;
        int32_t format;
        uint32_t order;
        const char* canonical;
    };
    // Several codes may share a format, but a format and order give back just one. "BGRA" reads as
    // format 7 and returns as "ARGB", so the last column differs from the first for aliases.
    const Case cases[] = {
        {"I420", 1, kNormal, "I420"},   {"IYUV", 1, kNormal, "I420"},  {"IMC1", 1, kNormal, "I420"},
        {"IMC2", 1, kNormal, "I420"},   {"IMC3", 1, kNormal, "I420"},  {"IMC4", 1, kNormal, "I420"},
        {"YV12", 1, kYV12Order, "YV12"}, {"422P", 2, kNormal, "422P"}, {"YV24", 3, kNormal, "YV24"},
        {"UYVY", 4, kNormal, "UYVY"},   {"RGB3", 5, kNormal, "RGB3"},  {"24BG", 5, kNormal, "RGB3"},
        {"R24C", 5, kNormal, "RGB3"},   {"RGB4", 6, kNormal, "RGB4"},  {"ARGB", 7, kNormal, "ARGB"},
        {"BGRA", 7, kNormal, "ARGB"},   {"BGR4", 7, kNormal, "ARGB"},  {"RGBA", 8, kNormal, "RGBA"},
        {"R565", 9, kNormal, "R565"},   {"v308", 10, kNormal, "v308"}, {"8BPS", 11, kNormal, "8BPS"},
        {"NV12", 12, kNormal, "NV12"},  {"NV21", 13, kNormal, "NV21"}, {"YUY2", 16, kNormal, "YUY2"},
        {"2YUY", 16, kNormal, "YUY2"},  {"YUV2", 16, kNormal, "YUY2"}, {"YUYV", 16, kNormal, "YUY2"},
        {"P010", 17, kNormal, "P010"},  {"RGB6", 18, kNormal, "RGB6"}, {"Y800", 19, kNormal, "Y800"},
        {"Y8  ", 19, kNormal, "Y800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        // Accepting reversed codes must not change the answer for a code that is known as it
        // stands. "YUY2" and "2YUY" are each other's reversal, as are "ARGB" and "BGRA", and both
        // members of a pair are listed.
        for (bool acceptReversed : {false, true}) {
            const CImageFormat format = GetPixelFormatForFourCC(Code(c.fourCC), acceptReversed);
            EXPECT_EQ(format.mPixelFormat, c.format);
            EXPECT_EQ(format.mComponentOrder, c.order);
            EXPECT_EQ(GetFourCCForPixelFormat(format), Code(c.canonical));
        }
    }

    // Every format that has a code comes back from it.
    for (int32_t id = -1; id <= kLastId; ++id)
        for (uint32_t order : {kNormal, kYV12Order}) {
            // Starting from the formats also covers a code that the table above does not list.
            // Reversal is refused below, so the format's own code has to be known directly.
            const uint32_t fourCC = GetFourCCForPixelFormat({id, order});
            if (fourCC != 0) {
                EXPECT_EQ(GetPixelFormatForFourCC(fourCC, false), (CImageFormat{id, order})) << id;
            }
        }
}

TEST(PixelFormatFourCC, UnknownAndReversedCodes)
{
    struct Case {
        const char* name;
        uint32_t fourCC;
        bool acceptReversed;
        int32_t format;
    };
    // Code("21VN") is 0x3231564E, the value MakeMemoryOrderFourCC gives for "NV12", so the flag
    // decides whether codes in memory order are understood. Matching is case-sensitive, and blanks
    // take part in the reversal: "  8Y" is "Y8  " backwards.
    const Case cases[] = {
        {"unknown", Code("XXXX"), true, 0},
        {"zero", 0, true, 0},
        {"lower-case twin", Code("nv12"), true, 0},
        {"reversed NV12 refused", Code("21VN"), false, 0},
        {"reversed NV12 accepted", Code("21VN"), true, 12},
        {"2YUY is a code of its own", Code("2YUY"), false, 16},
        {"reversed unknown", Code("XXXX"), true, 0},
        {"reversed RGBA accepted", Code("ABGR"), true, 8},
        {"reversed Y8 with blanks", Code("  8Y"), true, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImageFormat format = GetPixelFormatForFourCC(c.fourCC, c.acceptReversed);
        EXPECT_EQ(format.mPixelFormat, c.format);
        // Holds for the rejected codes too: they give format 0 with the normal order, not an order
        // of 0.
        EXPECT_EQ(format.mComponentOrder, kNormal);
    }
}

TEST(PixelFormatCoreVideo, TypeConstantsSpellTheirCodes)
{
    struct Case {
        OSType constant;
        const char* code;
    };
    const Case cases[] = {
        {kCVPixelFormatType_420YpCbCr8Planar, "y420"},
        {kCVPixelFormatType_420YpCbCr8PlanarFullRange, "f420"},
        {kCVPixelFormatTypePrivate_422YpCbCr8Planar, "y422"},
        {kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange, "f422"},
        {kCVPixelFormatType_444YpCbCr8, "v308"},
        {kCVPixelFormatType_422YpCbCr8, "2vuy"},
        {kCVPixelFormatType_32BGRA, "BGRA"},
        {kCVPixelFormatType_32RGBA, "RGBA"},
        {kCVPixelFormatType_16BE565, "B565"},
        {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, "420v"},
        {kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, "420f"},
        {kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange, "42v0"},
        {kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange, "42f0"},
        {kCVPixelFormatType_422YpCbCr8_yuvs, "yuvs"},
        {kCVPixelFormatType_422YpCbCr8FullRange, "yuvf"},
        {kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange, "x420"},
        {kCVPixelFormatType_420YpCbCr10BiPlanarFullRange, "xf20"},
        {kCVPixelFormatTypePrivate_64RGBA, "RGB6"},
        {kCVPixelFormatType_OneComponent8, "L008"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.constant, Code(c.code)) << c.code;
    // These two types are the plain numbers 24 and 32 and spell no characters, so they cannot go
    // through Code.
    EXPECT_EQ(kCVPixelFormatType_24RGB, 24u);
    EXPECT_EQ(kCVPixelFormatType_32ARGB, 32u);
}

TEST(PixelFormatCoreVideo, FormatToTypeTable)
{
    // Video range, full range; "-" for none. Private types are answered only
    // when allowed.
    struct Case {
        int32_t format;
        const char* video;
        const char* full;
        bool isPrivate;
    };
    // Formats 2, 13 and 18 have private types only. Where both columns agree, as for format 7, the
    // type does not record a range. Formats 5 and 6 are absent here but counted in the round trip
    // below.
    const Case cases[] = {
        {0, "-", "-", false},        {1, "y420", "f420", false}, {2, "y422", "f422", true},
        {3, "-", "-", false},        {4, "2vuy", "2vuy", false}, {9, "B565", "B565", false},
        {7, "BGRA", "BGRA", false},  {8, "RGBA", "RGBA", false}, {10, "v308", "v308", false},
        {11, "-", "-", false},       {12, "420v", "420f", false}, {13, "42v0", "42f0", true},
        {14, "-", "-", false},       {15, "-", "-", false},       {16, "yuvs", "yuvf", false},
        {17, "x420", "xf20", false}, {18, "RGB6", "RGB6", true},  {19, "L008", "L008", false},
        {20, "-", "-", false},       {21, "-", "-", false},       {-1, "-", "-", false},
    };
    // "-" has to be caught before Code, which would read beyond its two bytes.
    auto type = [](const char* code) { return std::strcmp(code, "-") == 0 ? 0u : Code(code); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Unlike the FourCC lookup, this one ignores the component order: format 1 gives "y420"
        // under both.
        for (uint32_t order : {kNormal, kYV12Order}) {
            EXPECT_EQ(GetCVPixelFormatForPixelFormat({c.format, order}, true, false), type(c.video));
            EXPECT_EQ(GetCVPixelFormatForPixelFormat({c.format, order}, true, true), type(c.full));
            // With private types refused, format 2 gives 0 instead of "y422", while format 1 still
            // gives "y420".
            EXPECT_EQ(GetCVPixelFormatForPixelFormat({c.format, order}, false, false),
                      c.isPrivate ? 0u : type(c.video));
        }
    }
    // Both types have to come back with private types refused, and neither changes with the range.
    for (bool fullRange : {false, true}) {
        EXPECT_EQ(GetCVPixelFormatForPixelFormat({kRGB24}, false, fullRange), 24u);
        EXPECT_EQ(GetCVPixelFormatForPixelFormat({kARGB}, false, fullRange), 32u);
    }
}

TEST(PixelFormatCoreVideo, TypeToFormatRoundTrip)
{
    // Every type a format gives reads back as that format, full range exactly
    // for the full-range twins.
    int types = 0;
    for (int32_t id = -1; id <= kLastId; ++id)
        for (bool fullRange : {false, true}) {
            const OSType type = GetCVPixelFormatForPixelFormat({id}, true, fullRange);
            if (type == 0)
                continue;
            ++types;
            // The video-range type is the yardstick for the flag. Format 12 gives "420v" and
            // "420f", so "420f" must read as full range; format 7 gives "BGRA" both times, so full
            // range cannot be recovered and the flag must be false.
            const OSType videoType = GetCVPixelFormatForPixelFormat({id}, true, false);
            bool readFullRange = !fullRange;
            EXPECT_EQ(GetPixelFormatForCVPixelFormat(type, &readFullRange), (CImageFormat{id})) << id;
            EXPECT_EQ(readFullRange, fullRange && type != videoType) << id;
            // The flag pointer is optional; null must not change the format found.
            EXPECT_EQ(GetPixelFormatForCVPixelFormat(type, nullptr).mPixelFormat, id);
        }
    // Fifteen formats have a type, 13 in the table above plus 5 and 6, and each is counted once
    // per range. The count keeps the loop from passing because it skipped too much.
    EXPECT_EQ(types, 30);

    bool fullRange = false;
    // The two calls share one variable on purpose: "420f" sets it, and "v308" then has to clear
    // it.
    EXPECT_EQ(GetPixelFormatForCVPixelFormat(Code("420f"), &fullRange).mPixelFormat, 12);
    EXPECT_TRUE(fullRange);
    EXPECT_EQ(GetPixelFormatForCVPixelFormat(Code("v308"), &fullRange).mPixelFormat, 10);
    EXPECT_FALSE(fullRange);

    // Near misses: "420F" differs from "420f" only in case, and 25 follows the valid 24. The flag
    // is set beforehand because an unknown type must also reset it.
    for (OSType unknown : {0u, Code("420F"), Code("wxyz"), 25u}) {
        fullRange = true;
        EXPECT_EQ(GetPixelFormatForCVPixelFormat(unknown, &fullRange), CImageFormat{}) << unknown;
        EXPECT_FALSE(fullRange);
    }
}

TEST(PixelFormatMetal, FormatToTexturesTable)
{
    struct Case {
        int32_t format;
        bool normalised;
        bool sRGB;
        std::vector<int> textures;
        int32_t layout;
    };
    // Integer codes mostly lie three above the normalised ones (10 and 13, 70 and 73) and sRGB
    // codes one above (70 and 71). Format 7 is the exception, giving 73 rather than 83 for
    // integers, so formats 6 and 7 then share a code and only layouts 1 and 2 tell them apart.
    // Format 4 gives 241 whatever the flags.
    const Case cases[] = {
        {0, true, false, {}, 6},
        {1, true, false, {10, 10, 10}, 6},
        {1, false, false, {13, 13, 13}, 6},
        {1, true, true, {11, 11, 11}, 6},
        {2, true, false, {10, 10, 10}, 4},
        // Planar 4:4:4 with the 4:4:4 layout, so that it reads back as itself.
        {3, true, false, {10, 10, 10}, 3},
        {4, true, false, {241}, 4},
        {4, false, true, {241}, 4},
        {5, true, false, {}, 6},
        {6, true, false, {70}, 1},
        {6, true, true, {71}, 1},
        {6, false, false, {73}, 1},
        {7, true, false, {80}, 2},
        {7, true, true, {81}, 2},
        {7, false, false, {73}, 2},
        {8, true, false, {70}, 0},
        {9, true, false, {60}, 0},
        {10, true, false, {}, 6},
        {11, true, false, {10, 10, 10}, 0},
        {12, true, false, {10, 30}, 6},
        {12, false, false, {13, 33}, 6},
        {13, true, false, {10, 30}, 7},
        {14, true, false, {}, 6},
        {15, true, false, {}, 6},
        {16, true, false, {240}, 5},
        {17, true, false, {20, 60}, 6},
        {17, false, false, {23, 63}, 6},
        {18, true, false, {110}, 0},
        {18, false, false, {113}, 0},
        {19, true, false, {10}, 6},
        {19, false, false, {13}, 6},
        {20, true, false, {}, 6},
        {-1, true, false, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " normalised " << c.normalised << " sRGB " << c.sRGB);
        MTLPixelFormat textures[3] = {MTLPixelFormatInvalid, MTLPixelFormatInvalid, MTLPixelFormatInvalid};
        // Starts at -1 to show that the layout is written even when there are no textures; format
        // 0 expects 6.
        int32_t layout = -1;
        const int count = GetMetalTextureFormatsForPixelFormat({c.format}, textures, &layout, c.normalised, c.sRGB);
        // Must be an ASSERT: the loop below indexes c.textures up to count and would run past its
        // end if count were too large.
        ASSERT_EQ(count, static_cast<int>(c.textures.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<int>(textures[i]), c.textures[i]) << i;
        EXPECT_EQ(layout, c.layout);
        // Both output pointers may be null, for a caller that wants only the number of textures.
        EXPECT_EQ(GetMetalTextureFormatsForPixelFormat({c.format}, nullptr, nullptr, c.normalised, c.sRGB), count);
    }
}

TEST(PixelFormatMetal, TexturesToFormatRoundTrip)
{
    // Normalised and integer textures of every format read back as it.
    int formats = 0;
    for (int32_t id = -1; id <= kLastId; ++id)
        for (bool normalised : {true, false}) {
            // Left uninitialised because only the first count entries are filled, and the reader
            // is given the same count.
            MTLPixelFormat textures[3];
            int32_t layout = 0;
            const int count = GetMetalTextureFormatsForPixelFormat({id}, textures, &layout, normalised, false);
            if (count == 0)
                continue;
            ++formats;
            bool readNormalised = !normalised;
            bool readSRGB = true;
            // The layout has to travel with the textures. Formats 1, 2, 3 and 11 all give {10, 10,
            // 10} and differ only in their layouts 6, 4, 3 and 0.
            EXPECT_EQ(GetPixelFormatForMetalTextures(count, textures, layout, &readNormalised, &readSRGB),
                      (CImageFormat{id}))
                << id;
            // Packed 4:2:2, 5-6-5 and 16-bit RGBA have no integer textures.
            const bool onlyNormalised = id == 4 || id == 9 || id == 16;
            EXPECT_EQ(readNormalised, normalised || onlyNormalised) << id;
            EXPECT_FALSE(readSRGB) << id;
        }
    // Fifteen formats have textures (1 to 4, 6 to 9, 11 to 13 and 16 to 19), each counted
    // normalised and integer.
    EXPECT_EQ(formats, 30);

    // The sRGB textures of one-texture formats read back with the flag.
    for (int32_t id : {6, 7, 8, 19}) {
        MTLPixelFormat textures[3];
        int32_t layout = 0;
        const int count = GetMetalTextureFormatsForPixelFormat({id}, textures, &layout, true, true);
        bool sRGB = false;
        EXPECT_EQ(GetPixelFormatForMetalTextures(count, textures, layout, nullptr, &sRGB).mPixelFormat, id);
        EXPECT_TRUE(sRGB) << id;
    }
}

TEST(PixelFormatMetal, TexturesToFormatTable)
{
    struct Case {
        const char* name;
        std::vector<int> textures;
        int32_t layout;
        int32_t format;
        bool normalised;
        bool sRGB;
    };
    // The layout matters only where the codes are ambiguous: 70 is format 8, 6 or 7 for layouts 0,
    // 1 and 2, but 80 stays format 7 even with layout 1. Planes must agree in kind, so {10, 33}
    // and {10, 10, 13} give format 0. In the rows with format 0, both flags come back false.
    const Case cases[] = {
        {"A8 reads as luma", {1}, 0, 19, true, false},
        {"R8 sRGB", {11}, 6, 19, true, true},
        {"RGBA8 without a layout", {70}, 0, 8, true, false},
        {"RGBA8 as ARGB", {70}, 1, 6, true, false},
        {"RGBA8 integer as BGRA", {73}, 2, 7, false, false},
        {"BGRA8 whatever the layout", {80}, 1, 7, true, false},
        {"the unnamed BGRA integer code", {83}, 0, 7, false, false},
        {"a code between the named ones", {84}, 0, 0, false, false},
        {"the last code before 16-bit RGBA", {109}, 0, 0, false, false},
        {"NV12 pair", {10, 30}, 6, 12, true, false},
        {"NV21 pair", {10, 30}, 7, 13, true, false},
        {"integer NV12 pair", {13, 33}, 0, 12, false, false},
        {"mixed pair", {10, 33}, 6, 0, false, false},
        {"16-bit pair", {20, 60}, 7, 17, true, false},
        {"three R8 as 4:4:4", {10, 10, 10}, 3, 3, true, false},
        {"three R8 as 4:2:2", {10, 10, 10}, 4, 2, true, false},
        {"three R8 as YUYV layout", {10, 10, 10}, 5, 2, true, false},
        {"three R8 as 4:2:0", {10, 10, 10}, 6, 1, true, false},
        {"three R8 in NV21 layout", {13, 13, 13}, 7, 1, false, false},
        {"three R8 as planar RGB", {10, 10, 10}, 0, 11, true, false},
        {"three R8 with an unknown layout", {10, 10, 10}, 9, 11, true, false},
        {"three sRGB planes, any layout", {11, 11, 11}, 6, 11, true, true},
        {"a mixed triple", {10, 10, 13}, 6, 0, false, false},
        {"no textures", {}, 6, 0, false, false},
        {"four textures", {10, 10, 10, 10}, 6, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds plain ints so that it can carry codes without a named enumerator, such
        // as 83 and 84.
        std::vector<MTLPixelFormat> textures;
        for (int t : c.textures)
            textures.push_back(static_cast<MTLPixelFormat>(t));
        // Both flags start as the opposite of the expected value, so a call that leaves one
        // unwritten fails, also for unrecognised textures.
        bool normalised = !c.normalised;
        bool sRGB = !c.sRGB;
        const CImageFormat format = GetPixelFormatForMetalTextures(static_cast<int>(textures.size()),
                                                                   textures.data(), c.layout, &normalised, &sRGB);
        EXPECT_EQ(format, (CImageFormat{c.format}));
        EXPECT_EQ(normalised, c.normalised);
        EXPECT_EQ(sRGB, c.sRGB);
    }
    // A null array gives the default format even though the count claims one texture.
    EXPECT_EQ(GetPixelFormatForMetalTextures(1, nullptr, 0, nullptr, nullptr), CImageFormat{});
}

TEST(PixelFormatMetal, PlaneComponentLayout)
{
    // Indexed by format number. 111 falls on the formats with three textures above and 12 on those
    // with two. A 0 does not mean that a format is unknown to Metal: 4, 9 and 16 have textures and
    // still give 0.
    const int32_t expected[] = {0, 111, 111, 111, 0, 3, 4, 4, 4, 0, 3, 111, 12, 12, 0, 0, 0, 12, 4, 1, 0, 0};
    for (int32_t id = 0; id <= kLastId; ++id)
        EXPECT_EQ(GetPlaneComponentLayout(id), expected[id]) << id;
    EXPECT_EQ(GetPlaneComponentLayout(-1), 0);
}
