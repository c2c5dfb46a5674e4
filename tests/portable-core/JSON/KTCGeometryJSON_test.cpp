#include "portable-core/JSON/TJSON.h"
#include "portable-core/geometry/KTCPoint.h"
#include "portable-core/geometry/KTCRect.h"
#include "portable-core/geometry/KTCSize.h"

#include <gtest/gtest.h>

TEST(KTCGeometryJSON, WrittenAsDoubleMembers)
{
    EXPECT_EQ((KTCPoint{1.5, -2}.ToJSON().ToString(nullptr)), R"({"x":1.5,"y":-2})");
    EXPECT_EQ((KTCSize{1920, 1080}.ToJSON().ToString(nullptr)), R"({"height":1080,"width":1920})");
    EXPECT_EQ((KTCRect{{1, 2}, {3, 4}}.ToJSON().ToString(nullptr)),
              R"({"pos":{"x":1,"y":2},"size":{"height":4,"width":3}})");
    EXPECT_TRUE((KTCPoint{1, 2}.ToJSON().GetMember("x").IsDouble()));
}

TEST(KTCGeometryJSON, RoundTripsThroughText)
{
    // Whole numbers come back from the text as int nodes, which read as doubles.
    const KTCSize size{1920, 1080.5};
    KTCSize back{};
    back.FromJSON(TJSON(size.ToJSON().ToString(nullptr)));
    EXPECT_DOUBLE_EQ(back.width, 1920);
    EXPECT_DOUBLE_EQ(back.height, 1080.5);

    const KTCRect rect{{-10.25, 20}, {640, 480}};
    KTCRect rectBack{{9, 9}, {9, 9}};
    rectBack.FromJSON(TJSON(rect.ToJSON().ToString(nullptr)));
    EXPECT_EQ(rectBack.ToString(), rect.ToString());
    EXPECT_DOUBLE_EQ(rectBack.pos.x, -10.25);
}

TEST(KTCGeometryJSON, MissingMembersReadAsZero)
{
    KTCPoint point{5, 6};
    point.FromJSON(TJSON(R"({"y":3})"));
    EXPECT_DOUBLE_EQ(point.x, 0);
    EXPECT_DOUBLE_EQ(point.y, 3);

    KTCRect rect{{7, 7}, {7, 7}};
    rect.FromJSON(TJSON(R"({"size":{"width":1920,"height":1080}})"));
    EXPECT_EQ(rect.ToString(), "{(0, 0), (1920x1080)}");

    KTCSize size{1, 1};
    size.FromJSON(TJSON::FromInt(5)); // not an object
    EXPECT_DOUBLE_EQ(size.width, 0);
    EXPECT_DOUBLE_EQ(size.height, 0);
}
