/*
 * Tests what makes two adapter IDs the same, how they are printed, and how a set keeps them.
 * Sameness has three forms that must not be mixed up: IDs compare by object unless both are CPUs,
 * dummies compare by a sequence code, and the set goes by object alone. Reference counts are read
 * directly to show when the set takes and releases an entry. The adapter class at the end answers
 * through whatever ID it returns.
 */
#include "portable-core/frames/core/CAbstractAdapterID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "portable-core/frames/core/CAbstractAdapter.h"
#include "portable-core/frames/core/CAbstractAdapterIDSet.h"
#include "portable-core/frames/core/CAbstractDummyAdapterID.h"
#include "tests/support/frames/CTestAdapterID.h"

namespace {

using AdapterPtr = CCountedPtr<CAbstractAdapterID>;

std::string Text(const CLogText& text)
{
    return text.GetText();
}

// The set prints its own address, so the expected text needs the same pointer formatting, which
// differs between platforms.
std::string Address(const void* p)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%p", p);
    return buffer;
}

AdapterPtr MakeDummy(int code, const char* name = nullptr)
{
    return AdapterPtr(new CAbstractDummyAdapterID(nullptr, kGPUManufacturerApple, name, code));
}

// Two CPU objects stand for one adapter, whereas two GPUs with the same name and manufacturer stay
// apart, as a machine can hold two equal cards. A null argument gives false.
TEST(CAbstractAdapterID, IdentityIsByObjectOrBothCPU)
{
    const AdapterPtr cpu = CTestAdapterID::MakeCPU();
    const AdapterPtr otherCPU = CTestAdapterID::MakeCPU();
    const AdapterPtr gpu = CTestAdapterID::MakeGPU("GPU");
    const AdapterPtr sameNamedGPU = CTestAdapterID::MakeGPU("GPU");
    EXPECT_TRUE(cpu->IsSameAdapter(otherCPU.get()));
    EXPECT_FALSE(cpu->IsSameAdapter(gpu.get()));
    EXPECT_FALSE(gpu->IsSameAdapter(cpu.get()));
    EXPECT_TRUE(gpu->IsSameAdapter(gpu.get()));
    EXPECT_FALSE(gpu->IsSameAdapter(sameNamedGPU.get()));
    EXPECT_FALSE(gpu->IsSameAdapter(nullptr));
}

TEST(CAbstractAdapterID, PrintsManufacturerNameAndHash)
{
    const AdapterPtr gpu = CTestAdapterID::MakeGPU("GPU", kGPUManufacturerAMD);
    CLogText fields;
    gpu->PrintFields(fields);
    EXPECT_EQ(Text(fields), "Manuf:AMD Name:\"GPU\" Hash:00000000-00000000-00000000-00000000");
    CLogText printed;
    gpu->Print(printed);
    EXPECT_EQ(Text(printed), "[UnknownAdapter " + Text(fields) + "]");
    const NoxHash128State hash = gpu->GetHash();
    EXPECT_EQ(hash.bitPosition, 0u);
    EXPECT_EQ(hash.mixer, 1u);
}

TEST(CAbstractAdapterID, AnEmptyNameAppendsNothing)
{
    const AdapterPtr unnamed = CTestAdapterID::MakeGPU("");
    CLogText text("x");
    // The result tells the caller whether a name was written, and on false the text is left
    // exactly as it was.
    EXPECT_FALSE(unnamed->AppendName(text));
    EXPECT_EQ(Text(text), "x");
    const AdapterPtr nullName = CTestAdapterID::MakeGPU(nullptr);
    EXPECT_FALSE(nullName->AppendName(text));
}

