/*
 * These tests pin down the text names of the frame enumerations, the two ways of finding a GPU
 * manufacturer, and the names registered for one result facility. The enumeration tests are
 * tables: each row goes through a name function or a lookup, and a failure reports the input that
 * caused it. The result test first asks the global lookup, then searches the process-wide provider
 * list for the provider behind it and questions that object directly. It creates no provider, so
 * it depends on one being registered before it runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/AFResultNames297.h"
#include "portable-core/frames/core/CAbstractFrameAliasMode.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/core/CAbstractFrameOpMode.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/frames/core/CAbstractGPUManufacturer.h"

namespace {

// One row of the name table. The function pointer takes a plain integer, so rows for different
// enumerations can share one array.
struct NameCase {
    const char* (*name)(int32_t);
    int32_t value;
    const char* text;
};

// Wraps a name function that takes its own enumeration type by const reference. Each instantiation
// has the same int32_t signature, which is what NameCase stores.
template <class E, const char* (*F)(const E&)>
const char* NameOf(int32_t value)
{
    // The value may lie outside the named enumerators, as with -1; the tests rely on such values
    // reaching F unchanged.
    const E e = static_cast<E>(value);
    return F(e);
}

constexpr auto kType = &NameOf<CAbstractFrameType, &GetFrameTypeName>;
constexpr auto kSubtype = &NameOf<CAbstractFrameSubtype, &GetFrameSubtypeName>;
constexpr auto kMapMode = &NameOf<CAbstractFrameMapMode, &GetFrameMapModeName>;
constexpr auto kMaker = &NameOf<CAbstractGPUManufacturer, &GetGPUManufacturerName>;
constexpr auto kAlias = &NameOf<CAbstractFrameAliasMode, &GetFrameAliasModeName>;
constexpr auto kOp = &NameOf<CAbstractFrameOpMode, &GetFrameOpModeName>;

TEST(FrameEnumerations, NamesAndTheirEdges)
{
    // The rows sit on the edges of each range. For kType, 10 is a real name, 11 is the named value
    // "Invalid", and 12 falls out to "<Unknown>". kSubtype also has holes inside its range: 22 is
    // unknown although 21 and 23 have names. For kMaker, 0 gives "Unknown" without brackets, a
    // proper enumerator, while 7 gives the bracketed text for a value with no name.
    const NameCase cases[] = {
        {kType, 0, "<AnyType>"},       {kType, 10, "KTAV"},
        {kType, 11, "Invalid"},        {kType, 12, "<Unknown>"},
        {kType, -1, "<Unknown>"},      {kSubtype, 0, "<AnySubtype>"},
        {kSubtype, 2, "<Unknown>"},    {kSubtype, 19, "MetalCoreVideo"},
        {kSubtype, 21, "DXGIPseudoSubtype"}, {kSubtype, 22, "<Unknown>"},
        {kSubtype, 23, "D3D11VideoDecoder"}, {kSubtype, 24, "Invalid"},
        {kSubtype, 25, "<Unknown>"},   {kMapMode, 0, "<AnyMode>"},
        {kMapMode, 7, "ReadWriteDiscard"}, {kMapMode, 8, "Target"},
        {kMapMode, 9, "<Unknown>"},    {kMaker, 0, "Unknown"},
        {kMaker, 6, "Apple"},          {kMaker, 7, "<Unknown>"},
        {kMaker, -1, "<Unknown>"},     {kAlias, 0, "<NoAliasing>"},
        {kAlias, 3, "AliasOrBlit"},    {kAlias, 4, "<Unknown>"},
        {kOp, 0, "<NoOp>"},            {kOp, 3, "AssignOrConstruct"},
        {kOp, 4, "<Unknown>"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(c.name(c.value), c.text) << c.value;
}

TEST(FrameEnumerations, ManufacturerFromPCIVendor)
{
    // 0xABCD10DE has 0x10DE in its low 16 bits and must still give NVIDIA, so a vendor value with
    // other bits set above the ID is accepted. 0x106B must give Unknown, not Apple.
    const struct {
        unsigned vendor;
        CAbstractGPUManufacturer maker;
    } cases[] = {{0x10DE, kGPUManufacturerNVIDIA}, {0xABCD10DE, kGPUManufacturerNVIDIA}, {0x106B, kGPUManufacturerUnknown},
                 {0x1002, kGPUManufacturerAMD},    {0x8086, kGPUManufacturerIntel},      {0x1414, kGPUManufacturerMicrosoft}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGPUManufacturerFromPCIVendor(c.vendor), c.maker) << std::hex << c.vendor;
}

TEST(FrameEnumerations, ManufacturerFromName)
{
    // Matching depends on case: "amd" finds nothing and gets the fallback. A name that mentions
    // both Intel and AMD must give Intel. A null name is allowed and also gets the fallback.
    const struct {
        const char* name;
        CAbstractGPUManufacturer maker;
    } cases[] = {
        {"AMD Radeon Pro 560X", kGPUManufacturerAMD},
        {"Intel UHD Graphics beside an AMD part", kGPUManufacturerIntel},
        {"ATI Radeon HD", kGPUManufacturerAMD},
        {"NVIDIA GeForce GT 750M", kGPUManufacturerNVIDIA},
        {"nVidia Quadro", kGPUManufacturerNVIDIA},
        {"Microsoft Basic Render Driver", kGPUManufacturerMicrosoft},
        {"Apple M1", kGPUManufacturerApple},  // the fallback
        {"amd in lower case", kGPUManufacturerApple},
        {nullptr, kGPUManufacturerApple},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGPUManufacturerFromName(c.name, kGPUManufacturerApple), c.maker) << (c.name ? c.name : "null");
}

TEST(FrameResults, FacilityNamesAreRegistered)
{
    EXPECT_STREQ(NoxGetResultName(kAFResultSpecMustIncludeTraits), "Spec must include traits");
    EXPECT_STREQ(NoxGetResultName(kAFResultHardLinkedLookup), "Function lookups not supported for hard-linked libraries");
    EXPECT_STREQ(NoxGetResultName(kAFResultIncongruentParameters), "Conversion parameters are incongruent");
    // Codes 0 and 0x10 of facility 0xBF5 have no name, so the global lookup answers with its
    // generic text instead of null.
    EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(0x8BF50000)), "UnknownError");
    EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(0x8BF50010)), "UnknownError");

    // The registered provider itself (a provider of our own would empty the
    // process-wide list when it goes).
    AFResultNames297* provider = nullptr;
    // dynamic_cast gives null for providers of other types, so the walk goes on until the first
    // match or the end of the list.
    for (NOXResultNameProvider* p = NOXResultNameProvider::Head(); p && !provider; p = p->Next())
        provider = dynamic_cast<AFResultNames297*>(p);
    ASSERT_NE(provider, nullptr);
    // Exactly this facility is covered; the numbers on either side are not.
    EXPECT_TRUE(provider->CoversFacility(0xBF5));
    EXPECT_FALSE(provider->CoversFacility(0xBF6));
    EXPECT_FALSE(provider->CoversFacility(0xBF4));
    EXPECT_STREQ(provider->GetResultName(kAFResultRequiresCPUAdapterID), "Operation requires a CPU adapter ID");
    // 0x0BF50001 carries facility 0xBF5 but lacks the top bit that marks a failure, so the
    // provider must answer null rather than match on facility and code alone.
    EXPECT_EQ(provider->GetResultName(static_cast<int32_t>(0x0BF50001)), nullptr);
    EXPECT_EQ(provider->GetResultName(0), nullptr);
}

}  // namespace
