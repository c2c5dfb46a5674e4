/*
 * Runs Construct on small probe classes and reads the outcome from the CGenericConstructionPars it
 * filled: the object in result, the code in resultCode and, with throwOnError set, the exception
 * as well. Probe throws whatever its Failure argument selects and counts the instances alive, so
 * the tests can check the code and also that no instance stays behind. The same parameter block
 * chooses the memory: without a placement the object is deleted by the test, with one it is built
 * in the buffer given.
 */
#include "portable-core/objects/TGenericConstructionLocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

enum class Failure { None, IntCode, IntZero, RuntimeError, BadAlloc };

struct Probe {
    static inline int sLive = 0;
    explicit Probe(Failure failure, int value = 7) : mValue(value)
    {
        switch (failure) {
            case Failure::None: break;
            // The constant is above INT_MAX, so the thrown int is negative; the tests compare its
            // bits as uint32_t.
            case Failure::IntCode: throw static_cast<int>(0x80004003);
            case Failure::IntZero: throw 0;
            case Failure::RuntimeError: throw std::runtime_error("boom");
            case Failure::BadAlloc: throw std::bad_alloc();
        }
        // Not reached when the switch throws. C++ runs no destructor for an object whose
        // constructor threw, so this increment and the decrement in ~Probe stay paired.
        ++sLive;
    }
    ~Probe() { --sLive; }
    int mValue;
};

using ProbeCtor = TGenericConstructionLocal<Probe, Failure, int>;

TEST(TGenericConstructionLocal, TurnsExceptionsIntoCodes)
{
    struct Case {
        Failure failure;
        uint32_t code;
    };
    // A thrown int is itself the code, bit for bit. A thrown 0 would read as success, so it is
    // expected to give 0x8007023E, the same code as a runtime_error, while bad_alloc has a code of
    // its own.
    const Case cases[] = {{Failure::IntCode, 0x80004003u},
                          {Failure::IntZero, 0x8007023Eu},
                          {Failure::RuntimeError, 0x8007023Eu},
                          {Failure::BadAlloc, 0x8007000Eu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        CGenericConstructionPars pars;
        // Starting from a non-null pointer makes the nullptr check below prove that the field was
        // written.
        pars.result = &pars;  // cleared by Construct
        ProbeCtor::Construct(pars, Failure(c.failure), 1);
        EXPECT_EQ(pars.resultCode, c.code);
        EXPECT_EQ(pars.result, nullptr);
    }
    EXPECT_EQ(Probe::sLive, 0);
}

TEST(TGenericConstructionLocal, HeapSuccessGivesObjectAndCodeZero)
{
    CGenericConstructionPars pars;
    // A stale non-zero code, so that the 0 expected below must come from Construct.
    pars.resultCode = 99;
    ProbeCtor::Construct(pars, Failure::None, 42);
    ASSERT_NE(pars.result, nullptr);
    EXPECT_EQ(pars.resultCode, 0u);
    Probe* probe = static_cast<Probe*>(pars.result);
    EXPECT_EQ(probe->mValue, 42);
    // No placement was set, so the object is on the heap and belongs to the caller. It must go
    // before sLive is checked.
    delete probe;
    EXPECT_EQ(Probe::sLive, 0);
}

TEST(TGenericConstructionLocal, PlacementMemoryIsUsedAndNeverFreed)
{
    // An unsigned char array has no alignment of its own beyond 1, so alignas is needed before a
    // Probe may be built in it.
    alignas(Probe) unsigned char memory[sizeof(Probe)];
    std::memset(memory, 0xAB, sizeof(memory));

    CGenericConstructionPars failing;
    failing.placement = memory;
    ProbeCtor::Construct(failing, Failure::IntCode, 1);
    EXPECT_EQ(failing.result, nullptr);
    EXPECT_EQ(failing.resultCode, 0x80004003u);
    // The memory lies on this stack: had it been freed, ASan would report it.

    CGenericConstructionPars pars;
    // The failed attempt left no object in the buffer, so the same memory can be used again.
    pars.placement = memory;
    ProbeCtor::Construct(pars, Failure::None, 5);
    EXPECT_EQ(pars.result, static_cast<void*>(memory));
    EXPECT_EQ(pars.resultCode, 0u);
    // Ends the object's life without freeing the stack memory, which delete would try to do, and
    // brings sLive back to 0 for the other tests.
    static_cast<Probe*>(pars.result)->~Probe();
}

TEST(TGenericConstructionLocal, ThrowOnErrorRecordsCodeAndRethrowsSameException)
{
    CGenericConstructionPars pars;
    pars.throwOnError = 1;
    // Written out instead of using EXPECT_THROW because the value of the int matters, not just its
    // type.
    try {
        ProbeCtor::Construct(pars, Failure::IntCode, 1);
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(static_cast<uint32_t>(code), 0x80004003u);
    }
    EXPECT_EQ(pars.resultCode, 0x80004003u);

    CGenericConstructionPars badAlloc;
    badAlloc.throwOnError = 1;
    EXPECT_THROW(ProbeCtor::Construct(badAlloc, Failure::BadAlloc, 1), std::bad_alloc);
    EXPECT_EQ(badAlloc.resultCode, 0x8007000Eu);

    CGenericConstructionPars runtime;
    runtime.throwOnError = 1;
    // Matches by type: an exception copied as plain std::exception on its way out would not pass.
    EXPECT_THROW(ProbeCtor::Construct(runtime, Failure::RuntimeError, 1), std::runtime_error);
    EXPECT_EQ(runtime.resultCode, 0x8007023Eu);
    EXPECT_EQ(Probe::sLive, 0);
}

TEST(TGenericConstructionLocal, ForwardsReferenceArguments)
{
    struct Holder {
        // Writing through the reference shows whether the caller's variable arrived: had a copy
        // been passed, value would still be 0 afterwards.
        explicit Holder(int& target) : mTarget(target) { mTarget = 11; }
        int& mTarget;
    };
    int value = 0;
    CGenericConstructionPars pars;
    TGenericConstructionLocal<Holder, int&>::Construct(pars, value);
    ASSERT_NE(pars.result, nullptr);
    EXPECT_EQ(value, 11);
    delete static_cast<Holder*>(pars.result);
}

}  // namespace
