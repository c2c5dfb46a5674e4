/*
 * These tests cover the identity of a CoreVideo adapter and the frame types its library serves.
 * The registry ID decides everything about identity: comparison, printed tail and hash all follow
 * it, while manufacturer and name do not affect comparison or hash. One reserved ID, the
 * multiplex, matches any CoreVideo adapter in the comparison and prints as a word instead of a
 * number. The library test checks a library object that has no handle and finds no functions.
 */
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"

namespace {

using corevideotest::MakeAdapter;

std::string Printed(const CAbstractAdapterID& adapter)
{
    CLogText text;
    adapter.Print(text);
    return text.GetText();
}

// The length test must come first: with a shorter text the unsigned subtraction would wrap and
// compare would throw.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CCoreVideoAdapterID, SameAdapterRules)
{
    const CCoreVideoAdapterIDPtr multiplex = MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID);
    const CCoreVideoAdapterIDPtr gpu = MakeAdapter(0x1a2b);
    // Differs from gpu in manufacturer and name, so a match can come only from the registry ID.
    const CCoreVideoAdapterIDPtr sameGpu = MakeAdapter(0x1a2b, nullptr, kGPUManufacturerAMD, "Other name");
    const CCoreVideoAdapterIDPtr otherGpu = MakeAdapter(0x1a2c);
    // INT64_MAX is the multiplex ID, not all bits set.
    const CCoreVideoAdapterIDPtr allBits = MakeAdapter(0xFFFFFFFFFFFFFFFFull);
    const CAbstractAdapterID* cpu = GetCPUAdapterID().get();

    struct Case {
        const char* what;
        const CAbstractAdapterID* a;
        const CAbstractAdapterID* b;
        bool same;
    };
    // Multiplex matches in both directions, which makes the relation non-transitive: 0x1a2b
    // matches multiplex and so, by the same rule, does 0x1a2c, yet the two GPUs do not match each
    // other. It must not be used to group adapters. The CPU adapter is asked from both sides
    // because each class has its own comparison to get right.
    const Case cases[] = {
        {"gpu, multiplex", gpu.get(), multiplex.get(), true},
        {"multiplex, gpu", multiplex.get(), gpu.get(), true},
        {"multiplex, itself", multiplex.get(), multiplex.get(), true},
        {"same registry ID", gpu.get(), sameGpu.get(), true},
        {"two GPUs", gpu.get(), otherGpu.get(), false},
        {"all bits is a GPU", allBits.get(), gpu.get(), false},
        {"CoreVideo, CPU", gpu.get(), cpu, false},
        {"multiplex, CPU", multiplex.get(), cpu, false},
        {"CPU, CoreVideo", cpu, gpu.get(), false},
        {"null", gpu.get(), nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a->IsSameAdapter(c.b), c.same) << c.what;
}

TEST(CCoreVideoAdapterID, PrintsRegistryIDOrMultiplex)
{
    const std::string multiplex = Printed(*MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(multiplex.rfind("[CoreVideoAdapter Manuf:", 0), 0u) << multiplex;
    EXPECT_TRUE(EndsWith(multiplex, " Apple_GPU_Multiplex]")) << multiplex;
    // The ID prints as lower-case hex without padding, and the next check shows that all 64 bits
    // are printed.
    EXPECT_TRUE(EndsWith(Printed(*MakeAdapter(0x1a2b)), " RegistryID:1a2b]"));
    EXPECT_TRUE(EndsWith(Printed(*MakeAdapter(0xABCDEF0123456789ull)), " RegistryID:abcdef0123456789]"));
    EXPECT_NE(Printed(*MakeAdapter(7, nullptr, kGPUManufacturerIntel, "Intel GPU")).find("\"Intel GPU\""),
              std::string::npos);
}

TEST(CCoreVideoAdapterID, HashFollowsRegistryIDOnly)
{
    auto hash = [](const CCoreVideoAdapterIDPtr& adapter) { return adapter->GetHash(); };
    const NoxHash128State a = hash(MakeAdapter(0x1a2b, nullptr, kGPUManufacturerIntel, "A"));
    const NoxHash128State b = hash(MakeAdapter(0x1a2b, nullptr, kGPUManufacturerAMD, "B"));
    const NoxHash128State c = hash(MakeAdapter(0x1a2c));
    // Shares its low 32 bits with the first ID and differs only in bit 40, so a hash that cut the
    // ID to 32 bits would give the same state and fail below.
    const NoxHash128State high = hash(MakeAdapter(0x1a2bull | (1ull << 40)));
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    EXPECT_NE(0, std::memcmp(&a, &c, sizeof a));
    EXPECT_NE(0, std::memcmp(&a, &high, sizeof a));
}

TEST(CCoreVideoLibrary, ServesCoreVideoSubtypes)
{
    CCoreVideoLibrary library(nullptr);
    EXPECT_STREQ(library.GetName(), "<CoreVideoLibrary>");
    EXPECT_TRUE(library.IsOptional());
    EXPECT_FALSE(library.IsOwned());
    EXPECT_EQ(library.GetHandle(), nullptr);
    struct Case {
        CAbstractFrameType type;
        CAbstractFrameSubtype subtype;
        bool served;
    };
    // The type must be CoreVideo and the subtype one of four. The "any" subtype is not a wildcard
    // here, and a served subtype does not help a Metal or memory frame.
    const Case cases[] = {
        {kFrameTypeCoreVideo, kFrameSubtypeDefault, true},      {kFrameTypeCoreVideo, kFrameSubtypeCVOpenGLBuffer, true},
        {kFrameTypeCoreVideo, kFrameSubtypeCVOpenGLTexture, true}, {kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface, true},
        {kFrameTypeCoreVideo, kFrameSubtypeAny, false},         {kFrameTypeCoreVideo, kFrameSubtypeSlowMemory, false},
        {kFrameTypeMetal, kFrameSubtypeDefault, false},         {kFrameTypeMemoryBuffer, kFrameSubtypeDefault, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.SupportsFrameType(c.type, c.subtype), c.served) << c.type << "/" << c.subtype;
    // Even the name of a real CoreVideo function gives null.
    EXPECT_EQ(library.FindFunction("CVPixelBufferCreate", true), nullptr);
}

}  // namespace
