#include "portable-core/sockets/decorators/TAuxParFilterSocket.h"

#include <gtest/gtest.h>

#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

template <class D>
struct AuxParFilterTest : testing::Test {
    using Filter = TAuxParFilterSocket<typename D::Base>;
    using Inner = typename TForwardSocketKind<typename D::Base>::Inner;

    CCountedPtr<Filter> Make(bool refuse)
    {
        return CCountedPtr<Filter>(new Filter(CCountedPtr<Inner>(sink.get()), 3, &source, refuse));
    }
    // A write of `count` frames with the given aux parameter.
    std::pair<Int64, int32_t> Write(Filter& filter, Int64 count, int32_t type, void* value)
    {
        std::vector<int32_t> data(10, 7);
        CSocketWriteRequest request(0, count, FramesAt(data.data(), filter));
        request.mAuxParType = type;
        request.mAuxPar = reinterpret_cast<intptr_t>(value);
        const Int64 n = filter.Write(request);
        return {n, request.mResult};
    }

    CCountedPtr<typename D::Sink> sink = D::NewSink();
    int source = 0;  // the address a pump marks its blocks with
    int other = 0;
};

TYPED_TEST_SUITE(AuxParFilterTest, PushDirections, DirectionNames);

TYPED_TEST(AuxParFilterTest, PassesTheMarkedWritesAndSwallowsTheRest)
{
    auto filter = this->Make(false);
    struct Case {
        int32_t type;
        void* value;
        bool passes;
    };
    const Case cases[] = {{3, &this->source, true}, {0, nullptr, false}, {3, &this->other, false},
                          {5, &this->source, false}};
    for (const Case& c : cases) {
        this->sink->mCalls.clear();
        const auto [n, result] = this->Write(*filter, 10, c.type, c.value);
        EXPECT_EQ(n, 10) << "type " << c.type;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(this->sink->mCalls.size(), c.passes ? 1u : 0u) << "type " << c.type;
    }
    const auto [n, result] = this->Write(*filter, kSequential, 0, nullptr);
    EXPECT_EQ(n, 0) << "a swallowed sequential count keeps its transferred count";
    EXPECT_EQ(result, 0);
    filter->Flush(false);
    EXPECT_EQ(this->sink->mFlushes, 1) << "flushes always reach the inner socket";
}

TYPED_TEST(AuxParFilterTest, RefusesTheRestWhenAsked)
{
    auto filter = this->Make(true);
    const auto [n, result] = this->Write(*filter, 10, 3, &this->other);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(result, kSocketParameterError);
    EXPECT_TRUE(this->sink->mCalls.empty());
    EXPECT_EQ(this->Write(*filter, 10, 3, &this->source).first, 10);
    EXPECT_EQ(this->sink->mCalls.size(), 1u);
}

} // namespace
