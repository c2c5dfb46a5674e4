#pragma once

// Classes compiled into both the test program and the second test module.
// Each records which module's code constructed it.
#include <atomic>
#include <cstdint>

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/TSingletonAppWideStorage.h"

class CTestBase : public virtual CCountedObject {
public:
    CTestBase() : mBuiltBy(GetModuleID()) {}
    uint64_t mBuiltBy;
};

class CTestDerived : public CTestBase {
public:
    int mExtra = 3;
};

class CTestUnrelated : public virtual CCountedObject {};

// Registered only by the second module.
class CTestModuleOnly : public virtual CCountedObject {};

// A block of a size and alignment; a negative size fails like a store given
// no device.
class CTestBlock : public virtual CCountedObject {
public:
    CTestBlock(int size, int alignment) : mSize(size), mAlignment(alignment), mBuiltBy(GetModuleID())
    {
        if (size < 0)
            throw static_cast<int>(0x80004003);
    }
    int mSize;
    int mAlignment;
    uint64_t mBuiltBy;
};

// An app-wide singleton: its references count its storage block.
class CTestSingleton : public virtual CCountedObject {
public:
    static inline std::atomic<int> sConstructed{0};
    static inline std::atomic<int> sDestroyed{0};
    static inline std::atomic<bool> sFailNext{false};

    explicit CTestSingleton(int tag) : mTag(tag), mBuiltBy(GetModuleID())
    {
        if (sFailNext.exchange(false))
            throw static_cast<int>(0x80004005);
        sConstructed.fetch_add(1);
    }
    ~CTestSingleton() override { sDestroyed.fetch_add(1); }

    void AddRef() override { TSingletonAppWideStorage<CTestSingleton>::AddUse(); }
    void Release() override { TSingletonAppWideStorage<CTestSingleton>::ReleaseUse(); }

    int mTag;
    uint64_t mBuiltBy;
};
