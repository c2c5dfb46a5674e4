/*
 * Pins a result value that carries an engine code, a kind, a foreign status and an optional
 * printf-style message. The kind decides which number settles success and how the result text
 * reads. A message, when there is one, takes the place of that text in GetMessage and in log
 * lines, but has no part in success or equality.
 */
#include "engine/core/KTAVResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(KTAVResult, SuccessByCodeKindAndForeignStatus)
{
    struct Case {
        const char* what;
        KTAVResult result;
        bool succeeded;
    };
    // The engine codes that succeed here are positive, so 0 is a failure among them, while a
    // foreign status succeeds at 0. The last row has kind 0 with status 0: it is judged as an
    // engine result whose code is 0, and so fails.
    const Case cases[] = {
        {"Ok", KTAVResult(KTAVResult::Ok), true},
        {"OkButIncomplete", KTAVResult(KTAVResult::OkButIncomplete), true},
        {"ErrCustom", KTAVResult(KTAVResult::ErrCustom), false},
        {"ErrNoData", KTAVResult(KTAVResult::ErrNoData), false},
        {"kind 3, status 0", KTAVResult(KTAVResultKind::MainConcept, 0), true},
        {"kind 3, status 5", KTAVResult(KTAVResultKind::MainConcept, 5), false},
        {"kind 4, status 0", KTAVResult(KTAVResultKind::Foreign, 0), true},
        {"kind 4, status -1", KTAVResult(KTAVResultKind::Foreign, -1), false},
        {"kind 0, status 0", KTAVResult(KTAVResultKind::Engine, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.Succeeded(), c.succeeded) << c.what;
}

TEST(KTAVResult, CodeNames)
{
    struct Case {
        int32_t code;
        const char* name;
    };
    // Code 0 is an error with a name of its own. The last three rows probe the gaps beside the
    // numbered groups (5 after 4, -16 after -15, -99 before -100), where no name exists.
    const Case cases[] = {
        {1, "Ok"},
        {2, "OkNoDataChanged"},
        {3, "OkFileNotFound"},
        {4, "OkButIncomplete"},
        {0, "ErrCustom"},
        {-1, "ErrUnknown"},
        {-2, "ErrNullPointer"},
        {-3, "ErrNotImplemented"},
        {-4, "ErrInvalidCast"},
        {-5, "ErrNotInitialized"},
        {-6, "ErrInsufficientMemory"},
        {-7, "ErrInvalidState"},
        {-8, "ErrInvalidParameter"},
        {-9, "ErrInvalidFormat"},
        {-10, "ErrEncoder"},
        {-11, "ErrVideoScaler"},
        {-12, "ErrNoData"},
        {-13, "ErrNotFound"},
        {-14, "ErrConversionFailed"},
        {-15, "ErrTimeOut"},
        {-100, "ErrCouldNotOpenFile"},
        {-101, "ErrInvalidPath"},
        {-200, "ErrUnknownUnit"},
        {-300, "ErrInvalidOperation"},
        {5, "UNKNOWN"},
        {-16, "UNKNOWN"},
        {-99, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(KTAVResult::GetCodeName(c.code), c.name) << c.code;
        EXPECT_STREQ(KTAVResult(c.code).GetName(), c.name) << c.code;
    }
}

TEST(KTAVResult, ResultTextsAndMessages)
{
    struct Case {
        const char* what;
        KTAVResult result;
        const char* text;
        const char* message;
    };
    // For kind 3 only the low 32 bits of the status are printed, read as signed: (0x7F << 32) | 5
    // shows as 5, and 0xFFFFFFFF as -1. Kind 4 has no result text, so without a message both texts
    // are empty. A null format counts as no message, and GetMessage falls back to the result text.
    const Case cases[] = {
        {"ErrCustom", KTAVResult(0), "KTAVResult 0: ErrCustom", "KTAVResult 0: ErrCustom"},
        {"Ok", KTAVResult(1), "KTAVResult 1: Ok", "KTAVResult 1: Ok"},
        {"unnamed code", KTAVResult(-16), "KTAVResult -16: UNKNOWN", "KTAVResult -16: UNKNOWN"},
        {"kind 3", KTAVResult(KTAVResultKind::MainConcept, 5), "MainConcept Result 5", "MainConcept Result 5"},
        {"kind 3, high bits", KTAVResult(KTAVResultKind::MainConcept, (int64_t{0x7F} << 32) | 5),
         "MainConcept Result 5", "MainConcept Result 5"},
        {"kind 3, negative low half", KTAVResult(KTAVResultKind::MainConcept, 0xFFFFFFFFll), "MainConcept Result -1",
         "MainConcept Result -1"},
        {"kind 4", KTAVResult(KTAVResultKind::Foreign, 17), "", ""},
        {"kind 4 with message", KTAVResult(KTAVResultKind::Foreign, 17, "device %s gone", "X"), "", "device X gone"},
        {"message", KTAVResult(KTAVResult::ErrNotFound, "no <%s> (%d)", "Gain", 3), "KTAVResult -13: ErrNotFound",
         "no <Gain> (3)"},
        {"null format", KTAVResult(KTAVResult::ErrNotFound, nullptr), "KTAVResult -13: ErrNotFound",
         "KTAVResult -13: ErrNotFound"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.GetResultText(), c.text) << c.what;
        EXPECT_EQ(c.result.GetMessage(), c.message) << c.what;
    }
}

TEST(KTAVResult, LongMessagesAreCutTo511Characters)
{
    // 600 characters exceed the limit and lose the last 89; 511 is the longest length that
    // survives whole, so both sides of the boundary are covered.
    const std::string longText(600, 'x');
    const KTAVResult result(KTAVResult::ErrUnknown, "%s", longText.c_str());
    EXPECT_EQ(result.GetMessage(), std::string(511, 'x'));
    const KTAVResult exact(KTAVResult::ErrUnknown, "%s", std::string(511, 'y').c_str());
    EXPECT_EQ(exact.GetMessage(), std::string(511, 'y'));
}

TEST(KTAVResult, CodeQueriesAndSetCode)
{
    const KTAVResult unchanged(KTAVResult::OkNoDataChanged);
    EXPECT_TRUE(unchanged.Succeeded());
    EXPECT_FALSE(unchanged.IsCode(KTAVResult::Ok));
    EXPECT_TRUE(unchanged.IsCode(KTAVResult::OkNoDataChanged));
    EXPECT_TRUE(unchanged.IsNotCode(KTAVResult::Ok));

    // The kind takes no part in IsCode: a foreign result has code 0.
    const KTAVResult foreign(KTAVResultKind::MainConcept, 0);
    EXPECT_TRUE(foreign.IsCode(KTAVResult::ErrCustom));

    KTAVResult failed(KTAVResultKind::MainConcept, 5, "decoder said %d", 5);
    ASSERT_FALSE(failed.Succeeded());
    // SetCode turns the foreign failure into an engine success by resetting the kind to 0, but
    // leaves the foreign status and the message. GetMessage therefore still tells of the old
    // failure although the result text reads Ok.
    failed.SetCode(KTAVResult::Ok);
    EXPECT_TRUE(failed.Succeeded());
    EXPECT_EQ(failed.GetKind(), 0);
    EXPECT_EQ(failed.GetForeignCode(), 5);
    EXPECT_EQ(failed.GetMessage(), "decoder said 5");
    EXPECT_EQ(failed.GetResultText(), "KTAVResult 1: Ok");
}

TEST(KTAVResult, EqualityIgnoresTheMessage)
{
    EXPECT_EQ(KTAVResult(-7, "one"), KTAVResult(-7, "two"));
    EXPECT_FALSE(KTAVResult(-7) == KTAVResult(-8));
    EXPECT_FALSE(KTAVResult(KTAVResultKind::MainConcept, 1) == KTAVResult(KTAVResultKind::Foreign, 1));
    EXPECT_FALSE(KTAVResult(KTAVResultKind::Foreign, 1) == KTAVResult(KTAVResultKind::Foreign, 2));

    KTAVResult copy(KTAVResult::Ok);
    const KTAVResult source(KTAVResultKind::Foreign, 9, "gone");
    copy = source;
    // The message is compared separately because == would also hold if the assignment had dropped
    // it.
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.GetMessage(), "gone");
}

TEST(KTAVResult, LoggingFormatsOnlyWhatItLogs)
{
    const KTAVResult ok(KTAVResult::Ok);
    // Never read: an argument that would crash if the format were applied.
    const char* unreadable = reinterpret_cast<const char*>(uintptr_t{1});
    // A success returns false here before the arguments are touched; Log below reports true for
    // the same success, so it gets a readable argument.
    EXPECT_FALSE(ok.LogIfFailed("%s ReadFromPos()", unreadable));
    EXPECT_TRUE(ok.Log("%s ReadFromPos()", "KTAVFile::"));

    const KTAVResult failed(KTAVResult::ErrCouldNotOpenFile);
    EXPECT_TRUE(failed.LogIfFailed("#### TRIM: Could not open file for writing <%s>", "/tmp/a"));
    // The parentheses hold what GetMessage gives: the result text here, the message itself in the
    // next case.
    EXPECT_EQ(failed.FormatLogLine("KTAVFile::Open()"), "KTAVFile::Open() (KTAVResult -100: ErrCouldNotOpenFile)");
    EXPECT_EQ(KTAVResult(KTAVResult::ErrNoData, "empty").FormatLogLine("Pull"), "Pull (empty)");
}

} // namespace
