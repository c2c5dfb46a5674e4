/*
 * Checks the Metal library's device list and the helpers beside it: GPU name hashing, data type
 * scales and texture descriptors. The library tests install a fixed set of GPUs, then compare the
 * entries by position with what MTLCopyAllDevices returns in the same environment. Order therefore
 * matters both in the device table and in the expectations. The helpers need no environment and
 * are driven by tables of inputs and exact results.
 */
#include "portable-core/frames/metal/CMetalLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/metal/MetalDataTypes.h"
#include "portable-core/frames/metal/MetalGPUName.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"

namespace {

using namespace metaltest;

const char kIntel[] = "Intel(R) UHD Graphics 630";
const char kAMD[] = "AMD Radeon Pro 5500M";
const char kNVIDIA[] = "NVIDIA GeForce GT 750M";

// The last flag is false for the NVIDIA entry alone, and that is the one expected to get a hashed
// ID in place of its 0x30. The fourth name contains a UTF-8 letter outside ASCII. Its literal is
// split because the f that follows is a hex digit and would otherwise be read as part of the \xA1
// escape.
std::vector<MTLSoftwareGPUDeviceSpec> NamedDevices()
{
    return {{kIntel, 0x10, false, "", true, true},
            {kAMD, 0x20, true, "", true, true},
            {kNVIDIA, 0x30, true, "", true, false},
            {"Gr\xC3\xA1"
             "ficos",
             0x40, true, "", true, true}};
}

// Copies the entries out so that tests can index and keep them after the library changes. The
// check is an EXPECT because the fatal ASSERT form cannot be used in a function that returns a
// value.
std::vector<CMetalDeviceEntry> Entries(CMetalLibrary& library)
{
    TBarebonesLazyArray<CMetalDeviceEntry> array;
    EXPECT_EQ(library.GetDevices(array), 0);
    return std::vector<CMetalDeviceEntry>(array.GetItems(), array.GetItems() + array.GetCount());
}

// Reads the running number out of a generated name, so "Unknown GPU 7" gives 7. A name of another
// form fails the check and leaves -1.
int UnknownNumber(const CMetalDeviceEntry& entry)
{
    int number = -1;
    EXPECT_EQ(sscanf(entry.name.GetText(), "Unknown GPU %d", &number), 1) << entry.name.GetText();
    return number;
}

TEST(CMetalLibrary, NamesEachDeviceWithMakerAndRegistryID)
{
    const ScopedMetalEnvironment environment(kDefaultManifest, NamedDevices());
    CMetalLibrary library(nullptr);
    const std::vector<CMetalDeviceEntry> entries = Entries(library);
    ASSERT_EQ(entries.size(), 4u);
    struct Expected {
        const char* name;
        CAbstractGPUManufacturer manufacturer;
        uint64_t registryID;
    };
    // Covers the first three devices; the fourth has a generated name and is checked on its own.
    // The hash takes the length without the terminating zero.
    const Expected expected[] = {
        {kIntel, kGPUManufacturerIntel, 0x10},
        {kAMD, kGPUManufacturerAMD, 0x20},
        {kNVIDIA, kGPUManufacturerNVIDIA, HashGPUName(kNVIDIA, static_cast<int>(strlen(kNVIDIA)))}};
    const auto devices = MTLCopyAllDevices();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].device.get(), devices[i]);
        EXPECT_STREQ(entries[i].name.GetText(), expected[i].name);
        EXPECT_EQ(entries[i].manufacturer, expected[i].manufacturer);
        EXPECT_EQ(entries[i].registryID, expected[i].registryID);
    }
    // A name without an ASCII copy: no registry ID, Apple, the next number.
    EXPECT_EQ(entries[3].registryID, 0u);
    EXPECT_EQ(entries[3].manufacturer, kGPUManufacturerApple);
    // The number is compared with that of a second library because the counter outlives a single
    // library. Other tests that list these devices advance it too, so a fixed value would depend
    // on the test order.
    const int first = UnknownNumber(entries[3]);
    CMetalLibrary again(nullptr);
    EXPECT_EQ(UnknownNumber(Entries(again)[3]), first + 1);
}

