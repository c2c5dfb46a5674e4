/*
 * Checks media times held as a whole number plus a double fraction, and the intervals, tick bases
 * and sample timings built from them. Normalized fractions lie in [-0.5, 0.5), which is why 3.5 is
 * expected as whole 4 and fraction -0.5 throughout. Small helpers build whole-number intervals and
 * timings and capture what ToText writes.
 */
#include "portable-core/time/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "portable-core/text/CLogText.h"
#include "portable-core/time/MediaSampleTiming.h"
#include "portable-core/time/MediaTimeBase.h"
#include "portable-core/time/MediaTimeInterval.h"

namespace {

// Works for a type that has ToText(CLogText&). Returning std::string copies the characters before
// the local log text is destroyed.
template <typename T>
std::string Text(const T& value) {
    CLogText text;
    value.ToText(text);
    return text.GetText();
}

// NormalizeMediaTime changes its argument in place, so this wraps it to return the result for a
// raw pair.
MediaTime Normalized(int64_t whole, double fraction) {
    MediaTime t(whole, fraction);
    NormalizeMediaTime(t);
    return t;
}

MediaTimeInterval Span(int64_t b, int64_t e) { return MediaTimeInterval(MediaTime(b), MediaTime(e)); }

TEST(MediaTime, NormalizeKeepsFractionInHalfOpenRange) {
    struct Case {
        int64_t whole;
        double fraction;
        int64_t expectWhole;
        double expectFraction;
    };
    // 1.75 becomes 2 - 0.25. The range is open at the top, so 3 + 0.5 moves up to 4 - 0.5, while a
    // fraction of -0.5 is already inside and stays.
    const Case cases[] = {{0, 1.75, 2, -0.25},  {0, -0.75, -1, 0.25},   {3, 0.5, 4, -0.5},
                          {0, -0.5, 0, -0.5},   {10, -3.25, 7, -0.25},  {5, 0.0, 5, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.whole << ", " << c.fraction << ")");
        const MediaTime t = Normalized(c.whole, c.fraction);
        EXPECT_EQ(t.whole, c.expectWhole);
        EXPECT_DOUBLE_EQ(t.fraction, c.expectFraction);
    }
}

TEST(MediaTime, Arithmetic) {
    const MediaTime half = MediaTime(7) / 2;
    EXPECT_EQ(half.whole, 4);
    EXPECT_DOUBLE_EQ(half.fraction, -0.5);

    // 1.25 + 2.375 is 3.625, held as 4 - 0.375: the sum is normalized again.
    MediaTime sum(1, 0.25);
    AddMediaTime(sum, MediaTime(2, 0.375));
    EXPECT_EQ(sum.whole, 4);
    EXPECT_DOUBLE_EQ(sum.fraction, -0.375);

    const MediaTime diff = MediaTime(1, 0.25) - MediaTime(3, 0.0);
    EXPECT_DOUBLE_EQ(diff.ToDouble(), -1.75);

    // The fraction carries into the whole part: 4 * 0.25 adds exactly 1 to 12.
    const MediaTime byInt = MediaTime(3, 0.25) * 4;
    EXPECT_EQ(byInt.whole, 13);
    EXPECT_DOUBLE_EQ(byInt.fraction, 0.0);

    const MediaTime negDiv = MediaTime(-7) / 2;
    EXPECT_DOUBLE_EQ(negDiv.ToDouble(), -3.5);
}

TEST(MediaTime, MultiplyByDoubleKeepsLargeWholesExact) {
    // 2^53 + 1 is not representable as a double; the whole part must stay exact.
    const int64_t big = (int64_t{1} << 53) + 1;
    // The product 27021597764222979 is not representable as a double either, so whole and fraction
    // cannot simply be merged into one double before multiplying.
    const MediaTime t = MediaTime(big) * 3.0;
    EXPECT_EQ(t.whole, 3 * big);
    EXPECT_DOUBLE_EQ(t.fraction, 0.0);

    const MediaTime q = MediaTime(10, 0.25) * 2.5;  // 25.625
    EXPECT_EQ(q.whole, 26);
    EXPECT_DOUBLE_EQ(q.fraction, -0.375);
}

TEST(MediaTime, DivisionByZeroGivesInvalidTime) {
    // The invalid time compares equal to itself, unlike a NaN, so callers can test for it with ==.
    EXPECT_EQ(MediaTime(5) / 0, MediaTime::Invalid());
    EXPECT_EQ(MediaTime::FromTicks(10, MediaTimeScale{0, 0}), MediaTime::Invalid());
}

TEST(MediaTime, OrdersByWholeThenFraction) {
    // These are 1.4 and 1.6. With normalized fractions, comparing the whole parts first agrees
    // with the numeric order; equal wholes are decided by the fraction.
    EXPECT_LT(MediaTime(1, 0.4), MediaTime(2, -0.4));
    EXPECT_LT(MediaTime(2, -0.4), MediaTime(2, 0.1));
    EXPECT_EQ(MediaTime(2, 0.1), MediaTime(2, 0.1));
}

TEST(MediaTime, TicksWithScale) {
    const MediaTimeScale scale{100, 90000};
    // The scale puts time zero at tick 100 with 90000 ticks to a unit, so 315100 gives 315000 /
    // 90000 = 3.5.
    const MediaTime t = MediaTime::FromTicks(100 + 90000 * 3 + 45000, scale);
    EXPECT_EQ(t.whole, 4);
    EXPECT_DOUBLE_EQ(t.fraction, -0.5);
    EXPECT_EQ(t.ToTicks(scale), 100 + 90000 * 3 + 45000);
    // One third has no exact double, yet the trip back must round to the same 30000 ticks.
    EXPECT_EQ(MediaTime::FromDurationTicks(30000, scale).ToDurationTicks(scale), 30000);
}

TEST(MediaTime, Text) {
    struct Case {
        int64_t whole;
        double fraction;
        const char* expected;
    };
    // A zero fraction prints no decimals, others print three. The parts are combined first: 2 -
    // 0.25 gives "1.750". The minus sign must appear even when the whole part is 0, and 0.9997
    // rounds up to "1.000".
    const Case cases[] = {{5, 0.0, "5"},         {2, -0.25, "1.750"},    {0, -0.25, "-0.250"},
                          {-3, 0.25, "-2.750"},  {1, -0.0003, "1.000"},  {-7, 0.0, "-7"},
                          {0, 0.001, "0.001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Text(MediaTime(c.whole, c.fraction)), c.expected);
    }
}

TEST(MediaTimeInterval, ValidityAndText) {
    EXPECT_FALSE(Span(2, 1).IsValid());
    EXPECT_EQ(Text(Span(2, 1)), "InvalidInterval");
    // An interval whose end equals its begin prints as a single time, not as a range.
    EXPECT_EQ(Text(Span(4, 4)), "4");
    EXPECT_EQ(Text(MediaTimeInterval(MediaTime(1), MediaTime(3, -0.25))), "1..2.750");
    // The ends are in order here; the negative begin alone makes it invalid.
    EXPECT_FALSE(Span(-1, 3).IsValid());
}

TEST(MediaTimeInterval, IntersectAndUnite) {
    MediaTimeInterval a = Span(1, 3);
    a.Intersect(Span(2, 5));
    EXPECT_EQ(a, Span(2, 3));

    // Intervals that do not touch give the invalid interval, not an empty one.
    MediaTimeInterval b = Span(1, 3);
    b.Intersect(Span(4, 5));
    EXPECT_EQ(b, MediaTimeInterval::Invalid());

    // The union covers the gap from 3 to 4 as well, as the result is one interval from the lowest
    // begin to the highest end.
    MediaTimeInterval c = Span(1, 3);
    c.Unite(Span(4, 5));
    EXPECT_EQ(c, Span(1, 5));

    // An invalid interval adds nothing, on whichever side of Unite it stands.
    MediaTimeInterval d = MediaTimeInterval::Invalid();
    d.Unite(Span(4, 5));
    EXPECT_EQ(d, Span(4, 5));
    d.Unite(MediaTimeInterval::Invalid());
    EXPECT_EQ(d, Span(4, 5));
}

TEST(MediaTimeBase, TicksRoundHalfUp) {
    const MediaTimeBase unitBase(MediaTime(0), MediaTime(1));
    // Ties go towards positive infinity, not away from zero: 1.5 gives 2 but -1.5 gives -1.
    EXPECT_EQ(unitBase.ToTicks(MediaTime::FromDouble(1.5)), 2);
    EXPECT_EQ(unitBase.ToTicks(MediaTime::FromDouble(-1.5)), -1);
    EXPECT_EQ(unitBase.ToTicks(MediaTime::FromDouble(2.4)), 2);

    // The first argument is the tick of time zero and the second the ticks per unit: 1000 + 2 *
    // 90000 = 181000, and back (226000 - 1000) / 90000 = 2.5.
    const MediaTimeBase video(MediaTime(1000), MediaTime(90000));
    EXPECT_EQ(video.ToTicks(MediaTime(2)), 181000);
    const MediaTime back = video.ToTime(181000 + 45000);
    EXPECT_DOUBLE_EQ(back.ToDouble(), 2.5);
    // Durations leave out the 1000 of the base: 0.5 * 90000 is 45000.
    EXPECT_EQ(video.DurationToTicks(0.5), 45000);
    EXPECT_DOUBLE_EQ(video.TicksToDuration(3000).ToDouble(), 3000.0 / 90000.0);
    EXPECT_NEAR(video.TicksToDurationExact(90000 * 5).ToDouble(), 5.0, 1e-9);
    EXPECT_EQ(Text(video), "[TimeBase Era:1000 Unit:90000]");
}

TEST(MediaTimeBase, ZeroUnitGivesTheInvalidTime) {
    const MediaTimeBase zero(MediaTime(0), MediaTime(0));
    EXPECT_EQ(zero.ToTime(90000), MediaTime::Invalid());
    // Tick 0 must be invalid too, although it equals the base's own start.
    EXPECT_EQ(zero.ToTime(0), MediaTime::Invalid());
    EXPECT_EQ(zero.TicksToDuration(90000), MediaTime::Invalid());
    EXPECT_EQ(zero.TicksToDurationExact(90000), MediaTime::Invalid());
}

TEST(MediaTimeBase, IntervalFromTicks) {
    const MediaTimeBase base(MediaTime(0), MediaTime(1000));
    // At 1000 ticks per unit, begin 2000 and length 500 give 2.0 to 2.5; the second argument is a
    // length, not an end.
    const MediaTimeInterval i = MediaTimeInterval::FromTicksAndDuration(2000, 500, base);
    EXPECT_DOUBLE_EQ(i.begin.ToDouble(), 2.0);
    EXPECT_DOUBLE_EQ(i.end.ToDouble(), 2.5);
    EXPECT_EQ(i.GetBeginTicks(base), 2000);
    EXPECT_EQ(i.GetEndTicks(base), 2500);
    EXPECT_EQ(i.GetDurationTicks(base), 500);

    const MediaTimeInterval before = MediaTimeInterval::FromTicksAndDuration(-5000, 500, base);
    EXPECT_EQ(before.begin, before.end);  // an absent begin gets no length
    EXPECT_EQ(MediaTimeInterval::FromTicks(1000, 3000, base), Span(1, 3));
}

// Takes sample begin and end, then presentation begin and end. dts and qts keep their default
// state, which counts as absent and is left out of the text.
MediaSampleTiming Timing(int64_t sb, int64_t se, int64_t pb, int64_t pe) {
    MediaSampleTiming t;
    t.sample = Span(sb, se);
    t.presentation = Span(pb, pe);
    return t;
}

TEST(MediaSampleTiming, Speed) {
    // Speed is sample length over presentation length. An empty presentation gives infinity, but
    // two empty intervals count as speed 1, which avoids 0 / 0.
    EXPECT_DOUBLE_EQ(Timing(0, 2, 0, 1).GetSpeed(), 2.0);
    EXPECT_TRUE(std::isinf(Timing(0, 2, 0, 0).GetSpeed()));
    EXPECT_DOUBLE_EQ(Timing(0, 0, 0, 0).GetSpeed(), 1.0);

    EXPECT_EQ(Text(Timing(0, 2, 0, 1)), "[Sample:0..2 Presentation:0..1 Speed:2.000]");
    EXPECT_EQ(Text(Timing(0, 0, 0, 0)), "[Sample:0 Presentation:0]");

    MediaSampleTiming t = Timing(0, 4, 10, 12);
    // SetSpeed keeps the sample interval and the presentation begin and moves only the
    // presentation end: 4 / 4.0 = 1, so 10..11. Speed 0 collapses the presentation instead of
    // dividing by zero.
    t.SetSpeed(4.0);
    EXPECT_EQ(t.presentation, Span(10, 11));
    t.SetSpeed(0.0);
    EXPECT_EQ(t.presentation, Span(10, 10));
}

TEST(MediaSampleTiming, MapsBetweenTimeLines) {
    const MediaSampleTiming t = Timing(100, 104, 10, 12);  // speed 2
    // Sample 102 is 2 past the sample begin; at speed 2 that is 1 past the presentation begin, so
    // 11. Durations are scaled the same way, but without the begins.
    EXPECT_EQ(t.SampleToPresentation(MediaTime(102)), MediaTime(11));
    EXPECT_EQ(t.PresentationToSample(MediaTime(11)), MediaTime(102));
    EXPECT_EQ(t.SampleToPresentationDuration(MediaTime(2)), MediaTime(1));
    EXPECT_EQ(t.SampleToPresentation(Span(100, 102)), Span(10, 11));

    const MediaSampleTiming same = Timing(100, 104, 10, 14);
    EXPECT_EQ(same.SampleToPresentation(MediaTime(103)), MediaTime(13));
    EXPECT_EQ(same.PresentationToSampleDuration(MediaTime(3)), MediaTime(3));
}

TEST(MediaSampleTiming, ShiftExtendAndCombine) {
    MediaSampleTiming t = Timing(0, 2, 0, 1);
    t.dts = MediaTime(5);
    t.qts = MediaTime(7);
    // Shift moves both intervals and dts by the same amount, but leaves qts alone.
    t.Shift(MediaTime(10));
    EXPECT_EQ(t.sample, Span(10, 12));
    EXPECT_EQ(t.presentation, Span(10, 11));
    EXPECT_EQ(t.dts, MediaTime(15));
    EXPECT_EQ(t.qts, MediaTime(7));
    EXPECT_EQ(Text(t), "[Sample:10..12 Presentation:10..11 Speed:2.000 DTS:15 QTS:7]");

    t.ExtendEnd(MediaTime(1), true);  // sample side x2, presentation side /2
    EXPECT_EQ(t.sample, Span(10, 14));
    // The presentation end moved from 11 by 1 / 2 to 11.5, held as 12 - 0.5, while the sample end
    // moved by 1 * 2.
    EXPECT_EQ(t.presentation.end, MediaTime(12, -0.5));
    t.ExtendStart(MediaTime(2));
    EXPECT_EQ(t.sample.begin, MediaTime(8));
    // Moving the start back by 2 takes dts along, from 15 to 13.
    EXPECT_EQ(t.dts, MediaTime(13));

    MediaSampleTiming a = Timing(0, 10, 0, 10);
    a.dts = MediaTime(3);
    MediaSampleTiming b = Timing(5, 20, 5, 20);
    b.dts = MediaTime(4);
    // With dts 3 and 4, the intersection ends up with the later one and the union with the earlier
    // one, in step with the begin each result takes.
    MediaSampleTiming cut = a;
    cut.Intersect(b);
    EXPECT_EQ(cut.sample, Span(5, 10));
    EXPECT_EQ(cut.dts, MediaTime(4));
    MediaSampleTiming joined = a;
    joined.Unite(b);
    EXPECT_EQ(joined.presentation, Span(0, 20));
    EXPECT_EQ(joined.dts, MediaTime(3));

    // When the left side has no dts the result has none, even though b carries one.
    MediaSampleTiming noDts = Timing(0, 10, 0, 10);
    noDts.Intersect(b);
    EXPECT_FALSE(noDts.HasDts());
}

}  // namespace
