// Construction, casts and singletons across two modules: this test program
// and a second module loaded with dlopen, each with its own copy of the
// portable core.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TSingletonAppWideStorage.h"
#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

namespace {

class CrossModule : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Make sure this program registered what the module is to find.
        (void)CrossModuleConstructor<CTestBlock, int, int>::_GetExeConstructor();
        (void)CrossModuleDynCast<CTestBase>::_GetExeDynCast();
        // Stays loaded until the process ends, as a module of the application
        // would: its registrations are released by its exit handlers.
#ifndef PONTARO_NO_SECOND_MODULES
        if (!sModule)
            sModule = dlopen(PONTARO_CROSSMODULE_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
#endif
    }
    void SetUp() override
    {
#ifdef PONTARO_NO_SECOND_MODULES
        GTEST_SKIP() << "no second module in this build (the thread sanitizer keeps it loaded to the end)";
#endif
        ASSERT_NE(sModule, nullptr) << dlerror();
    }

    template <class F>
    static F Probe(const char* name)
    {
        void* symbol = dlsym(sModule, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    static inline void* sModule = nullptr;
};

TEST_F(CrossModule, ModuleIsASeparateModule)
{
    EXPECT_EQ(GetModuleID(), 1u);
    const uint64_t moduleId = Probe<uint64_t (*)()>("CrossProbeModuleID")();
    EXPECT_NE(moduleId, 1u);
    EXPECT_NE(moduleId, 0u);
}

TEST_F(CrossModule, ModuleUsesTheMainExecutablesConstructor)
{
    void* exeConstruct = reinterpret_cast<void*>(&TGenericConstructionLocal<CTestBlock, int, int>::Construct);
    void* seenInModule = Probe<void* (*)()>("CrossProbeExeConstructor")();
    void* moduleOwn = Probe<void* (*)()>("CrossProbeOwnConstructor")();
    EXPECT_NE(moduleOwn, exeConstruct);
    EXPECT_EQ(seenInModule, exeConstruct);
    // The block made by SafeNew inside the module was built by this program's code.
    EXPECT_EQ(Probe<uint64_t (*)(int)>("CrossProbeSafeNewBuiltBy")(64), 1u);
    EXPECT_EQ(Probe<uint64_t (*)(int)>("CrossProbeSafeNewBuiltBy")(-1), 0u);  // failure reaches the module
}

TEST_F(CrossModule, SignatureOnlyTheModuleUsesFallsBackToItsOwnConstructor)
{
    const uint64_t moduleId = Probe<uint64_t (*)()>("CrossProbeModuleID")();
    EXPECT_EQ(Probe<uint64_t (*)()>("CrossProbeModuleOnlyConstructorBuiltBy")(), moduleId);
}

TEST_F(CrossModule, ModuleUsesTheMainExecutablesCast)
{
    EXPECT_EQ(Probe<void* (*)()>("CrossProbeExeDynCast")(),
              reinterpret_cast<void*>(&CrossModuleDynCast<CTestBase>::LocalDynCast));
    EXPECT_NE(Probe<void* (*)()>("CrossProbeOwnDynCast")(),
              reinterpret_cast<void*>(&CrossModuleDynCast<CTestBase>::LocalDynCast));

    CCountedPtr<CTestDerived> derived(new CTestDerived);
    CCountedPtr<CTestUnrelated> unrelated(new CTestUnrelated);
    auto castInModule = Probe<void* (*)(CCountedObject*)>("CrossProbeCastToBase");
    EXPECT_EQ(castInModule(derived.get()), static_cast<CTestBase*>(derived.get()));
    EXPECT_EQ(castInModule(unrelated.get()), nullptr);
    EXPECT_EQ(castInModule(nullptr), nullptr);
    EXPECT_TRUE(Probe<bool (*)()>("CrossProbeModuleOnlyCastIsOwn")());
}

TEST_F(CrossModule, SingletonIsSharedAndBuiltByTheMainExecutable)
{
    using Storage = TSingletonAppWideStorage<CTestSingleton>;
    ASSERT_EQ(Storage::GetState(), 0u);
    const int before = CTestSingleton::sConstructed.load();

    CCountedPtr<CTestSingleton> fromModule;
    {
        CTestSingleton* raw = Probe<CTestSingleton* (*)(int)>("CrossProbeGetSingleton")(7);
        ASSERT_NE(raw, nullptr);
        fromModule = raw;
        raw->Release();  // the probe handed its reference over
    }
    EXPECT_EQ(fromModule->mBuiltBy, 1u);
    EXPECT_EQ(fromModule->mTag, 7);
    EXPECT_EQ(Storage::GetState(), 2u);

    CCountedPtr<CTestSingleton> here = Storage::GetOrCreate(99);
    EXPECT_EQ(here.get(), fromModule.get());
    EXPECT_EQ(CTestSingleton::sConstructed.load(), before + 1);
    EXPECT_EQ(Storage::GetState(), 3u);

    here.reset();
    fromModule.reset();
    EXPECT_EQ(Storage::GetState(), 0u);
}

}  // namespace
