// The resource callback handed to the codec library, and the filter base of
// the library's units.

#include "engine/codecs/KTAVFilterMainConcept.h"
#include "engine/codecs/KTAVMainConceptHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The lookup is exact and case sensitive: memAlloc is known, while MemAlloc and memalloc get null,
// as do an empty and a null name.
TEST(KTAVMainConceptHelper, AnswersExactlyTheSixNames)
{
    const MCResourceCallback callback = KTAVMainConceptHelper::GetResourceCallback();
    ASSERT_NE(callback, nullptr);
    struct Case {
        const char* name;
        // The functions differ in signature, so each is held as a plain address and only identity
        // is compared.
        void* function;
    };
    // Both memory names must come from the same allocator, malloc with free, because a block taken
    // through one is given back through the other.
    const Case cases[] = {
        {"err_printf", reinterpret_cast<void*>(&KTAVMainConceptHelper::ErrPrintf)},
        {"prg_printf", reinterpret_cast<void*>(&KTAVMainConceptHelper::PrgPrintf)},
        {"wrn_printf", reinterpret_cast<void*>(&KTAVMainConceptHelper::WrnPrintf)},
        {"inf_printf", reinterpret_cast<void*>(&KTAVMainConceptHelper::InfPrintf)},
        {"memAlloc", reinterpret_cast<void*>(&std::malloc)},
        {"memFree", reinterpret_cast<void*>(&std::free)},
        {"MemAlloc", nullptr},
        {"memalloc", nullptr},
        {"malloc", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    // A null name may not be streamed as a C string, so the failure message puts a text in its
    // place.
    for (const Case& c : cases)
        EXPECT_EQ(callback(c.name), c.function) << (c.name != nullptr ? c.name : "(null)");
}

TEST(KTAVMainConceptHelper, MessagesOfAnyLengthAreTakenSilently)
{
    const std::string text(300, 'x');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // PrgPrintf takes a number ahead of the format; the other three begin with the format itself.
    KTAVMainConceptHelper::PrgPrintf(-7, "%s %d", text.c_str(), 42);
    KTAVMainConceptHelper::ErrPrintf("%s", text.c_str());
    KTAVMainConceptHelper::WrnPrintf("%s", text.c_str());
    KTAVMainConceptHelper::InfPrintf("%s", text.c_str());
    // Reading the captured text also ends the capture, so each stream is read once, after all four
    // calls.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KTAVFilterMainConcept, AnswersAsThePlainFilter)
{
    const KTAVFilterCreationDescriptor descriptor{21, true};
    // Both objects get the same arguments, so a differing answer can only come from the derived
    // class.
    auto unit = std::make_shared<KTAVFilterMainConcept>("unit", nullptr, descriptor, 1, 2);
    auto plain = std::make_shared<KTAVFilter>("unit", nullptr, descriptor, 1, 2);
    EXPECT_EQ(unit->GetFilterType(), plain->GetFilterType());
    EXPECT_EQ(unit->GetBlockingInput(), plain->GetBlockingInput());
    EXPECT_EQ(unit->GetFriendlyName(), plain->GetFriendlyName());
    EXPECT_EQ(unit->GetNumInputPins(), plain->GetNumInputPins());
    EXPECT_EQ(unit->GetNumOutputPins(), plain->GetNumOutputPins());
    EXPECT_EQ(unit->Init().GetCode(), plain->Init().GetCode());
    EXPECT_EQ(unit->IsInitialized(), plain->IsInitialized());
    unit->Deinit();
    plain->Deinit();
    EXPECT_FALSE(unit->IsInitialized());
}

} // namespace
