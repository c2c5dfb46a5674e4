/*
 * Runs failing and succeeding constructions through SafeNew and SafeNewLocal and checks the
 * returned code, the caller's pointer and the number of live objects. One parameterised test walks
 * a table of failures for each of the two functions, then makes one object successfully. The probe
 * class and the test share two static fields: a count of live objects, and a switch that makes the
 * probe's nothrow allocation return null.
 */
#include "portable-core/objects/SafeNew.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

namespace {

// A counted class whose construction fails as asked: by throwing, or by its
// allocation giving no memory.
class CFailingProbe : public virtual CCountedObject {
public:
    // FailAllocation acts like Ok inside the constructor; its failure comes from sFailAllocation,
    // which the test must set along with it.
    enum Mode { Ok, ThrowInvalidPointer, ThrowZero, ThrowBadAlloc, ThrowString, FailAllocation };

    static inline int sLive = 0;
    static inline bool sFailAllocation = false;

    explicit CFailingProbe(Mode mode)
    {
        switch (mode) {
        case ThrowInvalidPointer:
            // The literal does not fit a 32-bit int and so is unsigned. The cast makes the thrown
            // type int, because a handler for int does not catch an unsigned.
            throw static_cast<int>(0x80004003);
        case ThrowZero:
            throw 0;
        case ThrowBadAlloc:
            throw std::bad_alloc();
        case ThrowString:
            throw std::string("constructor failed");
        case Ok:
        case FailAllocation:
            break;
        }
        // Counted only after the switch: no destructor runs for an object whose constructor threw,
        // so counting earlier would leave sLive too high.
        ++sLive;
    }
    ~CFailingProbe() override { --sLive; }

    static void* operator new(size_t size) { return ::operator new(size); }
    // Only this nothrow form obeys the switch; a plain new of the probe still gets memory while it
    // is set.
    static void* operator new(size_t size, const std::nothrow_t& tag) noexcept
    {
        return sFailAllocation ? nullptr : ::operator new(size, tag);
    }
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }
    // The language calls this form when a constructor throws after the nothrow new, so it must
    // release the memory itself.
    static void operator delete(void* memory, const std::nothrow_t&) noexcept { ::operator delete(memory); }
};

struct FailureCase {
    const char* name;
    CFailingProbe::Mode mode;
    uint32_t code;
};

// A thrown integer comes back as the code, except 0, which would read as success and so becomes
// 0x8007023E, the same code as for the string. A thrown bad_alloc and a null allocation give the
// same code too.
const FailureCase kFailures[] = {
    {"throws 0x80004003", CFailingProbe::ThrowInvalidPointer, 0x80004003u},
    {"throws the integer 0", CFailingProbe::ThrowZero, 0x8007023Eu},
    {"throws std::bad_alloc", CFailingProbe::ThrowBadAlloc, 0x8007000Eu},
    {"throws a string", CFailingProbe::ThrowString, 0x8007023Eu},
    {"allocation fails", CFailingProbe::FailAllocation, 0x8007000Eu},
};

using SafeNewFunction = int32_t (*)(CCountedPtr<CFailingProbe>&, CFailingProbe::Mode);

// Gives SafeNew the plain function type SafeNewFunction, so that both ways of creating can be
// parameters of one test.
int32_t CrossModuleSafeNew(CCountedPtr<CFailingProbe>& target, CFailingProbe::Mode mode)
{
    return SafeNew(target, CFailingProbe::Mode(mode));
}

int32_t LocalSafeNew(CCountedPtr<CFailingProbe>& target, CFailingProbe::Mode mode)
{
    return SafeNewLocal(target, CFailingProbe::Mode(mode));
}

class SafeNewFailures : public testing::TestWithParam<SafeNewFunction> {
protected:
    void TearDown() override { CFailingProbe::sFailAllocation = false; }
};

TEST_P(SafeNewFailures, AnswerTheCodeAndLeaveTheTargetAsItWas)
{
    CCountedPtr<CFailingProbe> target(new CFailingProbe(CFailingProbe::Ok));
    CFailingProbe* const old = target.get();
    for (const FailureCase& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        // Set again for each row, so the switch is on for the allocation row only.
        CFailingProbe::sFailAllocation = failure.mode == CFailingProbe::FailAllocation;
        EXPECT_EQ(static_cast<uint32_t>(GetParam()(target, failure.mode)), failure.code);
        EXPECT_EQ(target.get(), old);
        // Still 1: the failed call neither released the old object nor kept an extra reference to
        // it.
        EXPECT_EQ(old->GetRefCount(), 1);
        EXPECT_EQ(CFailingProbe::sLive, 1);  // no partly built object is left
    }
    CFailingProbe::sFailAllocation = false;

    EXPECT_EQ(GetParam()(target, CFailingProbe::Ok), 0);
    ASSERT_TRUE(target);
    EXPECT_NE(target.get(), old);
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(CFailingProbe::sLive, 1);  // the old object was released
    target.reset();
    EXPECT_EQ(CFailingProbe::sLive, 0);
}

INSTANTIATE_TEST_SUITE_P(CrossModuleAndLocal, SafeNewFailures, testing::Values(&CrossModuleSafeNew, &LocalSafeNew));

}  // namespace
