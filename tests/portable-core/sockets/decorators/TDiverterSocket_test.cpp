#include "portable-core/sockets/decorators/TDiverterSocket.h"

#include <gtest/gtest.h>

#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

template <class D>
struct DiverterTest : testing::Test {
    using Diverter = TDiverterSocket<typename D::Base>;
    using Copy = typename D::Sink;

    CCountedPtr<Diverter> Make(Int64 length, Int64 block)
    {
        return CCountedPtr<Diverter>(new Diverter(direction.Inner(length, block), copySink()));
    }
    CCountedPtr<typename TForwardSocketKind<typename D::Base>::Push> copySink()
    {
        return CCountedPtr<typename TForwardSocketKind<typename D::Base>::Push>(copy.get());
    }

    D direction;
    CCountedPtr<Copy> copy = D::NewSink();
};

TYPED_TEST_SUITE(DiverterTest, AllDirections, DirectionNames);

TYPED_TEST(DiverterTest, TheCopySeesWhatTheFarEndGetsBlockForBlock)
{
    auto diverter = this->Make(10, 4);
    const Outcome outcome = this->direction.Run(*diverter, 10, 4);
    EXPECT_EQ(outcome.moved, 10);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.far, Iota(0, 10));
    EXPECT_EQ(this->copy->mValues, Iota(0, 10));
    ASSERT_EQ(this->copy->mCalls.size(), 3u);
    EXPECT_EQ(this->copy->mCalls[0].requested, 4);
    EXPECT_EQ(this->copy->mCalls[2].requested, 2);
    EXPECT_EQ(this->copy->mCalls[1].entries, Span(4, 4)) << "the entries travel with the copy";
}

TYPED_TEST(DiverterTest, RefusesACopyThatCannotTakeTheFrames)
{
    using Diverter = typename TestFixture::Diverter;
    TypeParam direction;
    try {
        Diverter refused(direction.Inner(10, 4), TypeParam::Mismatched());
        FAIL() << "a mismatched diversion socket was taken";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    try {
        Diverter refused(direction.Inner(10, 4), nullptr);
        FAIL() << "no diversion socket was taken";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

TYPED_TEST(DiverterTest, AFailingCopyFailsTheTransfer)
{
    auto diverter = this->Make(8, 4);
    this->copy->mScript.push_back({0, kSocketTimeout});
    const Outcome outcome = this->direction.Run(*diverter, 8, 4);
    EXPECT_EQ(outcome.result, kSocketTimeout);
    EXPECT_EQ(outcome.moved, 0);
    if constexpr (TypeParam::kKind != Way::kPull) {
        EXPECT_TRUE(this->direction.sink->mCalls.empty()) << "nothing may reach the sink";
    }
}

TYPED_TEST(DiverterTest, ACopyTakingHalfLetsOnlyThatHalfCount)
{
    auto diverter = this->Make(8, 4);
    this->copy->mScript.push_back({2, 1});
    const Outcome outcome = this->direction.Run(*diverter, 8, 4);
    EXPECT_EQ(outcome.result, kSocketIOError) << "a short copy is a short write";
    switch (TypeParam::kKind) {
    case Way::kPull:
        EXPECT_EQ(outcome.moved, 2);
        break;
    case Way::kPush:
        EXPECT_EQ(outcome.moved, 2);
        EXPECT_TRUE(this->direction.sink->mCalls.empty());
        break;
    case Way::kPump:
        EXPECT_LE(this->direction.sink->mValues.size(), 2u) << "the sink is offered what the copy took";
        break;
    }
}

} // namespace