// A code of 0 or below asks for the next number of a shared counter, so 0 and -3 get neighbouring
// codes. The first is only known to be at least 1, because other tests may have drawn numbers
// already. A positive code is kept as given.
TEST(CAbstractDummyAdapterID, SequenceCodesTellDummiesApart)
{
    const AdapterPtr first = MakeDummy(0);
    const AdapterPtr second = MakeDummy(-3);
    const auto* a = dynamic_cast<const CAbstractDummyAdapterID*>(first.get());
    const auto* b = dynamic_cast<const CAbstractDummyAdapterID*>(second.get());
    ASSERT_TRUE(a && b);
    EXPECT_GE(a->GetSequenceCode(), 1);
    EXPECT_EQ(b->GetSequenceCode(), a->GetSequenceCode() + 1);
    EXPECT_FALSE(first->IsSameAdapter(second.get()));

    const AdapterPtr five = MakeDummy(5);
    const AdapterPtr otherFive = MakeDummy(5, "Five");
    // Equal codes make two dummies the same adapter even though their names differ.
    EXPECT_TRUE(five->IsSameAdapter(otherFive.get()));
    EXPECT_FALSE(five->IsSameAdapter(CTestAdapterID::MakeGPU("GPU").get()));

    CLogText text;
    five->Print(text);
    EXPECT_EQ(Text(text),
              "[DummyAdapter Manuf:Apple Name:\"<DummyAdapterID>\" Hash:00000000-00000000-00000000-00000000 SeqCode:5]");
}

// Adding an ID twice succeeds but stores it once, so the count stays 1 and the references stay at
// 2, one here and one in the set. A second CPU object is stored separately, although IsSameAdapter
// would call the two equal.
TEST(CAbstractAdapterIDSet, MembershipIsByObject)
{
    const CCountedPtr<CAbstractAdapterIDSet> set(new CAbstractAdapterIDSet);
    const AdapterPtr cpu = CTestAdapterID::MakeCPU();
    const AdapterPtr otherCPU = CTestAdapterID::MakeCPU();
    const AdapterPtr gpu = CTestAdapterID::MakeGPU("GPU");

    EXPECT_FALSE(set->AddAdapterID(nullptr));
    EXPECT_TRUE(set->AddAdapterID(cpu));
    EXPECT_TRUE(set->AddAdapterID(cpu));
    EXPECT_EQ(set->GetCount(), 1);
    EXPECT_EQ(cpu->GetRefCount(), 2);
    EXPECT_TRUE(set->AddAdapterID(otherCPU));
    EXPECT_TRUE(set->AddAdapterID(gpu));
    EXPECT_EQ(set->GetCount(), 3);
    EXPECT_EQ(set->IndexOfAdapterID(otherCPU), 1);
    EXPECT_EQ(set->IndexOfAdapterID(CTestAdapterID::MakeCPU()), -1);
    EXPECT_EQ(set->GetAdapterID(2).get(), gpu.get());
    EXPECT_FALSE(set->GetAdapterID(-1));
    EXPECT_FALSE(set->GetAdapterID(3));

    // Removal gives back the set's reference and moves later entries down in order, so indexes
    // held from before no longer fit.
    EXPECT_TRUE(set->RemoveAdapterID(cpu));
    EXPECT_EQ(cpu->GetRefCount(), 1);
    EXPECT_FALSE(set->RemoveAdapterID(cpu));
    EXPECT_EQ(set->GetCount(), 2);
    EXPECT_EQ(set->GetAdapterID(0).get(), otherCPU.get());
    EXPECT_EQ(set->GetAdapterID(1).get(), gpu.get());
}

// The whole name must match, and of two entries with equal names the one added first is returned.
// The empty name finds nothing even though an unnamed entry is present.
TEST(CAbstractAdapterIDSet, FindsByNameButNeverAnUnnamedEntry)
{
    const CCountedPtr<CAbstractAdapterIDSet> set(new CAbstractAdapterIDSet(7));
    const AdapterPtr unnamed = CTestAdapterID::MakeGPU("");
    const AdapterPtr radeon = CTestAdapterID::MakeGPU("Radeon");
    const AdapterPtr radeonToo = CTestAdapterID::MakeGPU("Radeon");
    set->AddAdapterID(unnamed);
    set->AddAdapterID(radeon);
    set->AddAdapterID(radeonToo);
    EXPECT_EQ(set->FindAdapterIDByName(CLogText("Radeon")).get(), radeon.get());
    EXPECT_FALSE(set->FindAdapterIDByName(CLogText("Radeo")));
    EXPECT_FALSE(set->FindAdapterIDByName(CLogText("")));
}

