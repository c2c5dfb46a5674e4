#include "H2LowpassForms.h"

#include "tests/support/GuardedMemory.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

namespace {

// Random records (every bit of the control words random, so any vertical and
// edge value) give the same bytes in the vector form as in the scalar one;
// the pointer sits far enough inside a plane with wide margins that the rows
// any vertical value reaches exist.
class H2LowpassVectorFormsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if ((NoxGetCpuFeatureFlags() & (NoxCpuSSSE3 | NoxCpuSSE41)) != (NoxCpuSSSE3 | NoxCpuSSE41))
            GTEST_SKIP() << "the processor has no vector forms";
    }

    static constexpr int kStride = 96;
    static constexpr int kRows = 96;
};

// Every vector form (AVX2 and SSE4.1 where the processor has both) against
// the scalar reference.
template <class Run>
void CompareForms(Run run, uint8_t* scalar, uint8_t* vector, size_t bytes)
{
    const std::vector<H2LowpassForm> forms = H2LowpassForms();
    std::memset(scalar, 0xEE, bytes);
    uint8_t* scalarEnd;
    {
        CNoxCpuFeatureOverride form(forms[0].featureFlags);
        scalarEnd = run(scalar);
    }
    for (size_t f = 1; f < forms.size(); ++f) {
        std::memset(vector, 0xEE, bytes);
        uint8_t* vectorEnd;
        {
            CNoxCpuFeatureOverride form(forms[f].featureFlags);
            vectorEnd = run(vector);
        }
        EXPECT_EQ(scalarEnd - scalar, vectorEnd - vector) << forms[f].name;
        EXPECT_EQ(0, std::memcmp(scalar, vector, bytes)) << forms[f].name;
    }
}

TEST_F(H2LowpassVectorFormsTest, RandomRecordsGiveEqualBytes)
{
    GuardedMemory luma(kStride * kRows);
    GuardedMemory cb(kStride * kRows);
    GuardedMemory cr(kStride * kRows);
    std::mt19937 random(60);
    for (GuardedMemory* plane : {&luma, &cb, &cr})
        for (size_t i = 0; i < plane->Size(); ++i)
            plane->Begin()[i] = uint8_t(random());
    for (int trial = 0; trial < 300; ++trial) {
        const int x = 16 + int(random() % 48);
        H2BackMotionRecord record{};
        record.mLumaSrc = luma.Begin() + 40 * kStride + x;
        record.mCbSrc = cb.Begin() + 40 * kStride + x;
        record.mCrSrc = cr.Begin() + 40 * kStride + x;
        record.mLumaWord = uint32_t(random());
        record.mChromaWord = uint32_t(random());
        const int32_t stride = trial % 5 == 0 ? -kStride : kStride;  // rows may run upwards
        uint8_t scalar[528];
        uint8_t vector[528];
        for (int set = 0; set < kH2LowpassSetCount; ++set) {
            for (int index = 0; index < 16; ++index) {
                CompareForms([&](uint8_t* dst) { return kH2LowpassLuma[set][index](dst, &record, stride, 0); },
                             scalar, vector, sizeof(scalar));
                ASSERT_FALSE(HasFailure()) << "luma index " << index << ", set " << set << ", word 0x" << std::hex
                                           << record.mLumaWord;
            }
            for (int index = 0; index < 4; ++index) {
                CompareForms([&](uint8_t* dst) { return kH2LowpassChroma[set][index](dst, &record, stride, 0); },
                             scalar, vector, sizeof(scalar));
                ASSERT_FALSE(HasFailure()) << "chroma index " << index << ", set " << set << ", word 0x" << std::hex
                                           << record.mChromaWord;
            }
        }
    }
}

// Any 16-bit input, in range or not: the forms wrap alike. After the random
// blocks, blocks made only of values at and next to the ends of the range and
// zero, where every step wraps (a saturating or sign-losing step shows here).
TEST_F(H2LowpassVectorFormsTest, TransformFormsAgreeOnEveryInput)
{
    static constexpr int16_t kEnds[] = {-32768, -32767, -16385, -1, 0, 1, 16384, 32766, 32767};
    std::mt19937 random(61);
    const std::vector<H2LowpassForm> forms = H2LowpassForms();
    for (int trial = 0; trial < 3000; ++trial) {
        alignas(16) int16_t in[64];
        for (int16_t& value : in)
            value = trial < 2000 ? int16_t(uint16_t(random())) : kEnds[random() % std::size(kEnds)];
        alignas(16) int16_t scalar[64];
        const H2LowpassTransformParams toScalar{scalar, in};
        {
            CNoxCpuFeatureOverride form(forms[0].featureFlags);
            VU_H2Lowpass_InverseTransform8x8(&toScalar);
        }
        for (size_t f = 1; f < forms.size(); ++f) {
            alignas(16) int16_t vector[64];
            const H2LowpassTransformParams toVector{vector, in};
            {
                CNoxCpuFeatureOverride form(forms[f].featureFlags);
                VU_H2Lowpass_InverseTransform8x8(&toVector);
            }
            ASSERT_EQ(0, std::memcmp(scalar, vector, sizeof(scalar))) << forms[f].name << ", trial " << trial;
        }
    }
}

}  // namespace