TEST(CMetalLibrary, KeepsOneEntryPerDeviceAndTheirOrder)
{
    const ScopedMetalEnvironment environment(kDefaultManifest, NamedDevices());
    CMetalLibrary library(nullptr);
    const auto devices = MTLCopyAllDevices();
    // Adding a listed device again, or null, changes nothing: the list still has four entries
    // below.
    library.AddDevice(devices[1]);
    library.AddDevice(nullptr);
    EXPECT_EQ(library.CreateSystemDefaultDevice(), devices[0]);
    EXPECT_EQ(Entries(library).size(), 4u);

    // Removal closes the gap and keeps the others in order, so devices 0, 2 and 3 remain.
    library.RemoveDevice(devices[1]);
    std::vector<CMetalDeviceEntry> entries = Entries(library);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].device.get(), devices[0]);
    EXPECT_EQ(entries[1].device.get(), devices[2]);
    EXPECT_EQ(entries[2].device.get(), devices[3]);
    // A device that returns goes to the end, not back to its old place.
    library.AddDevice(devices[1]);
    EXPECT_EQ(Entries(library).back().device.get(), devices[1]);
    // Handed-out copies hold their own device references.
    EXPECT_GE(devices[1].use_count(), 3);
}

TEST(CMetalLibrary, FindsTheDeviceOfAConcreteCoreVideoAdapterOnly)
{
    const ScopedMetalEnvironment environment(kDefaultManifest, NamedDevices());
    CMetalLibrary library(nullptr);
    const auto devices = MTLCopyAllDevices();
    // 0x20 is the registry ID of the second device in the table.
    EXPECT_EQ(library.FindDeviceForAdapterID(CCountedPtr<CAbstractAdapterID>(MakeAdapter(0x20)), false), devices[1]);
    EXPECT_EQ(library.FindDeviceForAdapterID(CCountedPtr<CAbstractAdapterID>(MakeAdapter(0x99)), false), nullptr);
    // The multiplex ID, an adapter of another class and a null adapter all give null; there is no
    // fallback to the default device.
    EXPECT_EQ(library.FindDeviceForAdapterID(
                  CCountedPtr<CAbstractAdapterID>(MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID)), false),
              nullptr);
    const CCountedPtr<CAbstractAdapterID> memory(new CMemoryBufferAdapterID(nullptr));
    EXPECT_EQ(library.FindDeviceForAdapterID(memory, false), nullptr);
    EXPECT_EQ(library.FindDeviceForAdapterID(nullptr, false), nullptr);
}

TEST(CMetalLibrary, ServesTheMetalSubtypes)
{
    const ScopedMetalEnvironment environment;
    CMetalLibrary library(nullptr);
    EXPECT_STREQ(library.GetName(), "<MetalLibrary>");
    // Support here is wider than what a frame device builds: MakeFrame refuses the shared and Core
    // Video subtypes without further input.
    for (const CAbstractFrameSubtype subtype :
         {kFrameSubtypeDefault, kFrameSubtypeMetalIOSurface, kFrameSubtypeMetalCoreVideo, kFrameSubtypeMetalShared})
        EXPECT_TRUE(library.SupportsFrameType(kFrameTypeMetal, subtype)) << subtype;
    // The wildcard subtype is refused, although a frame device accepts a spec in which both type
    // and subtype are Any.
    EXPECT_FALSE(library.SupportsFrameType(kFrameTypeMetal, kFrameSubtypeAny));
    EXPECT_FALSE(library.SupportsFrameType(kFrameTypeMetal, kFrameSubtypeCVIOSurface));
    EXPECT_FALSE(library.SupportsFrameType(kFrameTypeCoreVideo, kFrameSubtypeDefault));
}

TEST(HashGPUName, NeverGivesTheReservedIDs)
{
    // A reserved ID x becomes x * 0x3000005 + 2341, so 0 gives 2341. For the largest signed value
    // the product wraps modulo 2^64, which unsigned arithmetic defines. Other values such as 42
    // pass unchanged.
    EXPECT_EQ(AvoidReservedGPURegistryIDs(0), 2341u);
    EXPECT_EQ(AvoidReservedGPURegistryIDs(0x7FFFFFFFFFFFFFFFull), 0x7FFFFFFFFFFFFFFFull * 0x3000005ull + 2341ull);
    EXPECT_EQ(AvoidReservedGPURegistryIDs(42), 42u);
    // The hash stands in for a registry ID, so the same name must give the same value again, and
    // never 0, the ID of an entry without one.
    const uint64_t hash = HashGPUName(kNVIDIA, static_cast<int>(strlen(kNVIDIA)));
    EXPECT_EQ(hash, HashGPUName(kNVIDIA, static_cast<int>(strlen(kNVIDIA))));
    EXPECT_NE(hash, HashGPUName(kAMD, static_cast<int>(strlen(kAMD))));
    EXPECT_NE(hash, 0u);
}

