/*
 * Tests how a frame spec, made of type, subtype, adapter, map mode and optional image traits, is
 * compared, hashed, merged and printed. Most of the work is one table: each row names an
 * operation, one or two specs and the expected outcome, and a single parameterized test runs it
 * through the matching branch of its switch. The adapters and traits the rows use must stay
 * defined above the table, because globals in one file are built in order. Two plain tests cover
 * the mode word and the adapter's reference count.
 */
#include "portable-core/frames/core/CAbstractFrameSpec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "portable-core/imageconversion/ValueDescriptions.h"
#include "tests/support/frames/CTestAdapterID.h"

namespace {

using Spec = CAbstractFrameSpec;

// The two GPUs are different adapters because they are different objects, while the two CPU
// objects count as one adapter. A pair of each lets the rows tell sameness from identity.
const CCountedPtr<CAbstractAdapterID> kGPU = CTestAdapterID::MakeGPU("GPU");
const CCountedPtr<CAbstractAdapterID> kOtherGPU = CTestAdapterID::MakeGPU("Other", kGPUManufacturerNVIDIA);
const CCountedPtr<CAbstractAdapterID> kCPU = CTestAdapterID::MakeCPU();
const CCountedPtr<CAbstractAdapterID> kOtherCPU = CTestAdapterID::MakeCPU();

// A width or height of 0 leaves that size open. The pixel format has a default so that rows differ
// in size alone.
CImageTraits Traits(int32_t width, int32_t height, int32_t pixelFormat = 1)
{
    CImageTraits traits;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mFormat.mPixelFormat = pixelFormat;
    return traits;
}

// Takes the map mode as a plain number, so a row can also pass values such as 9, which has no
// printed name, or 0x1F, which the spec cuts down.
Spec Make(CAbstractFrameType type, CAbstractFrameSubtype subtype, const CCountedPtr<CAbstractAdapterID>& adapter = nullptr,
          int32_t mode = 0)
{
    return Spec(type, adapter, static_cast<CAbstractFrameMapMode>(mode), subtype);
}

Spec MakeWithTraits(CAbstractFrameType type, CAbstractFrameSubtype subtype, const CImageTraits& traits,
                    const CCountedPtr<CAbstractAdapterID>& adapter = nullptr, int32_t mode = 0)
{
    return Spec(type, adapter, traits, static_cast<CAbstractFrameMapMode>(mode), subtype);
}

std::string Printed(const Spec& spec)
{
    CLogText text;
    spec.Print(text);
    return text.GetText();
}

// Lets a print row reuse the traits' own printer, so the row checks where traits appear and not
// how they are formatted.
std::string TraitsText(const CImageTraits& traits)
{
    CLogText text;
    PrintImageTraits(text, traits);
    return text.GetText();
}

// Compares the accumulator bytes alone; the other members of the hash state take no part.
bool SameHash(const Spec& a, const Spec& b)
{
    const NoxHash128State ha = a.GetHash();
    const NoxHash128State hb = b.GetHash();
    return std::memcmp(ha.accumulator, hb.accumulator, sizeof(ha.accumulator)) == 0;
}

enum class Op { Matches, MatchesAbstractAny, IsEqual, SameHash, FillUnspecified, Override, Print, PrintChanges };

// One case: the operation on a (with b), and what it must give: a truth for
// the tests, the resulting spec (compared with IsEqual and by its adapter
// object) for fill and override, the text for the printouts.
struct SpecCase {
    const char* name;
    Op op;
    Spec a;
    Spec b;
    // The defaults from here on let a row end at the last value its operation needs: a match row
    // stops at the truth and a fill row at the result, while a print row has to write out false
    // and an empty result to reach the text.
    bool truth = false;
    Spec result = {};
    std::string text = {};
};

// GoogleTest finds this function by argument-dependent lookup and shows a failing parameter by its
// row name; without it the row would be dumped as raw bytes.
void PrintTo(const SpecCase& c, std::ostream* out)
{
    *out << c.name;
}

// The traits' own override of a by b, which a spec with traits delegates to.
CImageTraits Overridden(CImageTraits a, const CImageTraits& b)
{
    a.Override(b);
    return a;
}

class SpecCases : public testing::TestWithParam<SpecCase> {};

// The first spec is the one that asks or is changed, the second is the candidate or the donor, so
// swapping them changes the meaning of a match, fill or override row.
TEST_P(SpecCases, Hold)
{
    const SpecCase& c = GetParam();
    const CImageMatchRule exact;
    switch (c.op) {
    case Op::Matches:
        // An open field on the asking side accepts whatever the candidate has, and with an open
        // type the subtype is not looked at either. A set map mode must be equal: 1 does not match
        // 3, although 3 includes reading. An adapter or traits block missing from the candidate is
        // passed over.
        EXPECT_EQ(c.a.Matches(c.b, false, exact), c.truth);
        break;
    case Op::MatchesAbstractAny:
        // The flag lets an abstract candidate stand in for a concrete type such as Metal. The next
        // row has the same pair without the flag and must fail.
        EXPECT_EQ(c.a.Matches(c.b, true, exact), c.truth);
        break;
    case Op::IsEqual:
        // Strict where matching is lenient: an open type, or an adapter or traits block on one
        // side only, makes the specs unequal. It is asked both ways, since a check that skipped
        // its own open fields would pass from one side and fail from the other.
        EXPECT_EQ(c.a.IsEqual(c.b), c.truth);
        EXPECT_EQ(c.b.IsEqual(c.a), c.truth);
        break;
    case Op::SameHash:
        // Equal specs have to hash alike, or a lookup by hash would miss them. The rows that
        // differ in one field show that this field goes into the hash.
        EXPECT_EQ(SameHash(c.a, c.b), c.truth);
        break;
    case Op::FillUnspecified:
    case Op::Override: {
        Spec spec = c.a;
        // Filling writes what is open and takes an adapter only if it suits the type and subtype:
        // a memory buffer takes a CPU but no GPU, Metal takes a GPU but no CPU, and KTAV takes a
        // CPU with the default subtype but not with KTAVCV. Overriding replaces set fields and
        // skips what the donor leaves open. The subtype goes with the type, so a donor of open
        // type does not change it.
        if (c.op == Op::FillUnspecified)
            spec.FillUnspecified(c.b);
        else
            spec.Override(c.b);
        EXPECT_TRUE(spec.IsEqual(c.result)) << Printed(spec) << " wanted " << Printed(c.result);
        // Equality takes two CPU adapters for the same, so the pointers are compared too, to show
        // which object the spec ended up with.
        EXPECT_EQ(spec.GetAdapterID().get(), c.result.GetAdapterID().get());
        // The word holds the map mode together with the traits flag, so a traits block copied
        // without its flag is noticed as well.
        EXPECT_EQ(spec.GetModeWord(), c.result.GetModeWord());
        break;
    }
    case Op::Print:
        // Type and subtype are printed even when open, but adapter, map mode and traits just when
        // set. Values without a name, such as map mode 9 or type 12, are printed as unknown.
        EXPECT_EQ(Printed(c.a), c.text);
        break;
    case Op::PrintChanges: {
        CLogText text;
        // Each change begins with a comma, so the text can be appended straight after a name, and
        // equal specs give no text at all. An adapter that goes away is shown as changing to Null.
        c.a.PrintChanges(text, c.b);
        EXPECT_EQ(std::string(text.GetText()), c.text);
        break;
    }
    }
}

const CImageTraits k720 = Traits(1280, 720);
const CImageTraits k1080 = Traits(1920, 1080);
// Filling treats these zeros as open: filled from k720 this becomes 1280 by 720, while k1080 keeps
// its own size.
const CImageTraits kOpenSize = Traits(0, 0);

// In the fill rows the adapter is judged against the type the spec ends up with. An open spec
// filled from Metal on kGPU becomes Metal and so takes the GPU too, whereas a memory buffer filled
// from the same donor keeps its type and stays without an adapter. The override row with two sets
// of traits computes its result through the traits' own method, so it checks the delegation and
// not the rules for traits.
const SpecCase kSpecCases[] = {
    // Matches
    {"type 0 matches any type and subtype", Op::Matches, Make(kFrameTypeAny, kFrameSubtypeMetalCoreVideo),
     Make(kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface), true},
    {"abstract candidate meets any type when asked", Op::MatchesAbstractAny,
     Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo), Make(kFrameTypeAbstract, kFrameSubtypeDefault), true},
    {"abstract candidate is only its own type otherwise", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo),
     Make(kFrameTypeAbstract, kFrameSubtypeDefault), false},
    {"different types", Op::Matches, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault),
     Make(kFrameTypeMetal, kFrameSubtypeDefault), false},
    {"different subtypes", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo),
     Make(kFrameTypeMetal, kFrameSubtypeMetalShared), false},
    {"subtype 0 matches any subtype", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeAny),
     Make(kFrameTypeMetal, kFrameSubtypeMetalShared), true},
    {"map mode 0 matches any mode", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 0),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 3), true},
    {"map mode 1 does not match 3", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 1),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 3), false},
    {"two GPUs are not the same adapter", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, kOtherGPU), false},
    {"two CPU adapters are the same adapter", Op::Matches, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU),
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kOtherCPU), true},
    {"a missing adapter matches any", Op::Matches, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault), true},
    {"traits are compared only when both carry them", Op::Matches,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault),
     true},
    {"traits that differ", Op::Matches, MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720),
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k1080), false},
    {"equal traits", Op::Matches, MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720),
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), true},

    // IsEqual
    {"traits on one side only", Op::IsEqual, MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720),
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault), false},
    {"distinct CPU adapters are equal", Op::IsEqual, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU, 3),
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kOtherCPU, 3), true},
    {"an adapter on one side only", Op::IsEqual, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault), false},
    {"open fields are not wildcards", Op::IsEqual, Make(kFrameTypeAny, kFrameSubtypeDefault),
     Make(kFrameTypeMetal, kFrameSubtypeDefault), false},
    {"map modes differ", Op::IsEqual, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 1),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 2), false},
    {"equal traits and fields", Op::IsEqual, MakeWithTraits(kFrameTypeMetal, kFrameSubtypeMetalShared, k720, kGPU, 3),
     MakeWithTraits(kFrameTypeMetal, kFrameSubtypeMetalShared, k720, kGPU, 3), true},

    // GetHash
    {"equal specs hash alike", Op::SameHash, MakeWithTraits(kFrameTypeMetal, kFrameSubtypeMetalShared, k720, kGPU, 3),
     MakeWithTraits(kFrameTypeMetal, kFrameSubtypeMetalShared, k720, kGPU, 3), true},
    {"the map mode is hashed", Op::SameHash, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 1),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 2), false},
    {"the subtype is hashed", Op::SameHash, Make(kFrameTypeMetal, kFrameSubtypeMetalShared),
     Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo), false},
    {"a named adapter is hashed", Op::SameHash, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault), false},
    {"traits are hashed", Op::SameHash, MakeWithTraits(kFrameTypeMetal, kFrameSubtypeDefault, k720),
     MakeWithTraits(kFrameTypeMetal, kFrameSubtypeDefault, k1080), false},

    // FillUnspecified
    {"type 0 takes type, subtype and the GPU adapter", Op::FillUnspecified, Make(kFrameTypeAny, kFrameSubtypeDefault),
     Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, kGPU), false,
     Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, kGPU)},
    {"a memory-buffer spec never takes a GPU adapter", Op::FillUnspecified,
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault), Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, kGPU), false,
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault)},
    {"a memory-buffer spec takes a CPU adapter", Op::FillUnspecified, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault),
     Make(kFrameTypeAny, kFrameSubtypeDefault, kCPU), false, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU)},
    {"a GPU spec never takes a CPU adapter", Op::FillUnspecified, Make(kFrameTypeMetal, kFrameSubtypeDefault),
     Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU), false, Make(kFrameTypeMetal, kFrameSubtypeDefault)},
    {"an engine RAM spec takes a CPU adapter", Op::FillUnspecified, Make(kFrameTypeKTAV, kFrameSubtypeDefault),
     Make(kFrameTypeAny, kFrameSubtypeDefault, kCPU), false, Make(kFrameTypeKTAV, kFrameSubtypeDefault, kCPU)},
    {"an engine GPU spec takes no CPU adapter", Op::FillUnspecified, Make(kFrameTypeKTAV, kFrameSubtypeKTAVCV),
     Make(kFrameTypeAny, kFrameSubtypeDefault, kCPU), false, Make(kFrameTypeKTAV, kFrameSubtypeKTAVCV)},
    {"a set adapter stays", Op::FillUnspecified, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, kOtherGPU), false, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU)},
    {"an open map mode is taken, a set one stays", Op::FillUnspecified,
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 0), Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 3),
     false, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 3)},
    {"a set map mode stays", Op::FillUnspecified, Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 1),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 3), false,
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 1)},
    {"missing traits are copied whole", Op::FillUnspecified, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault),
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), false,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720)},
    {"open trait sizes are filled", Op::FillUnspecified,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kOpenSize),
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), false,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720)},
    {"set trait sizes stay", Op::FillUnspecified, MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k1080),
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), false,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k1080)},

    // Override
    {"every set field is taken", Op::Override, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU, 1),
     Make(kFrameTypeMetal, kFrameSubtypeMetalShared, kGPU, 3), false,
     Make(kFrameTypeMetal, kFrameSubtypeMetalShared, kGPU, 3)},
    {"open fields change nothing", Op::Override, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU, 1),
     Make(kFrameTypeAny, kFrameSubtypeMetalShared), false, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU, 1)},
    {"set traits override set traits", Op::Override,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k1080),
     MakeWithTraits(kFrameTypeAny, kFrameSubtypeDefault, k720), false,
     MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, Overridden(k1080, k720))},
    {"traits are added", Op::Override, Make(kFrameTypeMetal, kFrameSubtypeDefault),
     MakeWithTraits(kFrameTypeAny, kFrameSubtypeDefault, k720), false,
     MakeWithTraits(kFrameTypeMetal, kFrameSubtypeDefault, k720)},

    // Print
    {"the default spec", Op::Print, Spec(), Spec(), false, {}, "[Type:<AnyType> Subtype:Default]"},
    {"map mode 9 prints unknown", Op::Print, Make(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, nullptr, 9), Spec(),
     false, {}, "[Type:Metal Subtype:MetalCoreVideo MapMode:<Unknown>]"},
    {"unknown type and subtype", Op::Print, Make(static_cast<CAbstractFrameType>(12), kFrameSubtypeSlowMemory), Spec(),
     false, {}, "[Type:<Unknown> Subtype:<Unknown>]"},
    {"adapter and map mode", Op::Print, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU, 1), Spec(), false, {},
     "[Type:Metal Subtype:Default AdapterID:[UnknownAdapter Manuf:AMD Name:\"GPU\" "
     "Hash:00000000-00000000-00000000-00000000] MapMode:Read]"},
    {"traits", Op::Print, MakeWithTraits(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, k720), Spec(), false, {},
     "[Type:MemoryBuffer Subtype:Default Traits:" + TraitsText(k720) + "]"},

    // PrintChanges
    {"every field changes", Op::PrintChanges, Make(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kCPU, 1),
     Make(kFrameTypeMetal, kFrameSubtypeMetalShared, kGPU, 3), false, {},
     ", Type: MemoryBuffer -> Metal, Subtype: Default -> MetalShared, Adapter: CPU -> GPU, MapMode: Read -> ReadWrite"},
    {"an adapter goes", Op::PrintChanges, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 0), false, {}, ", Adapter: GPU -> Null"},
    {"nothing changes", Op::PrintChanges, Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU, 2),
     Make(kFrameTypeMetal, kFrameSubtypeDefault, kGPU, 2), false, {}, ""},
};

