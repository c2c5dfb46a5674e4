/*
 * Pins the text form of the mixer's eight input records in both directions: what ToJSON writes,
 * what FromJSON accepts or refuses, and which errors Parse lets out. The write test and the
 * round-trip test share one sample table, so the expected text and the values read back describe
 * the same data. The text is not a full image of the table: unused inputs are skipped, missing
 * values come back as zeros, and numbers lose precision. The tests share no state and can run in
 * any order.
 */
#include "engine/processing/KTAVAudioMixerConfiguration.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Inputs 0 and 2 in use, input 0 routed to outputs 0 and 3 as base track.
KTAVAudioMixerConfiguration TwoUsedInputs()
{
    // Fields not set here keep their start values. That is why the second element of the expected
    // text shows gains of 1.0, levels of -144.0 and a fall rate of 48.0.
    KTAVAudioMixerConfiguration configuration;
    configuration[0].inputGain = {1.0, 0.5};
    configuration[0].vuLevel = {-144.0, -6.5};
    configuration[0].inputSourceID = "src-A";
    configuration[0].outputSinkID[0] = "sink-X";
    configuration[0].outputSinkID[3] = "sink-Y";
    configuration[0].isBaseTrack = true;
    // Record 1 stays without a source ID, so the writer has a gap to skip. The two escaped bytes
    // are one non-ASCII letter in UTF-8.
    configuration[2].inputSourceID = "src-\xc3\x9c";
    return configuration;
}

// The raw string is closed and reopened around the two bytes because escapes such as \xc3 are not
// interpreted inside a raw string. The second element has no outputSinkID keys at all: an empty
// sink ID is left out instead of written as an empty string.
const char* const kTwoUsedInputsText = R"({
    "inputChannels": [
        {
            "inputGain0": 1.0,
            "inputGain1": 0.5,
            "inputSourceID": "src-A",
            "isBaseTrack": true,
            "outputSinkID0": "sink-X",
            "outputSinkID3": "sink-Y",
            "vuDecreaseValue": 48.0,
            "vuLevel0": -144.0,
            "vuLevel1": -6.5
        },
        {
            "inputGain0": 1.0,
            "inputGain1": 1.0,
            "inputSourceID": "src-)"
                                      "\xc3\x9c"
                                      R"(",
            "isBaseTrack": false,
            "vuDecreaseValue": 48.0,
            "vuLevel0": -144.0,
            "vuLevel1": -144.0
        }
    ]
})";

TEST(KTAVAudioMixerConfigurationTest, WritesOnlyUsedInputsInKeyOrderWithFourSpaces)
{
    const std::string text = TwoUsedInputs().ToJSON();
    // The whole text is compared, so a change of key order, indentation or number format fails
    // here even when the JSON still means the same.
    EXPECT_EQ(text, kTwoUsedInputsText);

    // Another reader sees the same table.
    const nlohmann::json parsed = nlohmann::json::parse(text);
    // This has to be an ASSERT, and at() has to come first: on a const json value, operator[] with
    // a missing key or index is undefined, while at() throws.
    ASSERT_EQ(parsed.at("inputChannels").size(), 2u);
    const auto& first = parsed["inputChannels"][0];
    EXPECT_EQ(first.at("inputGain1").get<double>(), 0.5);
    EXPECT_EQ(first.at("outputSinkID3").get<std::string>(), "sink-Y");
    EXPECT_FALSE(first.contains("outputSinkID1"));
    EXPECT_EQ(parsed["inputChannels"][1].at("inputSourceID").get<std::string>(), "src-\xc3\x9c");
}

// A round trip moves records. Input 2 was written as the second array element, so it comes back as
// record 1, because the text carries no input number.
TEST(KTAVAudioMixerConfigurationTest, ReadingTheTextBackFillsRecordsByArrayPosition)
{
    KTAVAudioMixerConfiguration read;
    ASSERT_EQ(read.FromJSON(TwoUsedInputs().ToJSON()).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read[0].inputSourceID, "src-A");
    EXPECT_EQ(read[0].inputGain[1], 0.5);
    EXPECT_EQ(read[0].vuLevel[1], -6.5);
    EXPECT_EQ(read[0].outputSinkID[3], "sink-Y");
    EXPECT_TRUE(read[0].isBaseTrack);
    EXPECT_EQ(read[1].inputSourceID, "src-\xc3\x9c");
    // Records the text does not provide get the reader's defaults.
    for (int i = 2; i < 8; ++i) {
        // A new configuration holds 1.0, -144.0 and 48.0 in these fields, so the zeros prove that
        // reading overwrites records the text has no element for.
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].inputGain[0], 0.0);
        EXPECT_EQ(read[i].vuLevel[0], 0.0);
        EXPECT_EQ(read[i].vuDecreaseValue, 0.0);
        EXPECT_TRUE(read[i].inputSourceID.empty());
        EXPECT_FALSE(read[i].isBaseTrack);
    }
}

TEST(KTAVAudioMixerConfigurationTest, NoSourceIDsWriteNullAndStartValuesAreDefined)
{
    const KTAVAudioMixerConfiguration configuration;
    // With no used input the writer gives a null root, not an object with an empty array. FromJSON
    // refuses that text with ErrInvalidParameter, so an unused table cannot be read back.
    EXPECT_EQ(configuration.ToJSON(), "null");
    EXPECT_EQ(configuration[0].inputGain[0], 1.0);
    EXPECT_EQ(configuration[7].vuLevel[1], -144.0);
    EXPECT_EQ(configuration[3].vuDecreaseValue, 48.0);
}