// An adapter ID whose name asks the set it is in: the set's lock must let
// the same thread in again.
class CSetAskingAdapterID : public CAbstractAdapterID {
public:
    explicit CSetAskingAdapterID(CAbstractAdapterIDSet* set) : CAbstractAdapterID(kGPUManufacturerIntel, "Asker", nullptr), mSet(set) {}
    bool AppendName(CLogText& text) const override
    {
        text.AppendFormat(16, "Asker%d", mSet->GetCount());
        return true;
    }

private:
    // Not counted on purpose: the set holds a reference to this ID, and a counted pointer back
    // would keep both alive for ever.
    CAbstractAdapterIDSet* mSet;
};

TEST(CAbstractAdapterIDSet, PrintsEveryEntryAndMayBeReenteredByOne)
{
    const CCountedPtr<CAbstractAdapterIDSet> set(new CAbstractAdapterIDSet);
    const AdapterPtr asker(new CSetAskingAdapterID(set.get()));
    const AdapterPtr dummy = MakeDummy(9);
    set->AddAdapterID(asker);
    set->AddAdapterID(dummy);
    CLogText text;
    set->Print(text);
    const std::string hash = "Hash:00000000-00000000-00000000-00000000";
    // The name reads "Asker2", not the "Asker" given to the base class, so printing went through
    // the override, which called back into the set and counted two entries.
    EXPECT_EQ(Text(text), "[AdapterIDSet:" + Address(set.get()) + " 0:[UnknownAdapter Manuf:Intel Name:\"Asker2\" " +
                              hash + "] 1:[DummyAdapter Manuf:Apple Name:\"<DummyAdapterID>\" " + hash +
                              " SeqCode:9]]");
}

TEST(CAbstractAdapterIDSet, DestructionReleasesEveryEntry)
{
    const AdapterPtr gpu = CTestAdapterID::MakeGPU("GPU");
    {
        const CCountedPtr<CAbstractAdapterIDSet> set(new CAbstractAdapterIDSet);
        for (int i = 0; i < 20; ++i)
            set->AddAdapterID(CTestAdapterID::MakeGPU("Other"));
        // Added last of 21, so the release has to reach the far end of the list.
        set->AddAdapterID(gpu);
        EXPECT_EQ(gpu->GetRefCount(), 2);
    }
    EXPECT_EQ(gpu->GetRefCount(), 1);
}

class CAdapterWithID : public CAbstractAdapter {
public:
    explicit CAdapterWithID(AdapterPtr id) : mID(std::move(id)) {}
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override { return mID; }

private:
    AdapterPtr mID;
};

// Unlike an ID, an adapter without a name still writes a placeholder while returning false, so the
// return value alone does not tell whether text was added.
TEST(CAbstractAdapter, AnswersThroughItsAdapterID)
{
    const CCountedPtr<CAbstractAdapter> bare(new CAbstractAdapter);
    CLogText name;
    EXPECT_FALSE(bare->AppendName(name));
    EXPECT_EQ(Text(name), "Unknown GPU");
    EXPECT_EQ(bare->GetManufacturer(), kGPUManufacturerUnknown);
    CLogText bareText;
    bare->Print(bareText);
    EXPECT_EQ(Text(bareText), "[Name:Unknown GPU Manuf:Unknown AdapterID:<missing>]");

    const CCountedPtr<CAbstractAdapter> adapter(new CAdapterWithID(CTestAdapterID::MakeGPU("GPU", kGPUManufacturerNVIDIA)));
    EXPECT_EQ(adapter->GetManufacturer(), kGPUManufacturerNVIDIA);
    CLogText text;
    adapter->Print(text);
    EXPECT_EQ(Text(text), "[Name:GPU Manuf:NVIDIA AdapterID:[UnknownAdapter Manuf:NVIDIA Name:\"GPU\" "
                          "Hash:00000000-00000000-00000000-00000000]]");
}

}  // namespace