// Test names may hold letters, digits and underscores, so other characters are replaced: "map
// modes differ" becomes map_modes_differ. Row names must stay distinct after this, since
// GoogleTest does not accept two parameters with one name.
INSTANTIATE_TEST_SUITE_P(Specs, SpecCases, testing::ValuesIn(kSpecCases), [](const auto& info) {
    std::string name;
    // The cast to unsigned char matters because isalnum is undefined for negative values, which a
    // plain char can have.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(CAbstractFrameSpec, ConstructionKeepsTheMapModeBitsAndTheTraitsFlag)
{
    // 0x1F has five bits set. The low four are kept as the map mode, giving 0xF; the fifth, 0x10,
    // is the traits flag and is dropped, so a mode value cannot claim traits that the spec does
    // not carry.
    const Spec plain = Make(kFrameTypeMetal, kFrameSubtypeDefault, nullptr, 0x1F);
    EXPECT_EQ(plain.GetModeWord(), 0xFu);
    EXPECT_FALSE(plain.HasTraits());
    // Here the low four bits of 0x12 give map mode 2, and the traits themselves bring the flag
    // 0x10, so the word reads 0x12 again.
    const Spec withTraits = MakeWithTraits(kFrameTypeMetal, kFrameSubtypeDefault, k720, nullptr, 0x12);
    EXPECT_EQ(withTraits.GetModeWord(), 0x12u);
    EXPECT_TRUE(withTraits.HasTraits());
    EXPECT_EQ(withTraits.GetTraits().mWidth, 1280);
    const Spec byDefault;
    EXPECT_EQ(byDefault.GetType(), kFrameTypeAny);
    EXPECT_EQ(byDefault.GetSubtype(), kFrameSubtypeDefault);
    EXPECT_FALSE(byDefault.GetAdapterID());
    EXPECT_TRUE(byDefault.IsEqual(byDefault));
}

TEST(CAbstractFrameSpec, CopiesShareTheAdapterByReference)
{
    const CCountedPtr<CAbstractAdapterID> gpu = CTestAdapterID::MakeGPU("GPU");
    {
        const Spec spec = Make(kFrameTypeMetal, kFrameSubtypeDefault, gpu);
        const Spec copy = spec;  // NOLINT(performance-unnecessary-copy-initialization)
        // One reference for the local pointer, one for the spec and one for its copy. Both specs
        // end with the block, after which the count must be back at 1; anything higher would be a
        // leaked adapter.
        EXPECT_EQ(gpu->GetRefCount(), 3);
        EXPECT_TRUE(copy.IsEqual(spec));
    }
    EXPECT_EQ(gpu->GetRefCount(), 1);
}

}  // namespace