TEST(KTAVAudioMixerConfigurationTest, InvalidUTF8IsReplacedInsteadOfThrowing)
{
    KTAVAudioMixerConfiguration configuration;
    // The byte 0xFF never occurs in valid UTF-8, and nlohmann's dump throws on such a byte by
    // default. The writer must put U+FFFD in its place, which is the three bytes searched for
    // below.
    configuration[0].inputSourceID = "bad\xff";
    std::string text;
    ASSERT_NO_THROW(text = configuration.ToJSON());
    EXPECT_NE(text.find("bad\xef\xbf\xbd"), std::string::npos);
}

TEST(KTAVAudioMixerConfigurationTest, NumbersPassThroughSinglePrecision)
{
    KTAVAudioMixerConfiguration configuration;
    ASSERT_TRUE(configuration
                    .FromJSON(R"({"inputChannels": [{"inputSourceID": "s", "inputGain0": 0.1, "vuLevel1": -6.02}]})")
                    .Succeeded());
    // 0.1 has no exact binary form, so the detour through float stays visible: it comes back as
    // 0.10000000149011612 and is written out that way. A value such as 0.5 would survive unchanged
    // and prove nothing.
    EXPECT_EQ(configuration[0].inputGain[0], static_cast<double>(0.1f));
    EXPECT_EQ(configuration[0].vuLevel[1], static_cast<double>(-6.02f));
    EXPECT_NE(configuration.ToJSON().find("\"inputGain0\": 0.10000000149011612,"), std::string::npos);
}

TEST(KTAVAudioMixerConfigurationTest, ReadingCases)
{
    // Rows with Ok expect an empty source0 when the text names no ID, because a successful read
    // replaces "before". Rows with an error expect gain 1.0 and "before", the state from ahead of
    // the call. A value of the wrong type inside an element counts as missing and does not fail
    // the read.
    struct Case {
        const char* name;
        const char* text;
        int32_t code;
        double gain0;         // record 0
        bool isBaseTrack;     // record 0
        const char* source0;  // record 0
        const char* source1;  // record 1
    };
    // Failures leave the configuration as it was: record 0 "before".
    const Case cases[] = {
        {"integer gain", R"({"inputChannels": [{"inputGain0": 2}]})", KTAVResult::Ok, 2.0, false, "", ""},
        {"number as bool", R"({"inputChannels": [{"isBaseTrack": 1}]})", KTAVResult::Ok, 0.0, false, "", ""},
        {"true bool", R"({"inputChannels": [{"isBaseTrack": true}]})", KTAVResult::Ok, 0.0, true, "", ""},
        {"number as ID", R"({"inputChannels": [{"inputSourceID": 5}]})", KTAVResult::Ok, 0.0, false, "", ""},
        {"string as gain", R"({"inputChannels": [{"inputGain0": "2"}]})", KTAVResult::Ok, 0.0, false, "", ""},
        {"element not an object", R"({"inputChannels": [5, {"inputSourceID": "b"}]})", KTAVResult::Ok, 0.0, false,
         "", "b"},
        {"null channels", R"({"inputChannels": null})", KTAVResult::Ok, 0.0, false, "", ""},
        {"elements after the eighth ignored",
         R"({"inputChannels": [{"inputSourceID": "a"}, {}, {}, {}, {}, {}, {}, {}, {"inputSourceID": "i"}]})",
         KTAVResult::Ok, 0.0, false, "a", ""},
        {"null root", "null", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"no inputChannels", R"({"other": []})", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"array root", "[]", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"number root", "3", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"channels a number", R"({"inputChannels": 5})", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"channels an object", R"({"inputChannels": {}})", KTAVResult::ErrInvalidParameter, 1.0, false, "before",
         ""},
        {"not JSON", "{\"inputChannels\": [", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
        {"empty text", "", KTAVResult::ErrInvalidParameter, 1.0, false, "before", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KTAVAudioMixerConfiguration configuration;
        configuration[0].inputSourceID = "before";
        // Starts as an error no row expects, so a result that was never assigned cannot match.
        KTAVResult result = KTAVResult::ErrUnknown;
        ASSERT_NO_THROW(result = configuration.FromJSON(c.text));
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(configuration[0].inputGain[0], c.gain0);
        EXPECT_EQ(configuration[0].isBaseTrack, c.isBaseTrack);
        EXPECT_EQ(configuration[0].inputSourceID, c.source0);
        EXPECT_EQ(configuration[1].inputSourceID, c.source1);
    }
}

// The library's own error for each kind of text: a parse error, and type
// error 305 for a root or an "inputChannels" of the wrong kind.
int ParseErrorID(const std::string& text)
{
    // The base class of the library's exceptions catches parse and type errors alike. Anything
    // else leaves this function and fails the test.
    try {
        (void)KTAVAudioMixerConfiguration::Parse(text);
    } catch (const nlohmann::json::exception& error) {
        return error.id;
    }
    return 0;
}

// Parse throws where FromJSON turns the same texts into ErrInvalidParameter, so direct callers of
// Parse have to catch.
TEST(KTAVAudioMixerConfigurationTest, ParseLetsTheLibrarysErrorsThrough)
{
    EXPECT_EQ(ParseErrorID("{"), 101);
    EXPECT_EQ(ParseErrorID("null"), 305);
    EXPECT_EQ(ParseErrorID("[1, 2]"), 305);
    EXPECT_EQ(ParseErrorID(R"({"inputChannels": 5})"), 305);
    // Null channels count as an empty list, so nothing is thrown and the helper returns 0.
    EXPECT_EQ(ParseErrorID(R"({"inputChannels": null})"), 0);
}

} // namespace
