/*
 * Checks device sets linked as root, middle and leaf: which level answers a request for a device,
 * which level makes one, and in whose list it stands afterwards. A table of cases drives one
 * parameterized test, which builds a fresh chain per row, runs one lookup and then compares the
 * answer, the list lengths and the make counters of all three levels. The other tests cover lookup
 * by type and id, list order, printed text and the making of frames through a set. Two more put a
 * frame store on top of a set, where the device is found or made through the chain and frames are
 * pooled.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/CTestSpawningDeviceSet.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// The type the test sets are told to make; kFrameTypeMetal serves as the type that none of them
// makes.
constexpr CAbstractFrameType kServed = kFrameTypeDirect3D11;
// Lies outside levels 0 to 2, so comparing it with a level fails for all three and each make
// counter is then expected to be 0.
constexpr int kNobody = -1;

// GetNoParent and GetNoAdd are Get with one argument turned off: the use of the parent, or the
// listing of a newly made device.
enum class Op { Find, FindInParents, Get, GetNoParent, GetNoAdd };

// What a level of the chain answers for a frame description of type kServed, and where
// the chain's devices are afterwards.
struct ChainCase {
    const char* name;
    bool middleFromParent;
    bool leafFromParent;
    int makerLevels;     // bit n: level n can make the device
    int preloadedLevel;  // a device already in that level's list, or kNobody
    Op op;
    int askedLevel;
    // The answer: the preloaded device, one made at this level, or none.
    bool answersPreloaded;
    // Also read when the answer is the preloaded device, because the counter check runs for every
    // row. Such rows must hold kNobody here.
    int madeAtLevel;
    // Includes the preloaded device, so a row that preloads the root and makes nothing ends at {1,
    // 0, 0}.
    int countsAfter[3];  // devices listed at root, middle, leaf
};

// Compare two rows to see the order of making. In GetMakesOwnBeforeParentMakes the mask 0b101 lets
// root and leaf make the device, and with both flags off the leaf does it: {0, 0, 1}. In
// GetFromParentSetLetsRootMakeIt all three levels could make it, but both flags pass the request
// upward, so the root does: {1, 0, 0}.
const ChainCase kChainCases[] = {
    {"FindHere", false, false, 0, 2, Op::Find, 2, true, kNobody, {0, 0, 1}},
    {"FindWithoutParentsMissesRoot", false, false, 0, 0, Op::Find, 2, false, kNobody, {1, 0, 0}},
    {"FindSearchesEveryParent", false, false, 0, 0, Op::FindInParents, 2, true, kNobody, {1, 0, 0}},
    {"GetTakesParentsDeviceWithoutAdding", false, false, 0, 0, Op::Get, 2, true, kNobody, {1, 0, 0}},
    {"GetFromParentSetTakesParentsDevice", true, true, 0, 0, Op::Get, 2, true, kNobody, {1, 0, 0}},
    {"GetFromParentSetLetsRootMakeIt", true, true, 0b111, kNobody, Op::Get, 2, false, 0, {1, 0, 0}},
    {"GetMakesOwnBeforeParentMakes", false, false, 0b101, kNobody, Op::Get, 2, false, 2, {0, 0, 1}},
    {"GetLetsParentMakeLast", false, false, 0b001, kNobody, Op::Get, 2, false, 0, {1, 0, 0}},
    {"GetMiddleMakesBeforeRoot", false, false, 0b011, kNobody, Op::Get, 2, false, 1, {0, 1, 0}},
    {"GetMixedFlagsAskRootThroughMiddle", true, false, 0b001, kNobody, Op::Get, 2, false, 0, {1, 0, 0}},
    {"GetWithoutParentNeverLooksUp", false, false, 0, 0, Op::GetNoParent, 2, false, kNobody, {1, 0, 0}},
    {"GetWithoutParentMakesOwn", true, true, 0b101, kNobody, Op::GetNoParent, 2, false, 2, {0, 0, 1}},
    {"GetWithoutAddKeepsMadeDeviceOut", false, false, 0b100, kNobody, Op::GetNoAdd, 2, false, 2, {0, 0, 0}},
    {"GetNothingServes", true, true, 0, kNobody, Op::Get, 2, false, kNobody, {0, 0, 0}},
    {"GetAtRootIgnoresChildren", false, false, 0, 2, Op::Get, 0, false, kNobody, {0, 0, 1}},
    {"GetAtMiddleFindsRoot", false, false, 0, 0, Op::Get, 1, true, kNobody, {1, 0, 0}},
};

// Turns the row's bit mask into the set of types one level can make. With levels 0b101, level 0
// gives {kServed}, level 1 gives an empty set (0b10 & 1 is 0) and level 2 gives {kServed} again.
std::set<CAbstractFrameType> Makes(int levels, int level)
{
    if ((levels >> level) & 1)
        return {kServed};
    return {};
}

class DeviceSetChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(DeviceSetChainTest, AnswersAndListsDevices)
{
    const ChainCase& c = GetParam();
    // The three sets of types go in the order root, middle, leaf, matching the bit numbers of
    // makerLevels.
    CTestDeviceSetChain chain(c.middleFromParent, c.leafFromParent, Makes(c.makerLevels, 0),
                              Makes(c.makerLevels, 1), Makes(c.makerLevels, 2));
    CAbstractFrameDevicePtr preloaded;
    if (c.preloadedLevel != kNobody) {
        // Built directly and not by a set, so it leaves mDevicesMade at 0 on the level that lists
        // it.
        preloaded = new CTestFrameDevice(kServed);
        ASSERT_TRUE(chain.Level(c.preloadedLevel)->AddDevice(preloaded));
    }
    const CAbstractFrameSpec spec = MakeTestSpec(kServed);
    CAbstractFrameDeviceSet& asked = *chain.Level(c.askedLevel);

    CAbstractFrameDevicePtr answer;
    switch (c.op) {
    case Op::Find: answer = asked.FindDeviceForSpec(spec, false); break;
    case Op::FindInParents: answer = asked.FindDeviceForSpec(spec, true); break;
    case Op::Get: answer = asked.GetDeviceForSpec(spec, true, true); break;
    case Op::GetNoParent: answer = asked.GetDeviceForSpec(spec, false, true); break;
    case Op::GetNoAdd: answer = asked.GetDeviceForSpec(spec, true, false); break;
    }

    if (c.answersPreloaded) {
        EXPECT_EQ(answer, preloaded);
    } else if (c.madeAtLevel != kNobody) {
        // Must stop the test on a null answer, since GetType is called through it below.
        ASSERT_TRUE(answer);
        EXPECT_NE(answer, preloaded);
        EXPECT_EQ(answer->GetType(), kServed);
    } else {
        EXPECT_FALSE(answer);
    }
    // All levels are checked, not just the asked one. A right answer that was also listed in, or
    // made by, a second level would still fail here.
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(chain.Level(level)->GetDeviceCount(), c.countsAfter[level]) << "level " << level;
        EXPECT_EQ(chain.Level(level)->mDevicesMade.load(), level == c.madeAtLevel ? 1 : 0) << "level " << level;
    }
    // A set that takes new devices from its parent tries to make one only
    // when the parent gave none.
    if (c.op == Op::Get && c.askedLevel == 2 && c.leafFromParent && answer) {
        EXPECT_EQ(chain.mLeaf->mMakeAttempts.load(), 0);
    }
}

// The row names become the test name suffixes, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chains, DeviceSetChainTest, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// A device with an API-specific id of its choosing.
class IdentifiedDevice : public CTestFrameDevice {
public:
    IdentifiedDevice(CAbstractFrameType type, void* id) : CTestFrameDevice(type), mID(id) {}
    // The address is handed back as it was given; this class neither reads through it nor frees
    // it.
    void* GetAPISpecificID() override { return mID; }

private:
    void* mID;
};

TEST(CAbstractFrameDeviceSetTest, FindDeviceByTypeAndIDSearchesParentsAndRefusesIDZero)
{
    CTestDeviceSetChain chain(false, false, {});
    // Its address is the id, which makes it unique in the process; the value 0 plays no part.
    int token = 0;
    const CAbstractFrameDevicePtr withID(new IdentifiedDevice(kServed, &token));
    const CAbstractFrameDevicePtr withoutID(new IdentifiedDevice(kServed, nullptr));
    // Added first, so a search of the root meets a device of the right type but the wrong id
    // before it reaches the one wanted.
    chain.mRoot->AddDevice(withoutID);
    chain.mRoot->AddDevice(withID);

    EXPECT_EQ(chain.mLeaf->FindDevice(kServed, &token, true), withID);
    // The leaf's own list is empty, so without the parents there is nothing to find.
    EXPECT_FALSE(chain.mLeaf->FindDevice(kServed, &token, false));
    EXPECT_FALSE(chain.mLeaf->FindDevice(kFrameTypeMetal, &token, true));
    // The root does list a device whose id is null, yet asking for null finds nothing: a null id
    // is neither a match nor a wildcard.
    EXPECT_FALSE(chain.mRoot->FindDevice(kServed, nullptr, true));
}

TEST(CAbstractFrameDeviceSetTest, ListOperationsKeepOrderAndIgnoreParent)
{
    CTestDeviceSetChain chain(true, true, {});
    const CAbstractFrameDevicePtr a(new CTestFrameDevice(kServed));
    const CAbstractFrameDevicePtr b(new CTestFrameDevice(kServed));
    const CAbstractFrameDevicePtr c(new CTestFrameDevice(kServed));
    CAbstractFrameDeviceSet& leaf = *chain.mLeaf;

    EXPECT_FALSE(leaf.AddDevice(nullptr));
    EXPECT_TRUE(leaf.AddDevice(a));
    // Adding a listed device again reports success but doesn't list it twice: the four successful
    // calls leave a count of 3.
    EXPECT_TRUE(leaf.AddDevice(a));
    EXPECT_TRUE(leaf.AddDevice(b));
    EXPECT_TRUE(leaf.AddDevice(c));
    EXPECT_EQ(leaf.GetDeviceCount(), 3);
    // Removal closes the gap and keeps the order, so c moves from index 2 to index 1. Indexes
    // taken before a removal can't be used after it.
    EXPECT_TRUE(leaf.RemoveDevice(b));
    EXPECT_FALSE(leaf.RemoveDevice(b));
    EXPECT_EQ(leaf.GetDevice(0), a);
    EXPECT_EQ(leaf.GetDevice(1), c);
    // An index past the end or below zero gives a null device.
    EXPECT_FALSE(leaf.GetDevice(2));
    EXPECT_FALSE(leaf.GetDevice(-1));
    EXPECT_EQ(leaf.IndexOfDevice(c), 1);
    EXPECT_EQ(leaf.IndexOfDevice(b), -1);

    // With b listed at the root alone, the index lookup on the leaf still misses it, even though
    // the leaf takes new devices from its parent. ContainsDevice reaches it when told to look at
    // parents.
    chain.mRoot->AddDevice(b);
    EXPECT_EQ(chain.mLeaf->IndexOfDevice(b), -1);
    EXPECT_FALSE(chain.mLeaf->ContainsDevice(b, false));
    EXPECT_TRUE(chain.mLeaf->ContainsDevice(b, true));
    // The search goes upward: the root doesn't see a device that its descendant lists.
    EXPECT_FALSE(chain.mRoot->ContainsDevice(a, true));
}

TEST(CAbstractFrameDeviceSetTest, PrintsDevicesFlagAndParent)
{
    CTestDeviceSetChain chain(false, true, {});
    const CAbstractFrameDevicePtr a(new CTestFrameDevice(kServed));
    const CAbstractFrameDevicePtr b(new CTestFrameDevice(kFrameTypeMetal));
    chain.mLeaf->AddDevice(a);
    chain.mLeaf->AddDevice(b);
    // The same device may stand in two sets at once; each numbers it by its own list, so b is 1 in
    // the leaf and 0 in the middle.
    chain.mMiddle->AddDevice(b);

    // The expected texts are put together from what the devices and parents print themselves, so
    // the test pins down the set's framing and not the device's format. With A and B for the
    // device texts, the leaf prints [0:A 1:B NewDevicesFromParentSet ParentSet:[0:B
    // ParentSet:[]]].
    CLogText aText, bText, middleText, rootText, leafText;
    a->Print(aText);
    b->Print(bText);
    chain.mRoot->Print(rootText);
    chain.mMiddle->Print(middleText);
    chain.mLeaf->Print(leafText);

    EXPECT_STREQ(rootText.GetText(), "[]");
    EXPECT_EQ(std::string(middleText.GetText()),
              std::string("[0:") + bText.GetText() + " ParentSet:" + rootText.GetText() + "]");
    EXPECT_EQ(std::string(leafText.GetText()), std::string("[0:") + aText.GetText() + " 1:" + bText.GetText() +
                                                   " NewDevicesFromParentSet ParentSet:" + middleText.GetText() +
                                                   "]");

    // The set's own PrintFields is what its brackets hold; the device's field
    // printer stands beside it and still prints the set as a device.
    const CAbstractFrameDeviceSet& leaf = *chain.mLeaf;
    CLogText setFields, asDevice, deviceFields;
    leaf.PrintFields(setFields);
    chain.mLeaf->PrintFields(asDevice);
    chain.mLeaf->CAbstractFrameDevice::PrintFields(deviceFields);
    EXPECT_EQ("[" + std::string(setFields.GetText()) + "]", std::string(leafText.GetText()));
    EXPECT_STREQ(asDevice.GetText(), deviceFields.GetText());
    EXPECT_NE(std::string(asDevice.GetText()), std::string(setFields.GetText()));

    // A child without devices prints the parent part without a blank.
    CTestDeviceSetChain bare(true, false, {});
    CLogText bareMiddle, bareRoot;
    bare.mMiddle->Print(bareMiddle);
    bare.mRoot->Print(bareRoot);
    EXPECT_EQ(std::string(bareMiddle.GetText()),
              std::string("[NewDevicesFromParentSet ParentSet:") + bareRoot.GetText() + "]");
}

TEST(CAbstractFrameDeviceSetTest, SetIsAnAbstractDeviceThatMakesFramesOnItsDevices)
{
    // Just the root is given a type to make; both flags send the leaf's request up to it.
    CTestDeviceSetChain chain(true, true, {kServed});
    CAbstractFrameDeviceSet& leaf = *chain.mLeaf;
    EXPECT_EQ(leaf.GetType(), kFrameTypeAbstract);
    EXPECT_FALSE(leaf.GetAdapterID());
    // A set accepts a description that none of its devices can serve. The refusal comes later, as
    // a null frame from MakeFrame.
    EXPECT_TRUE(leaf.IsSpecCompatible(MakeTestSpec(kFrameTypeMetal)));

    const CAbstractFramePtr frame = leaf.MakeFrame(MakeTestSpec(kServed));
    ASSERT_TRUE(frame);
    // The frame names the real device that made it, not the set it was asked from.
    EXPECT_EQ(frame->GetDevice(), chain.mRoot->GetDevice(0));
    EXPECT_FALSE(leaf.MakeFrame(MakeTestSpec(kFrameTypeMetal)));
}

TEST(CAbstractFrameDeviceSetTest, StoreOverSetMakesDeviceOnceAndPoolsFrames)
{
    const CTestSpawningDeviceSetPtr set(new CTestSpawningDeviceSet(nullptr, false, {kServed}));
    const CAbstractFrameStorePtr store(new CAbstractFrameStore(set, MakeTestSpec(kServed)));
    // A bare pointer on purpose: a counted one would keep the frame in use, and the store could
    // not hand it out again. It serves for comparing addresses and isn't dereferenced.
    CAbstractFrame* first = nullptr;
    {
        const CAbstractFramePtr frame = store->AcquireFrame(true);
        ASSERT_TRUE(frame);
        first = frame.get();
    }
    const CAbstractFramePtr again = store->AcquireFrame(true);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(set->mDevicesMade.load(), 1);
    EXPECT_EQ(set->GetDeviceCount(), 1);

    // A frame description nobody makes: no device, no frame.
    const CAbstractFrameStorePtr unserved(new CAbstractFrameStore(set, MakeTestSpec(kFrameTypeMetal)));
    EXPECT_FALSE(unserved->AcquireFrame(true));
    EXPECT_EQ(set->GetDeviceCount(), 1);
}

TEST(CAbstractFrameDeviceSetTest, StoreFromSetWrapsTheDeviceTheChainGives)
{
    CTestDeviceSetChain chain(true, true, {kServed});
    const CAbstractFrameStorePtr store(new CAbstractFrameStore(MakeTestSpec(kServed), chain.mLeaf, "from set"));
    // The device is settled when the store is constructed: the chain is asked then, and the root
    // has listed its new device before any frame is acquired.
    EXPECT_EQ(store->GetDevice(), chain.mRoot->GetDevice(0));
    EXPECT_EQ(store->GetLogger(), chain.mLeaf->GetLogger());
    const CAbstractFramePtr frame = store->AcquireFrame(true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetDevice(), store->GetDevice());

    // Runs a body and gives back the int it throws, or 0 if it throws nothing. An exception of
    // another type passes through and fails the test.
    const auto thrown = [](auto body) {
        try {
            body();
        } catch (int code) {
            return code;
        }
        return 0;
    };
    EXPECT_EQ(thrown([&] { CAbstractFrameStorePtr(new CAbstractFrameStore(MakeTestSpec(kFrameTypeMetal), chain.mLeaf)); }),
              static_cast<int>(0x80004003));
    EXPECT_EQ(thrown([] {
                  CAbstractFrameStorePtr(
                      new CAbstractFrameStore(MakeTestSpec(kServed), CCountedPtr<CAbstractFrameDeviceSet>()));
              }),
              static_cast<int>(0x80004003));
}

TEST(CAbstractFrameDeviceSetTest, MakeNewDeviceMakesChildWithFlagAndLogger)
{
    const CTestSpawningDeviceSetPtr set(new CTestSpawningDeviceSet(nullptr, false));
    const CAbstractFrameDevicePtr made = set->MakeNewDevice(true);
    // Points into the object that made holds, so it is valid as long as made is.
    auto* child = dynamic_cast<CAbstractFrameDeviceSet*>(made.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParentSet(), set);
    EXPECT_TRUE(child->GetNewDevicesFromParentSet());
    EXPECT_EQ(child->GetLogger(), set->GetLogger());
    // Shows that the equality above compares a real logger and not two nulls.
    EXPECT_TRUE(set->GetLogger());
}

}  // namespace