TEST(MetalDataTypes, ScalesNamesAndRanges)
{
    struct ScaleCase {
        int from, to;
        double scale;
    };
    // The factor is the target's range divided by the source's: 65535 / 255 = 257 from uchar to
    // ushort. A char counts as 128 when it is the source but as 127 when it is the target, so the
    // two directions are not inverses. A target without a type gives 0.
    const ScaleCase scales[] = {
        {kMetalDataTypeUChar, kMetalDataTypeUShort, 257.0}, {kMetalDataTypeUChar, kMetalDataTypeChar, 127.0 / 255.0},
        {kMetalDataTypeFloat, kMetalDataTypeFloat, 1.0},    {kMetalDataTypeChar, kMetalDataTypeUChar, 255.0 / 128.0},
        {kMetalDataTypeShort, kMetalDataTypeInt, 65536.0},  {kMetalDataTypeUShort, kMetalDataTypeFloat, 1.0 / 65535.0},
        {kMetalDataTypeFloat, kMetalDataTypeNone, 0.0},
    };
    for (const ScaleCase& c : scales)
        EXPECT_DOUBLE_EQ(GetMetalDataTypeScale(c.from, c.to), c.scale) << c.from << " -> " << c.to;

    // 2 and 57 lie just outside the named range of 3 to 56; the loop further down checks the gaps
    // inside it.
    EXPECT_EQ(GetMetalDataTypeName(2), nullptr);
    EXPECT_EQ(GetMetalDataTypeName(57), nullptr);
    EXPECT_STREQ(GetMetalDataTypeName(3), "float");
    EXPECT_STREQ(GetMetalDataTypeName(16), "half");
    EXPECT_STREQ(GetMetalDataTypeName(49), "uchar");
    EXPECT_STREQ(GetMetalDataTypeName(56), "bool4");
    for (const int unnamed : {10, 13, 14, 23, 26, 27})
        EXPECT_EQ(GetMetalDataTypeName(unnamed), nullptr) << unnamed;
    // One more than the largest uint. The signed range below is the negative minimum, so its sign
    // is part of the result.
    EXPECT_EQ(GetMetalDataTypeRange(kMetalDataTypeUInt), 4294967296.0);
    EXPECT_EQ(GetMetalDataTypeRange(kMetalDataTypeInt), -2147483648.0);
    EXPECT_EQ(GetMetalDataTypeRange(kMetalDataTypeBool), 1.0);
    EXPECT_EQ(GetMetalDataTypeRange(7), 0.0);

    struct TexelCase {
        MTLPixelFormat format;
        MetalDataType read, storage;
    };
    // The type a shader reads can be wider than the one stored: R8Uint is stored as uchar but read
    // as ushort. A normalized format counts as float for both.
    const TexelCase texels[] = {
        {MTLPixelFormatR8Uint, kMetalDataTypeUShort, kMetalDataTypeUChar},
        {static_cast<MTLPixelFormat>(34), kMetalDataTypeShort, kMetalDataTypeChar},
        {static_cast<MTLPixelFormat>(91), kMetalDataTypeUShort, kMetalDataTypeUShort},
        {static_cast<MTLPixelFormat>(124), kMetalDataTypeInt, kMetalDataTypeInt},
        {MTLPixelFormatBGRA8Unorm, kMetalDataTypeFloat, kMetalDataTypeFloat},
    };
    for (const TexelCase& c : texels) {
        // Reset for each row, so a call that fails to write it cannot pass on the previous row's
        // value.
        MetalDataType storage = kMetalDataTypeNone;
        EXPECT_EQ(GetMetalTexelDataType(c.format, &storage), c.read) << c.format;
        EXPECT_EQ(storage, c.storage) << c.format;
    }
    // 257 comes from the stored types, uchar to ushort. R8Uint is read as ushort, so scaling from
    // the read type would give 1.
    EXPECT_DOUBLE_EQ(GetMetalPixelFormatScale(MTLPixelFormatR8Uint, MTLPixelFormatR16Uint), 257.0);
}

