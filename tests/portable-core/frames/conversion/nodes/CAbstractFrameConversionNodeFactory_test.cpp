/*
 * Tests how conversion steps are registered, looked up and turned into nodes. The global factories
 * below enter a process-wide, hash-bucketed registry as they are built, so a lookup meets them
 * with no further setup. It probes several buckets, filters by key and keeps the cheapest offer.
 * Nodes made by factories are then joined as children into a tree whose cost, printouts, equality
 * and hash are checked. The last test drives the run state that hands each step its frame.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CTestConversionNodeFactory.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

using Key = CAbstractFrameConversionNodeFactoryKey;

constexpr uint32_t kAllScaling = 0x7FFFFF;
// Operations and alias modes are bit masks: 2 alone is construct, so 3 takes assign as well, and
// below 1 admits aliasing and 2 a blit.
constexpr uint32_t kAssignOrConstruct = 3;
constexpr uint32_t kBlitOnly = 2;

// Each group of factories serves conversions of its own formats, so the
// groups do not meet.
constinit const Key kExactKey{kAssignOrConstruct, kBlitOnly, 2, 9, 0, 0, kRGB24, kARGB, 0, 0, kAllScaling};
constinit const Key kTypesOnlyKey{kAssignOrConstruct, kBlitOnly, 2, 9, 0, 0, 0, 0, 0, 0, kAllScaling};
constinit const Key kDearExactKey{kAssignOrConstruct, kBlitOnly, 2, 8, 0, 0, kRGBA, kRGB565, 0, 0, kAllScaling};
// Source type 0 and destination type 1 both stay out of the hash, so the formats alone pick the
// bucket, yet the key serves a memory buffer to CoreVideo conversion.
constinit const Key kFormatsOnlyKey{kAssignOrConstruct, kBlitOnly, 0, 1, 0, 0, kRGBA, kRGB565, 0, 0, kAllScaling};
// Any source type into AMF frames, by aliasing only.
constinit const Key kAnyAliasKey{kAssignOrConstruct, 1, 0, 7, 0, 0, 0, 0, 0, 0, kAllScaling};
constinit const Key kTieKey{kAssignOrConstruct, kBlitOnly, 3, 4, 0, 0, k420Planar, k422Planar, 0, 0, kAllScaling};
constinit const Key kRefuseKey{kAssignOrConstruct, kBlitOnly, 3, 4, 0, 0, k422Planar, k444Planar, 0, 0, kAllScaling};
constinit const Key kBlitResolveKey{2, kBlitOnly, 5, 5, 0, 0, k422YUYV, k422YUYV, 0, 0, kAllScaling};

// Built top to bottom at static initialisation, so the order of definition is the order of
// registration. The keys are constinit and therefore complete before the first factory takes a
// pointer to one.
CTestConversionNodeFactory gExact("Exact", &kExactKey, 100);
CTestConversionNodeFactory gTypesOnly("TypesOnly", &kTypesOnlyKey, 100);
CTestConversionNodeFactory gDearExact("DearExact", &kDearExactKey, 200);
CTestConversionNodeFactory gFormatsOnly("FormatsOnly", &kFormatsOnlyKey, 150);
CTestConversionNodeFactory gAnyAlias("AnyAlias", &kAnyAliasKey, 120);
CTestConversionNodeFactory gTieFirst("TieFirst", &kTieKey, 100);
CTestConversionNodeFactory gTieSecond("TieSecond", &kTieKey, 100);
CTestConversionNodeFactory gFallback("Fallback", &kRefuseKey, 500);
// Registered later than the fallback and so met before it. Its 0 is also lower than 500, so the
// search has to read 0 as a refusal and not as the best price.
CTestConversionNodeFactory gRefuser("Refuser", &kRefuseKey, 0);
CTestConversionNodeFactory gBlitResolve("BlitResolve", &kBlitResolveKey, 30);

CAbstractFrameConversion MakeConversion(CAbstractFrameType sourceType, int32_t sourceFormat, CAbstractFrameType destType,
                                        int32_t destFormat, CAbstractFrameAliasMode mode = kFrameAliasModeBlit,
                                        CAbstractFrameOpMode operation = kFrameOpModeAssign)
{
    return CAbstractFrameConversion(
        CAbstractFrameConversionSource(mode, MakeTestSpec(sourceType, sourceFormat), nullptr),
        CAbstractFrameConversionDest(operation, MakeTestSpec(destType, destFormat), nullptr),
        CImageConversionOptions());
}

std::string SingleStep(const CAbstractFrameConversion& conversion, int32_t* cost = nullptr)
{
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, nullptr, cost);
    return factory ? factory->GetName() : "<none>";
}

// Price decides across buckets and order decides ties. From memory buffer RGBA to CoreVideo RGB565
// the exact key offers 200 and the formats-only key 150, so the less specific key wins; from RGB24
// to ARGB both offers are 100 and the bucket probed first keeps the win.
TEST(NodeRegistry, CheapestOfTheFourProbesWinsAndTiesGoToTheFirstMet)
{
    struct Case {
        const char* what;
        CAbstractFrameConversion conversion;
        const char* expected;
        int32_t cost;
    };
    const Case cases[] = {
        {"exact bucket before the types-only bucket at equal cost",
         MakeConversion(kFrameTypeMemoryBuffer, kRGB24, kFrameTypeMetal, kARGB), "Exact", 100},
        {"the formats-only bucket is cheaper", MakeConversion(kFrameTypeMemoryBuffer, kRGBA, kFrameTypeCoreVideo, kRGB565),
         "FormatsOnly", 150},
        {"only the catch-all bucket serves aliasing",
         MakeConversion(kFrameTypeCuda, kLuma8, kFrameTypeAMF, kRGBA64, kFrameAliasModeAlias), "AnyAlias", 120},
        {"within a bucket the newest registration is met first",
         MakeConversion(kFrameTypeDirect2D1, k420Planar, kFrameTypeDirect3D9, k422Planar), "TieSecond", 100},
        {"a factory answering cost 0 is skipped",
         MakeConversion(kFrameTypeDirect2D1, k422Planar, kFrameTypeDirect3D9, k444Planar), "Fallback", 500},
        {"nothing serves this", MakeConversion(kFrameTypeCuda, kLuma8, kFrameTypeAMF, kRGBA64), "<none>", -7},
    };
    for (const Case& c : cases) {
        // Preset to a cost no factory here offers, so the last case can show that a lookup without
        // a winner leaves the caller's value alone.
        int32_t cost = -7;
        EXPECT_EQ(SingleStep(c.conversion, &cost), c.expected) << c.what;
        EXPECT_EQ(cost, c.cost) << c.what;
    }
}

// Registration and lookup must agree on the bucket, so the formula is pinned. For types 2 and 9
// with formats 5 and 6 the parts are 65536, 18432, 320 and 12, which combine to 84300; setting the
// low bit gives 84301.
TEST(NodeRegistry, BucketsFollowTheKeyHash)
{
    // Keys with types below 2 or 11, or formats 0 or 20, leave that part out.
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::HashKey(2, 9, 5, 6), ((2u << 15) ^ (9u << 11) ^ (5u << 6) ^ 12u) | 1);
    // One open format drops both: format 6 is set, yet the result is 83969, the value of the type
    // pair alone.
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::HashKey(2, 9, 0, 6), ((2u << 15) ^ (9u << 11)) | 1);
    // In a key, type 11 and format 20 mean "the same on both sides", so they have no value of
    // their own to hash and just the forced low bit remains.
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::HashKey(11, 11, 20, 20), 1u);
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::HashKey(1, 9, 5, 6), ((5u << 6) ^ 12u) | 1);

    // The remainder turns the hash into a bucket index. The chain is walked to its end because
    // other factories may share the bucket.
    const int exactBucket = static_cast<int>(CAbstractFrameConversionNodeFactory::HashKey(2, 9, kRGB24, kARGB) %
                                             CAbstractFrameConversionNodeFactory::kBucketCount);
    bool found = false;
    for (const CAbstractFrameConversionNodeFactory* f = CAbstractFrameConversionNodeFactory::GetBucketHead(exactBucket);
         f; f = f->GetNext())
        found = found || f == &gExact;
    EXPECT_TRUE(found);
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::GetBucketHead(-1), nullptr);
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::GetBucketHead(7919), nullptr);
}

// Each row tries a key on one conversion, a memory buffer blit from BGRA to BGRA with assign. The
// numbers are the operation and alias masks, then source and destination type, subtype, format and
// map mode in pairs, then the scaling mask.
TEST(NodeRegistry, KeyMatching)
{
    const CAbstractFrameConversion base = MakeConversion(kFrameTypeMemoryBuffer, kBGRA, kFrameTypeMemoryBuffer, kBGRA);
    struct Case {
        const char* what;
        Key key;
        bool matches;
    };
    // Map modes are tested as bits, not for equality: both specs are built alike, yet a key may
    // ask 3 of the source and 1 of the destination, while 8 is not there and fails.
    const Case cases[] = {
        {"any of everything", {3, 3, 0, 0, 0, 0, 0, 0, 0, 0, kAllScaling}, true},
        {"construct only", {2, 3, 0, 0, 0, 0, 0, 0, 0, 0, kAllScaling}, false},
        {"alias only", {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, kAllScaling}, false},
        {"same type on both sides", {3, 3, 11, 11, 5, 5, 0, 0, 0, 0, kAllScaling}, true},
        {"source type differs", {3, 3, 9, 0, 0, 0, 0, 0, 0, 0, kAllScaling}, false},
        {"source subtype differs", {3, 3, 2, 0, 2, 0, 0, 0, 0, 0, kAllScaling}, false},
        {"destination subtype equal", {3, 3, 0, 2, 0, 1, 0, 0, 0, 0, kAllScaling}, true},
        {"same format on both sides", {3, 3, 0, 0, 0, 0, 20, 20, 0, 0, kAllScaling}, true},
        {"destination format differs", {3, 3, 0, 0, 0, 0, kBGRA, kRGBA, 0, 0, kAllScaling}, false},
        {"read-write map mode present", {3, 3, 0, 0, 0, 0, 0, 0, 3, 1, kAllScaling}, true},
        {"target map mode missing", {3, 3, 0, 0, 0, 0, 0, 0, 8, 0, kAllScaling}, false},
        {"no scaling mode served", {3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAbstractFrameConversionNodeFactory::Matches(c.key, base), c.matches) << c.what;

    const CAbstractFrameConversion differentTypes =
        MakeConversion(kFrameTypeMemoryBuffer, kBGRA, kFrameTypeMetal, kRGBA);
    EXPECT_FALSE(CAbstractFrameConversionNodeFactory::Matches({3, 3, 11, 11, 0, 0, 0, 0, 0, 0, kAllScaling},
                                                             differentTypes));
    EXPECT_FALSE(CAbstractFrameConversionNodeFactory::Matches({3, 3, 0, 0, 0, 0, 20, 20, 0, 0, kAllScaling},
                                                             differentTypes));
}

// A node narrows what the conversion leaves open to what its factory's key allows. MakeNode takes
// the conversion, the step's own cost and the source and destination children. It does not hold
// the conversion against the key: Exact and TieFirst make nodes here for formats they do not
// serve.
TEST(ConversionNode, ConstructionResolvesModesAndSumsCosts)
{
    const CAbstractFrameConversion conversion =
        MakeConversion(kFrameTypeKTAV, k422YUYV, kFrameTypeKTAV, k422YUYV, kFrameAliasModeAliasOrBlit,
                       kFrameOpModeAssignOrConstruct);
    const CAbstractFrameConversionNodePtr leaf = gBlitResolve.MakeNode({&conversion, 30, nullptr, nullptr});
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetConversion().GetSource().mAliasMode, kFrameAliasModeBlit);
    EXPECT_EQ(leaf->GetConversion().GetDest().mOperation, kFrameOpModeConstruct);

    // This key admits both operations and the conversion accepts either; construct is the one
    // chosen.
    const CAbstractFrameConversionNodePtr other = gExact.MakeNode({&conversion, 100, nullptr, nullptr});
    EXPECT_EQ(other->GetConversion().GetDest().mOperation, kFrameOpModeConstruct);
    // The cost handed in counts, not the 100 the factory was set up with: 7, plus 30 for the
    // source child, plus 100 for the destination child, is 137.
    const CAbstractFrameConversionNodePtr root = gTieFirst.MakeNode({&conversion, 7, &leaf, &other});
    EXPECT_EQ(root->GetCost(), 137);

    CLogText single;
    EXPECT_EQ(leaf->PrintPath(single), 1);
    EXPECT_STREQ(single.GetText(), "BlitResolve");
    CLogText path;
    // Children are printed before the node that joins them, source side first, and the return
    // value is the number of steps.
    EXPECT_EQ(root->PrintPath(path), 3);
    EXPECT_STREQ(path.GetText(), "BlitResolve ===> Exact ===> TieFirst");
    CLogText chain;
    root->PrintChain(chain, false);
    EXPECT_STREQ(chain.GetText(), "Exact(output)<-TieFirst(BlitResolve(input))");

    // The summary walks the steps in order and names what each changes.
    CAbstractFrameConversion scaled = conversion;
    scaled.mOptions.mScalingMode = kScalingHalfWidth;
    scaled.mOptions.mRotation = kRotation180;
    const CAbstractFrameConversionNodePtr step = gBlitResolve.MakeNode({&scaled, 30, nullptr, nullptr});
    CLogText summary;
    step->PrintChangeSummary(summary, false);
    const std::string text = summary.GetText();
    EXPECT_EQ(text.rfind("[Type:", 0), 0u) << text;
    EXPECT_NE(text.find(" ===> BlitResolve, Scaling:"), std::string::npos) << text;
    EXPECT_NE(text.find(", Rotation:"), std::string::npos) << text;

    const CAbstractFrameConversionNodePtr same = gTieFirst.MakeNode({&conversion, 7, &leaf, &other});
    const CAbstractFrameConversionNodePtr noDest = gTieFirst.MakeNode({&conversion, 7, &leaf, nullptr});
    EXPECT_TRUE(root->IsEqual(*same));
    EXPECT_FALSE(root->IsEqual(*noDest));
    const NoxHash128State a = root->GetHash();
    const NoxHash128State b = noDest->GetHash();
    // Compared as bytes with an explicit length of 16, since a string built from the pointer alone
    // would stop at the first zero byte.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(a.accumulator), 16),
              std::string(reinterpret_cast<const char*>(b.accumulator), 16));
}

TEST(ConversionNode, ObtainingFrames)
{
    const CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
    const CAbstractFrameConversion conversion =
        MakeConversion(kFrameTypeMemoryBuffer, kBGRA, kFrameTypeMemoryBuffer, kBGRA);
    CAbstractFrameConversionRunState state(&conversion, hub->GetConverter());
    const CAbstractFrameSpec spec = MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA);

    CAbstractFramePtr slot = state.MakeFrame(spec);
    ASSERT_NE(slot, nullptr);
    // The slot starts filled so that its emptying shows: for alias with construct the old frame is
    // dropped and nothing is put in its place.
    EXPECT_EQ(state.ObtainFrame(slot, spec, kFrameAliasModeAlias, kFrameOpModeConstruct, false, nullptr), 0);
    EXPECT_EQ(slot, nullptr);

    // With assign the empty slot does get a frame object, but one with no store behind it yet.
    EXPECT_EQ(state.ObtainFrame(slot, spec, kFrameAliasModeAlias, kFrameOpModeAssign, false, nullptr), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetStore(), nullptr);

    // A blit into an unacquired slot takes a pooled temporary frame.
    CAbstractFrameSpec onCPU = spec;
    onCPU.SetAdapterID(hub->GetStatics()->GetFirstAdapterID());
    CAbstractFramePtr temp;
    EXPECT_EQ(state.ObtainFrame(temp, onCPU, kFrameAliasModeBlit, kFrameOpModeAssign, false, nullptr), 0);
    ASSERT_NE(temp, nullptr);
    EXPECT_NE(temp->GetStore(), nullptr);

    // Without an adapter there is no store to take a temporary frame from.
    CAbstractFramePtr none;
    EXPECT_EQ(state.ObtainFrame(none, spec, kFrameAliasModeBlit, kFrameOpModeAssign, false, nullptr),
              kAFResultTempFrameFailed);

    // A caller's store must fit the frame description.
    const CAbstractFrameStorePtr* store = hub->GetConverter()->GetFrameStore(onCPU, nullptr);
    ASSERT_NE(store, nullptr);
    CAbstractFramePtr fromStore;
    // The store was looked up with an adapter and this spec names none, which is no misfit; the
    // different pixel format below is, and it leaves the slot null.
    EXPECT_EQ(state.ObtainFrame(fromStore, spec, kFrameAliasModeAlias, kFrameOpModeAssign, true, *store), 0);
    EXPECT_NE(fromStore, nullptr);
    CAbstractFramePtr misfit;
    EXPECT_EQ(state.ObtainFrame(misfit, MakeTestSpec(kFrameTypeMemoryBuffer, kRGBA), kFrameAliasModeAlias,
                                kFrameOpModeAssign, true, *store),
              static_cast<AFResult>(0x80070057));
    EXPECT_EQ(misfit, nullptr);
}

} // namespace
