#include "portable-core/imageconversion/PixelFormatGPUInterfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The four characters as their bytes lie in memory.
uint32_t Mem(const char* text)
{
    uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

constexpr uint32_t kNormal = 0x0123;
constexpr uint32_t kYV12Order = 0x0213;

// One format (with its order) and the code it gives without and with FourCCs
// allowed; a reverse table maps codes back.
struct ForwardCase {
    int32_t format;
    uint32_t order;
    uint32_t withoutFourCC;
    uint32_t withFourCC;
};

struct ReverseCase {
    uint32_t code;
    int32_t format;
    uint32_t order;
};

template <typename Forward, typename Reverse, size_t N, size_t M>
void CheckTables(Forward forward, Reverse reverse, const ForwardCase (&forwardCases)[N],
                 const ReverseCase (&reverseCases)[M])
{
    for (const ForwardCase& c : forwardCases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " order " << std::hex << c.order);
        EXPECT_EQ(forward(CImageFormat{c.format, c.order}, false), c.withoutFourCC);
        EXPECT_EQ(forward(CImageFormat{c.format, c.order}, true), c.withFourCC);
    }
    for (const ReverseCase& c : reverseCases) {
        SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code);
        EXPECT_EQ(reverse(c.code), (CImageFormat{c.format, c.order}));
    }
}

}  // namespace

TEST(PixelFormatGPUInterfaces, Direct3D9Table)
{
    const ForwardCase forward[] = {
        {1, kYV12Order, Mem("YV12"), Mem("YV12")}, {2, kYV12Order, 0, 0},
        {1, 0x0132, 0, 0},                          {1, kNormal, Mem("I420"), Mem("I420")},
        {2, kNormal, 0, 0},                         {4, kNormal, Mem("UYVY"), Mem("UYVY")},
        {6, kNormal, 0, 0},                         {7, kNormal, 21, 21},
        {8, kNormal, 32, 32},                       {9, kNormal, 23, 23},
        {12, kNormal, Mem("NV12"), Mem("NV12")},    {13, kNormal, Mem("NV21"), Mem("NV21")},
        {15, kNormal, Mem("NV12"), Mem("nV12")},    {16, kNormal, Mem("YUY2"), Mem("YUY2")},
        {17, kNormal, 0, Mem("P010")},              {18, kNormal, 36, 36},
        {19, kNormal, 50, 50},                      {20, kNormal, 0, 0},
    };
    const ReverseCase reverse[] = {
        {21, 7, kNormal},           {22, 7, kNormal},           {Mem("BGRA"), 7, kNormal},
        {23, 9, kNormal},           {28, 19, kNormal},          {50, 19, kNormal},
        {32, 8, kNormal},           {33, 8, kNormal},           {Mem("RGBA"), 8, kNormal},
        {36, 18, kNormal},          {Mem("P010"), 17, kNormal}, {Mem("NV21"), 13, kNormal},
        {Mem("NV12"), 12, kNormal}, {Mem("YV12"), 1, kYV12Order}, {Mem("nV12"), 15, kNormal},
        {Mem("YUV2"), 16, kNormal}, {Mem("YUY2"), 16, kNormal}, {Mem("YUYV"), 16, kNormal},
        {Mem("UYVY"), 4, kNormal},  {Mem("I420"), 0, kNormal},  {0, 0, kNormal},
        {24, 0, kNormal},
    };
    CheckTables(GetD3DFormatForPixelFormat, GetPixelFormatForD3DFormat, forward, reverse);
}

TEST(PixelFormatGPUInterfaces, DXGITable)
{
    const ForwardCase forward[] = {
        {1, kYV12Order, 0, Mem("YV12")},          {8, kYV12Order, 0, 0},
        {1, kNormal, 0, Mem("I420")},             {4, kNormal, 0, Mem("UYVY")},
        {6, kNormal, 0, 0},                       {7, kNormal, 87, 87},
        {8, kNormal, 28, 28},                     {9, kNormal, 85, 85},
        {12, kNormal, 103, 103},                  {13, kNormal, 0, Mem("NV21")},
        {15, kNormal, Mem("NV12"), Mem("nV12")},  {16, kNormal, 107, 107},
        {17, kNormal, 104, 104},                  {18, kNormal, 11, 11},
        {19, kNormal, 62, 62},                    {3, kNormal, 0, 0},
    };
    const ReverseCase reverse[] = {
        {11, 18, kNormal},          {27, 8, kNormal},           {30, 8, kNormal},          {32, 8, kNormal},
        {33, 0, kNormal},           {Mem("RGBA"), 8, kNormal},  {59, 0, kNormal},          {60, 19, kNormal},
        {65, 19, kNormal},          {66, 0, kNormal},           {85, 9, kNormal},          {87, 7, kNormal},
        {88, 7, kNormal},           {89, 0, kNormal},           {90, 7, kNormal},          {93, 7, kNormal},
        {94, 0, kNormal},           {Mem("BGRA"), 7, kNormal},  {103, 12, kNormal},        {Mem("NV12"), 12, kNormal},
        {104, 17, kNormal},         {Mem("P010"), 17, kNormal}, {107, 16, kNormal},        {Mem("YUV2"), 16, kNormal},
        {Mem("YUY2"), 16, kNormal}, {Mem("YUYV"), 16, kNormal}, {Mem("NV21"), 13, kNormal}, {Mem("nV12"), 15, kNormal},
        {Mem("UYVY"), 4, kNormal},  {0, 0, kNormal},            {Mem("YV12"), 1, kYV12Order},
    };
    CheckTables(GetDXGIFormatForPixelFormat, GetPixelFormatForDXGIFormat, forward, reverse);

    // Plane views: format, then the view of planes 0, 1 and 2.
    const uint32_t views[][4] = {
        {0, 0, 0, 0},    {1, 61, 61, 61}, {2, 61, 61, 61}, {3, 61, 61, 61}, {4, 0, 0, 0},    {5, 0, 0, 0},
        {6, 28, 0, 0},   {7, 87, 0, 0},   {8, 28, 0, 0},   {9, 0, 0, 0},    {11, 0, 0, 0},   {12, 61, 49, 0},
        {13, 61, 49, 0}, {14, 0, 0, 0},   {16, 0, 0, 0},   {17, 56, 35, 0}, {18, 11, 0, 0},  {19, 61, 0, 0},
        {20, 0, 0, 0},
    };
    for (const auto& row : views)
        for (int plane = 0; plane < 3; ++plane) {
            bool exists = row[plane + 1] == 0;
            EXPECT_EQ(GetDXGIPlaneViewFormat(static_cast<int32_t>(row[0]), plane, &exists), row[plane + 1])
                << row[0] << " plane " << plane;
            EXPECT_EQ(exists, row[plane + 1] != 0);
        }
    EXPECT_EQ(GetDXGIPlaneViewFormat(1, 3, nullptr), 0u);
    EXPECT_EQ(GetDXGIPlaneViewFormat(1, -1, nullptr), 0u);
}