// One input picture with the planes expected for it; the length of planes is also the expected
// return value, and usage holds for each plane.
struct DescriptorCase {
    int32_t format;
    int32_t width, height;
    uint32_t flags;
    struct Plane {
        MTLPixelFormat pixelFormat;
        NSUInteger width, height;
    };
    std::vector<Plane> planes;
    NSUInteger usage;
};

TEST(MakeMetalTextureDescriptors, GivesOneDescriptorPerPlaneSizedToIt)
{
    // Heights gain two rows before chroma is derived, and odd sizes round up: 563 becomes 565,
    // then 283, and 1001 becomes 501. Planar 4:2:2 halves the width alone. Usage 5 is shader read
    // (1) plus render target (4); the packed 4:2:2 formats add pixel format view (16) to make 21.
    // Aligning to 64 lifts 1000 to 1024, and an empty picture stays 0x0 without the extra rows.
    const DescriptorCase cases[] = {
        {k420SemiPlanarUV, 1920, 1080, 0, {{MTLPixelFormatR8Unorm, 1920, 1082}, {MTLPixelFormatRG8Unorm, 960, 541}}, 5},
        {k420Planar,
         1001,
         563,
         0,
         {{MTLPixelFormatR8Unorm, 1001, 565}, {MTLPixelFormatR8Unorm, 501, 283}, {MTLPixelFormatR8Unorm, 501, 283}},
         5},
        {k422Planar,
         64,
         16,
         0,
         {{MTLPixelFormatR8Unorm, 64, 18}, {MTLPixelFormatR8Unorm, 32, 18}, {MTLPixelFormatR8Unorm, 32, 18}},
         5},
        {k422UYVY, 1920, 1080, 0, {{MTLPixelFormatBGRG422, 1920, 1082}}, 21},
        {k422YUYV, 8, 2, 0, {{MTLPixelFormatGBGR422, 8, 4}}, 21},
        {kBGRA, 1000, 10, kImageFlagAlignTo64, {{MTLPixelFormatBGRA8Unorm, 1024, 12}}, 5},
        {kBGRA, 0, 0, 0, {{MTLPixelFormatBGRA8Unorm, 0, 0}}, 5},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        CImageTraits traits;
        traits.mFormat.mPixelFormat = c.format;
        traits.mWidth = c.width;
        traits.mHeight = c.height;
        traits.mFlags = c.flags;
        TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
        // Fatal on a wrong count, because the loop below indexes the descriptors by the expected
        // number of planes.
        ASSERT_EQ(MakeMetalTextureDescriptors(CAbstractFrameSpec(kFrameTypeMetal, nullptr, traits,
                                                                 kFrameMapModeReadWrite, kFrameSubtypeDefault),
                                              descriptors),
                  static_cast<int32_t>(c.planes.size()));
        for (size_t i = 0; i < c.planes.size(); ++i) {
            const MTLTextureDescriptor& d = *descriptors[static_cast<int32_t>(i)].get();
            EXPECT_EQ(d.pixelFormat, c.planes[i].pixelFormat) << "plane " << i;
            EXPECT_EQ(d.width, c.planes[i].width) << "plane " << i;
            EXPECT_EQ(d.height, c.planes[i].height) << "plane " << i;
            EXPECT_EQ(static_cast<NSUInteger>(d.usage), c.usage) << "plane " << i;
            EXPECT_FALSE(d.mipmapped);
        }
    }
    // A format without textures gives none.
    CImageTraits none;
    // An invalid format is reported through the count of 0, not by a throw, so callers have to
    // check the result before indexing.
    none.mFormat.mPixelFormat = kInvalidFormat;
    TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
    EXPECT_EQ(MakeMetalTextureDescriptors(
                  CAbstractFrameSpec(kFrameTypeMetal, nullptr, none, kFrameMapModeReadWrite, kFrameSubtypeDefault),
                  descriptors),
              0);
}

}  // namespace
