// Probe functions of the second module: each runs on this module's own copy
// of the portable core and of the test classes.
#include <cstdint>

#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TSingletonAppWideStorage.h"
#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

#define PROBE extern "C" __attribute__((visibility("default")))

PROBE uint64_t CrossProbeModuleID() { return GetModuleID(); }

PROBE void* CrossProbeExeConstructor()
{
    return reinterpret_cast<void*>(CrossModuleConstructor<CTestBlock, int, int>::_GetExeConstructor());
}

PROBE void* CrossProbeOwnConstructor()
{
    return reinterpret_cast<void*>(&TGenericConstructionLocal<CTestBlock, int, int>::Construct);
}

// SafeNew in this module; returns the block's recorded builder.
PROBE uint64_t CrossProbeSafeNewBuiltBy(int size)
{
    CCountedPtr<CTestBlock> block;
    if (SafeNew(block, int(size), 16) != 0)
        return 0;
    return block->mBuiltBy;
}

// A signature that only this module uses.
PROBE uint64_t CrossProbeModuleOnlyConstructorBuiltBy()
{
    CCountedPtr<CTestBlock> block;
    short alignment = 8;
    if (SafeNew(block, 1, alignment) != 0)
        return 0;
    return block->mBuiltBy;
}

PROBE void* CrossProbeExeDynCast()
{
    return reinterpret_cast<void*>(CrossModuleDynCast<CTestBase>::_GetExeDynCast());
}

PROBE void* CrossProbeOwnDynCast() { return reinterpret_cast<void*>(&CrossModuleDynCast<CTestBase>::LocalDynCast); }

PROBE void* CrossProbeCastToBase(CCountedObject* object)
{
    return CrossModuleDynCast<CTestBase>::_GetExeDynCast()(object);
}

PROBE bool CrossProbeModuleOnlyCastIsOwn()
{
    return CrossModuleDynCast<CTestModuleOnly>::_GetExeDynCast() == &CrossModuleDynCast<CTestModuleOnly>::LocalDynCast;
}

// Takes the app-wide singleton from this module and hands its reference over.
PROBE CTestSingleton* CrossProbeGetSingleton(int tag)
{
    return TSingletonAppWideStorage<CTestSingleton>::GetOrCreate(int(tag)).detach();
}
