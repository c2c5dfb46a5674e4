/*
 * Checks a registry of variables shared by all modules of a process. The registry's address is
 * published as text in an environment variable, and whoever looks it up parses that text and
 * verifies the block before use. Inside it, entries are found by key and signature and counted by
 * reference; handles construct a value with the first reference and destroy it with the last. The
 * final tests load a second module and confirm that both sides reach the same registry, entries
 * and lists.
 */
#include "portable-core/objects/AppVarModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/CAppVarRegistry.h"
#include "portable-core/objects/CModuleVar.h"
#include "portable-core/objects/RecycledObjectSerial.h"
#include "portable-core/objects/TSignatureIDString.h"
#include "portable-core/threads/CSpinLockGuard.h"

// Declared but not defined, which is enough for a type used only as a template argument. It stays
// outside the unnamed namespace because the compiler's text for the type would otherwise carry a
// namespace prefix and not match the signature expected below.
template <class T>
class TResamplingFilterCoefficients;

namespace {

TEST(AppVarRegistryVariable, NameAndValueForms)
{
    EXPECT_EQ(AppVarRegistryVariableName(1), "VelmoraAppVarRegistry0000000000000001");
    EXPECT_EQ(AppVarRegistryVariableName(0x4D2), "VelmoraAppVarRegistry00000000000004D2");
    EXPECT_EQ(AppVarRegistryVariableValue(reinterpret_cast<CAppVarRegistry*>(0x1000)), "AV0000000000001000.");
    EXPECT_EQ(AppVarRegistryVariableValue(nullptr), "");
}

TEST(AppVarRegistryVariable, ParsesOnlyTheExactForm)
{
    // The accepted form is "AV", 16 hex digits in upper case and a period; anything after the
    // period is ignored. Lower case, 15 digits, a missing or different end mark and another prefix
    // all give 0.
    struct Case {
        const char* value;
        uintptr_t address;
    } cases[] = {
        {"AV0000000000001000.", 0x1000},
        {"AV00000000ABCDEF00.extra", 0xABCDEF00},
        {"AV00000000abcdef00.", 0},
        {"AV000000000001000.", 0},
        {"AV0000000000001000", 0},
        {"AV0000000000001000x", 0},
        {"XV0000000000001000.", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAppVarRegistryVariableValue(c.value), c.address) << c.value;
    EXPECT_EQ(ParseAppVarRegistryVariableValue(nullptr), 0u);
}

// Lookups through a variable of the test's own, away from the process's.
class RegistryLookup : public ::testing::Test {
protected:
    // The process ID keeps the name apart from that of another test process.
    const std::string name = "PontaroRegistryLookupTest" + std::to_string(getpid());
    // Runs after a failed assertion too, so each test starts with the variable absent.
    void TearDown() override { unsetenv(name.c_str()); }
};

TEST_F(RegistryLookup, CreatesAndPublishesWhenAbsent)
{
    CAppVarRegistry* made = FindOrCreateAppVarRegistryNamed(name.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(getenv(name.c_str()), AppVarRegistryVariableValue(made));
    EXPECT_EQ(FindOrCreateAppVarRegistryNamed(name.c_str()), made);  // found again
    // Frees the block but leaves the variable naming it, so no lookup may follow until TearDown
    // removes the variable.
    delete made;
}

TEST_F(RegistryLookup, RejectsValuesThatDoNotNameARegistry)
{
    // An empty value stays, does not parse, and the made block is freed.
    setenv(name.c_str(), "", 1);
    EXPECT_EQ(FindOrCreateAppVarRegistryNamed(name.c_str()), nullptr);
    EXPECT_STREQ(getenv(name.c_str()), "");

    // Well-formed values with low addresses that are normally unmapped. They parse, so the lookup
    // has to find out whether the memory can be read before it looks for the tag; a plain read
    // would crash the test.
    std::vector<std::string> forged = {"AV0000000000001000.", "AV0000000000000008."};
    // Readable memory without the tag, such as a plain heap block.
    auto plain = std::make_unique<char[]>(sizeof(CAppVarRegistry));
    forged.push_back(AppVarRegistryVariableValue(reinterpret_cast<CAppVarRegistry*>(plain.get())));
    for (const std::string& value : forged) {
        setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(FindOrCreateAppVarRegistryNamed(name.c_str()), nullptr) << value;
    }
    // The real registry carries its tag and is accepted.
    setenv(name.c_str(), AppVarRegistryVariableValue(GetAppVarRegistry()).c_str(), 1);
    EXPECT_EQ(FindOrCreateAppVarRegistryNamed(name.c_str()), GetAppVarRegistry());
}

TEST_F(RegistryLookup, FreeingRemovesTheVariableAndTheBlockOnceUnused)
{
    CAppVarRegistry* made = FindOrCreateAppVarRegistryNamed(name.c_str());
    ASSERT_NE(made, nullptr);
    // A user keeps the variable and the block.
    made->UseCount().fetch_add(1);
    EXPECT_FALSE(FreeAppVarRegistryNamed(name.c_str(), made));
    EXPECT_EQ(getenv(name.c_str()), AppVarRegistryVariableValue(made));
    made->UseCount().fetch_sub(1);
    // With the count back at its old value the call removes the variable and frees the block, so
    // made must not be used after this.
    EXPECT_TRUE(FreeAppVarRegistryNamed(name.c_str(), made));
    EXPECT_EQ(getenv(name.c_str()), nullptr);
    EXPECT_FALSE(FreeAppVarRegistryNamed(name.c_str(), nullptr));

    // A variable that names another registry stays as it is.
    CAppVarRegistry* other = FindOrCreateAppVarRegistryNamed(name.c_str());
    ASSERT_NE(other, nullptr);
    auto unpublished = std::make_unique<CAppVarRegistry>();
    // The call takes over the block, hence release(). It frees this one and returns true, but
    // leaves the variable alone because the address there is that of other.
    EXPECT_TRUE(FreeAppVarRegistryNamed(name.c_str(), unpublished.release()));
    EXPECT_EQ(getenv(name.c_str()), AppVarRegistryVariableValue(other));
    EXPECT_TRUE(FreeAppVarRegistryNamed(name.c_str(), other));
}

TEST(AppVarModule, MainExecutableHasModuleIDOne)
{
    EXPECT_EQ(GetModuleID(), 1u);
    EXPECT_EQ(GetExeModuleID(), 1u);
    ASSERT_NE(GetAppVarRegistry(), nullptr);
    EXPECT_EQ(GetAppVarRegistry(), FindOrCreateAppVarRegistry());
    EXPECT_GE(GetAppVarRegistry()->UseCount().load(), 1);
}

TEST(AppVarModule, SerialNumbersComeFromTheSharedCounter)
{
    EnsureGlobalUniqueIDs* shared = GetEnsureGlobalUniqueIDsVariable().GetValue();
    ASSERT_NE(shared, nullptr);
    // The current counter is a pointer, and it must lead to the counter inside the shared
    // variable, not to one private to this module.
    EXPECT_EQ(CurrentRecycledObjectSerialCounter().load(), &shared->mCounter);
    const int32_t serial = NextRecycledObjectSerial();
    EXPECT_GT(serial, 1024);
    // The serial returned is the counter's new value, not the one before the step. The equality
    // holds only while no other thread takes a serial in between.
    EXPECT_EQ(shared->mCounter.load(), serial);
}

// Registry operations on a private block, as the handles use them.
class RegistryBlock : public ::testing::Test {
protected:
    std::unique_ptr<CAppVarRegistry> registry = std::make_unique<CAppVarRegistry>();

    // The process's registry keeps its pages for good; this one does not.
    void TearDown() override
    {
        // The first page is part of the registry block itself, so deletion starts with the second.
        // The link is read before its page is deleted.
        for (CAppVarEntryPage* page = registry->FirstPage().next; page;) {
            CAppVarEntryPage* next = page->next;
            delete page;
            page = next;
        }
    }
};

TEST_F(RegistryBlock, KeysMatchExactlyAndSignaturesByTheirSignificantPart)
{
    const char* shortSig = TSignatureIDString<TResamplingFilterCoefficients<short>>::Get();
    const char* floatSig = TSignatureIDString<TResamplingFilterCoefficients<float>>::Get();
    const char* key = "TSpeccedConstant<CONSTANT>::sLock_apv";
    CAppVarEntry* a = registry->CreateEntry(key, shortSig, 11);
    CAppVarEntry* b = registry->CreateEntry(key, floatSig, 22);
    // A null signature makes a third entry under the same key, which only a lookup with a null
    // signature finds.
    CAppVarEntry* bare = registry->CreateEntry(key, nullptr, 33);
    ASSERT_TRUE(a && b && bare);
    EXPECT_STREQ(a->signature, "TResamplingFilterCoefficients<short> ");
    EXPECT_EQ(registry->FindEntry(key, shortSig), a);
    // A successful find takes a reference: one from creating the entry and one from the lookup
    // above make 2.
    EXPECT_EQ(a->references, 2);
    // Only the text inside the outer angle brackets counts, here
    // "TResamplingFilterCoefficients<short> " with its closing blank. The words around it may
    // differ between compilers.
    EXPECT_EQ(registry->FindEntry(key, "another compiler's <TResamplingFilterCoefficients<short> > wording"), a);
    EXPECT_EQ(registry->FindEntry(key, floatSig), b);
    EXPECT_EQ(registry->FindEntry(key, nullptr), bare);
    // The key lacks its last character, so a comparison by prefix would wrongly match.
    EXPECT_EQ(registry->FindEntry("TSpeccedConstant<CONSTANT>::sLock_ap", shortSig), nullptr);
    EXPECT_EQ(registry->FindEntry("sGlobalFrameCounts_apv", nullptr), nullptr);
    EXPECT_EQ(registry->FindEntry(key, "x<TResamplingFilterCoefficients<short>>"), nullptr);  // no blank
}

TEST_F(RegistryBlock, PagesFillUpAndEmptiedPagesRestartAtSlotZero)
{
    std::vector<CAppVarEntry*> entries;
    // A page has 256 slots, so the 257th entry, entries[256], is the first to need a second page.
    for (int i = 0; i < 257; ++i) {
        entries.push_back(registry->CreateEntry(("key" + std::to_string(i)).c_str(), nullptr, i));
        ASSERT_NE(entries.back(), nullptr);
    }
    CAppVarEntryPage& first = registry->FirstPage();
    ASSERT_NE(first.next, nullptr);
    EXPECT_EQ(entries[256], &first.next->entries[0]);
    EXPECT_EQ(first.used, 256);

    // A freed slot below the used count is taken first.
    EXPECT_TRUE(registry->ReleaseEntry(entries[10]));
    EXPECT_EQ(registry->CreateEntry("again", nullptr, 0), entries[10]);
    EXPECT_EQ(registry->FindEntry("key10", nullptr), nullptr);

    // This was the only live entry of the second page, so its release takes the used count from 1
    // back to 0, and the next entry gets slot 0 again.
    EXPECT_TRUE(registry->ReleaseEntry(entries[256]));
    EXPECT_EQ(first.next->used, 0);
    EXPECT_EQ(first.next->live, 0);
    EXPECT_EQ(registry->CreateEntry("second page", nullptr, 0), &first.next->entries[0]);
}

TEST_F(RegistryBlock, TextsBeyondTheArenaGoToTheHeap)
{
    const std::string big(5000, 'k');
    CAppVarEntry* small = registry->CreateEntry("small", nullptr, 0);
    CAppVarEntry* large = registry->CreateEntry(big.c_str(), nullptr, 0);
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(registry->IsArenaText(small->key));
    EXPECT_FALSE(registry->IsArenaText(large->key));
    EXPECT_EQ(registry->FindEntry(big.c_str(), nullptr), large);
    // The lookup above added a second reference, so the first release returns false and only the
    // next one gives up the entry.
    EXPECT_FALSE(registry->ReleaseEntry(large));
    EXPECT_TRUE(registry->ReleaseEntry(large));  // frees the heap copy
    EXPECT_TRUE(registry->ReleaseEntry(small));

    // Copies the first 3 characters only, behind the prefix.
    char* prefixed = registry->CopyText("abcdef", 3, "pre-");
    EXPECT_STREQ(prefixed, "pre-abc");
}

// Shared by several tests, each of which resets both counts before it opens a handle.
int gConstructs = 0;
int gDestructs = 0;

void ConstructInt(CAppVarDatum& datum)
{
    ++gConstructs;
    // The datum holds a bare pointer to a heap int, which DestructInt must delete; the two
    // functions belong together as a pair.
    datum.SetPointer(new int(1000));
}

void DestructInt(CAppVarDatum& datum)
{
    ++gDestructs;
    delete datum.GetPointer<int>();
}

TEST(AppVarHandle, HandlesOfOneKeyShareOneValue)
{
    gConstructs = gDestructs = 0;
    auto first = std::make_unique<CAppVarHandle>("test.handle.shared", &ConstructInt, &DestructInt, nullptr);
    auto second = std::make_unique<CAppVarHandle>("test.handle.shared", &ConstructInt, &DestructInt, nullptr);
    ASSERT_TRUE(first->HasEntry());
    EXPECT_EQ(first->GetEntry(), second->GetEntry());
    EXPECT_EQ(first->GetEntry()->references, 2);
    EXPECT_EQ(gConstructs, 1);
    EXPECT_EQ(*first->GetValueSlot()->GetPointer<int>(), 1000);
    // The newest handle stands at the head of the list.
    EXPECT_EQ(FirstAppVarHandle(), second.get());
    // The handle that constructed the value goes first. The value survives because it belongs to
    // the entry, which second still references.
    first.reset();
    EXPECT_EQ(gDestructs, 0);
    second.reset();
    EXPECT_EQ(gDestructs, 1);
    second = std::make_unique<CAppVarHandle>("test.handle.shared", &ConstructInt, &DestructInt, nullptr);
    EXPECT_EQ(gConstructs, 2);  // a fresh value after the last release
    second->Release();
    // The second call finds no entry and does nothing, so the count of destructions rises by one,
    // from 1 to 2.
    second->Release();
    EXPECT_EQ(gDestructs, 2);
    EXPECT_FALSE(second->HasEntry());
}

TEST(AppVarHandle, HandlesWithoutEntryKeepTheirValuesApart)
{
    CAppVarHandle a("test.handle.a", nullptr, nullptr, nullptr);
    CAppVarHandle b("test.handle.b", nullptr, nullptr, nullptr);
    a.Release();
    b.Release();
    // After its release each handle falls back on a slot of its own; if they shared one, the 7 set
    // through a would show up in b.
    ASSERT_NE(a.GetValueSlot(), b.GetValueSlot());
    a.GetValueSlot()->Set(7);
    EXPECT_EQ(b.GetValueSlot()->Get(), 0u);
}

void MainValue(CAppVarDatum& datum)
{
    datum.Set(0x1111);
}

TEST(CModuleVar, LookupFallsBackToTheCallersOwnValue)
{
    CModuleVar list;
    list.Register("@DC", &MainValue, false, "test <ModuleListClass>");
    EXPECT_EQ(list.FindValueForModule(GetModuleID(), false)->Get(), 0x1111u);
    // No module has registered under 12345, so the lookup returns the caller's own node value.
    // With true as the second argument the same miss throws an int instead.
    EXPECT_EQ(list.FindValueForModule(12345, false), &list.GetNode().value);
    EXPECT_THROW(list.FindValueForModule(12345, true), int);
    list.Unregister();
    EXPECT_FALSE(list.GetHandle().HasEntry());
}

#if defined(PONTARO_APPVAR_TEST_MODULE) || defined(PONTARO_NO_SECOND_MODULES)
// The second module, loaded with its own copy of the registry code.
class SecondModule : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef PONTARO_NO_SECOND_MODULES
        GTEST_SKIP() << "no second module in this build (the thread sanitizer keeps it loaded to the end)";
#else
        // Read before loading, since the module adds its own use of the registry as it comes in.
        useCountBefore = GetAppVarRegistry()->UseCount().load();
        // RTLD_LOCAL keeps the module's symbols out of the lookup for other libraries, so its
        // functions are reached through dlsym alone.
        library = dlopen(PONTARO_APPVAR_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
#endif
    }
    void TearDown() override
    {
        // Null when the test was skipped, when loading failed, or when the test has already closed
        // the module.
        if (library)
            dlclose(library);
    }
    // F is the plain function type, such as int(). Nothing checks it against the module's real
    // signature, so each call has to spell it correctly, and the pointer is valid only while the
    // library stays loaded.
    template <class F>
    F* Probe(const char* name)
    {
        void* symbol = dlsym(library, name);
        // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F*>(symbol);
    }

    void* library = nullptr;
    int32_t useCountBefore = 0;
};

TEST_F(SecondModule, SharesTheRegistryUnderItsOwnModuleID)
{
    const uint64_t id = Probe<uint64_t()>("ProbeModuleID")();
    EXPECT_NE(id, 1u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Probe<void*()>("ProbeRegistry")(), GetAppVarRegistry());
    EXPECT_EQ(GetAppVarRegistry()->UseCount().load(), useCountBefore + 1);
    dlclose(library);
    // Keeps TearDown from closing the same handle a second time.
    library = nullptr;
    EXPECT_EQ(GetAppVarRegistry()->UseCount().load(), useCountBefore);
}

TEST_F(SecondModule, SameKeyAndSignatureIsOneEntryAcrossModules)
{
    gConstructs = gDestructs = 0;
    const char* signature = "static const char *TSignatureIDString<CrossModuleValue>::Get() [TYPES = <CrossModuleValue>]";
    // Opened before the module's handle, so the value is constructed by this side's ConstructInt
    // and the module only finds it.
    auto mine = std::make_unique<CAppVarHandle>("test.cross", &ConstructInt, &DestructInt, signature);
    Probe<void(const char*, const char*)>("ProbeOpenShared")("test.cross", signature);
    EXPECT_EQ(mine->GetEntry()->references, 2);
    EXPECT_EQ(Probe<int()>("ProbeReadShared")(), 1000);
    *mine->GetValueSlot()->GetPointer<int>() = 1234;
    EXPECT_EQ(Probe<int()>("ProbeReadShared")(), 1234);
    EXPECT_EQ(Probe<int()>("ProbeConstructCalls")(), 0);

    // Releasing this side first leaves the module with the last reference, so the module's
    // destruct function runs and this side's count stays 0.
    mine.reset();
    EXPECT_EQ(gDestructs, 0);
    Probe<void()>("ProbeReleaseShared")();
    EXPECT_EQ(Probe<int()>("ProbeDestructCalls")(), 1);  // whoever releases last destroys
    EXPECT_EQ(gConstructs + Probe<int()>("ProbeConstructCalls")(), 1);
}

TEST_F(SecondModule, ModuleListsReachTheOtherModulesValue)
{
    const char* signature = "static const char *TSignatureIDString<CrossModuleList>::Get() [TYPES = <CrossModuleList>]";
    CModuleVar mine;
    mine.Register("@DC", &MainValue, false, signature);
    Probe<void(const char*, const char*)>("ProbeRegisterList")("@DC", signature);
    const uint64_t otherID = Probe<uint64_t()>("ProbeModuleID")();

    // Each side asks for the other's ID: the module finds 0x1111, registered here, and this side
    // finds the module's 0x2222.
    EXPECT_EQ(Probe<uint64_t(uint64_t)>("ProbeListValueFor")(GetExeModuleID()), 0x1111u);
    EXPECT_EQ(mine.FindValueForModule(otherID, false)->Get(), 0x2222u);
    EXPECT_EQ(mine.FindValueForModule(GetModuleID(), false)->Get(), 0x1111u);
    EXPECT_EQ(mine.GetHandle().GetEntry()->references, 2);

    // Unloading unlinks the module's node.
    dlclose(library);
    library = nullptr;
    // With the module's node gone its ID is unknown again, and the lookup falls back to this
    // list's own value instead of pointing into unloaded memory.
    EXPECT_EQ(mine.FindValueForModule(otherID, false), &mine.GetNode().value);
    EXPECT_EQ(mine.GetHandle().GetEntry()->references, 1);
    mine.Unregister();
}
#endif

} // namespace