TEST(PixelFormatGPUInterfaces, EncoderBufferTable)
{
    const ForwardCase forward[] = {
        {1, kYV12Order, 0x10, 0x10},             {3, kYV12Order, 0, 0},
        {1, kNormal, 0x100, 0x100},              {3, kNormal, 0x1000, 0x1000},
        {6, kNormal, 0x1000000, 0x1000000},      {12, kNormal, 0x1, 0x1},
        {15, kNormal, 0x3, 0x3},                 {17, kNormal, 0x10000, 0x10000},
        {4, kNormal, 0, Mem("UYVY")},            {7, kNormal, 0, Mem("BGRA")},
        {8, kNormal, 0, Mem("RGBA")},            {9, kNormal, 0, Mem("565R")},
        {13, kNormal, 0, Mem("NV21")},           {16, kNormal, 0, Mem("YUY2")},
        {18, kNormal, 0, Mem("RGB6")},           {19, kNormal, 0, Mem("Y800")},
        {2, kNormal, 0, 0},                      {5, kNormal, 0, 0},
    };
    const ReverseCase reverse[] = {
        {0x1, 12, kNormal},         {0x3, 15, kNormal},         {0x10, 1, kYV12Order},     {0x100, 1, kNormal},
        {0x1000, 3, kNormal},       {0x10000, 17, kNormal},     {0x1000000, 6, kNormal},   {Mem("ARGB"), 6, kNormal},
        {Mem("Y800"), 19, kNormal}, {Mem("NV21"), 13, kNormal}, {Mem("YUV2"), 16, kNormal}, {Mem("YUY2"), 16, kNormal},
        {Mem("YUYV"), 16, kNormal}, {Mem("RGB6"), 18, kNormal}, {Mem("RGBA"), 8, kNormal}, {Mem("BGRA"), 7, kNormal},
        {Mem("565R"), 9, kNormal},  {Mem("UYVY"), 4, kNormal},  {0x2, 0, kNormal},         {0, 0, kNormal},
    };
    CheckTables(GetEncoderBufferFormatForPixelFormat, GetPixelFormatForEncoderBufferFormat, forward, reverse);
}

TEST(PixelFormatGPUInterfaces, SurfaceTable)
{
    const ForwardCase forward[] = {
        {1, kYV12Order, 2, 2},         {12, kYV12Order, 0, 0},        {1, kNormal, 7, 7},
        {6, kNormal, 4, 4},            {7, kNormal, 3, 3},            {8, kNormal, 5, 5},
        {12, kNormal, 1, 1},           {16, kNormal, 9, 9},           {17, kNormal, 10, 10},
        {19, kNormal, 6, 6},           {4, kNormal, 0, Mem("UYVY")},  {9, kNormal, 0, Mem("565R")},
        {13, kNormal, 0, Mem("NV21")}, {18, kNormal, 0, Mem("RGB6")}, {3, kNormal, 0, 0},
    };
    const ReverseCase reverse[] = {
        {1, 12, kNormal}, {2, 1, kYV12Order}, {3, 7, kNormal},           {4, 6, kNormal},
        {5, 8, kNormal},  {6, 19, kNormal},   {7, 1, kNormal},           {8, 0, kNormal},
        {9, 16, kNormal}, {10, 17, kNormal},  {Mem("NV21"), 13, kNormal}, {Mem("RGB6"), 18, kNormal},
        {Mem("565R"), 9, kNormal}, {Mem("UYVY"), 4, kNormal}, {0, 0, kNormal}, {11, 0, kNormal},
    };
    CheckTables(GetSurfaceFormatForPixelFormat, GetPixelFormatForSurfaceFormat, forward, reverse);
}
