// Our writer against an independent JSON library: whatever we write must parse
// there to equal values, and what it writes must read here to equal values.

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "portable-core/JSON/TJSON.h"

namespace {

using nlohmann::json;

::testing::AssertionResult SameValue(const TJSON& ours, const json& theirs, const std::string& where)
{
    auto fail = [&](const char* why) {
        return ::testing::AssertionFailure() << where << ": " << why << ", ours "
                                             << ours.ToString(nullptr) << ", theirs " << theirs.dump();
    };
    // JSON has no form for NaN or infinity, so a non-finite double counts as equal to null there.
    // This test must come before the one for doubles, which would look for a number.
    if (ours.IsNull() || (ours.IsDouble() && !std::isfinite(ours.GetDouble())))
        return theirs.is_null() ? ::testing::AssertionSuccess() : fail("null");
    if (ours.IsBool())
        return theirs.is_boolean() && theirs.get<bool>() == ours.GetBool() ? ::testing::AssertionSuccess() : fail("bool");
    if (ours.IsInt()) {
        // An integer must arrive as an integer, not merely as an equal double: above 2^53 a double
        // could hide a difference of one.
        if (theirs.is_number_integer() && theirs.get<int64_t>() == ours.GetInt())
            return ::testing::AssertionSuccess();
        return fail("int");
    }
    if (ours.IsDouble()) {
        // Accepts integers too, because a whole double such as 100.0 is written as 100 and the
        // peer reads that as an integer.
        if (theirs.is_number() && theirs.get<double>() == ours.GetDouble())
            return ::testing::AssertionSuccess();
        return fail("double");
    }
    if (ours.IsString())
        return theirs.is_string() && theirs.get<std::string>() == ours.GetString() ? ::testing::AssertionSuccess() : fail("string");
    if (ours.IsArray()) {
        // Equal sizes are settled first, which keeps the index in the loop below inside their
        // array.
        if (!theirs.is_array() || theirs.size() != static_cast<size_t>(ours.GetCount()))
            return fail("array");
        for (int i = 0; i < ours.GetCount(); ++i) {
            // The path grows with each step, as in root.k1[2], so a mismatch deep in a tree says
            // where it lies.
            auto r = SameValue(ours.GetElement(i), theirs[static_cast<size_t>(i)], where + "[" + std::to_string(i) + "]");
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (ours.IsObject()) {
        if (!theirs.is_object() || theirs.size() != static_cast<size_t>(ours.GetCount()))
            return fail("object");
        for (const std::string& name : ours.GetMemberNames()) {
            // Equal sizes together with each of our names found there mean that the two name sets
            // match. The check must precede theirs[name], since looking up a missing key in a
            // const json is undefined.
            if (!theirs.contains(name))
                return fail("member");
            auto r = SameValue(ours.GetMember(name), theirs[name], where + "." + name);
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Reached by an undefined value, which has no counterpart in JSON.
    return fail("kind");
}

// Builds documents from one seeded generator, so a failing round comes back on the next run. All
// draws share that generator: adding, dropping or reordering one changes the documents after it.
class RandomDocuments {
public:
    explicit RandomDocuments(unsigned seed) : mRandom(seed) {}

    std::string Text()
    {
        // Whole UTF-8 sequences only, and no zero byte. The peer rejects malformed UTF-8, and a
        // string that lost bytes on the way could not compare equal.
        static const char* const kPieces[] = {"a", "Z", "0", " ", "/", "\\", "\"", "\t", "\n",
                                              "\x01", "\x0C", "\x1F", "\x7F", "\xC3\xA9", "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80", "\xE6\x97\xA5", "{", "]", ":", ","};
        std::string text;
        const int n = Pick(8);
        for (int i = 0; i < n; ++i)
            text += kPieces[Pick(sizeof(kPieces) / sizeof(kPieces[0]))];
        return text;
    }

    TJSON Ours(int depth)
    {
        // Kinds 6 and 7 are the containers. Past depth 3 the draw stops at 5, so containers sit at
        // depths 0 to 3 and the recursion ends at depth 4 at the latest.
        const int kind = depth > 3 ? Pick(6) : Pick(8);
        switch (kind) {
        case 0: return TJSON::Null();
        case 1: return TJSON::FromBool(Pick(2) == 1);
        case 2: {
            const int64_t picks[] = {0, -1, 1, INT64_MIN, INT64_MAX, 1234567890123, -42};
            return TJSON::FromInt(picks[Pick(7)]);
        }
        case 3: {
            const double picks[] = {0.1, -2.5, 1e-300, 1.7976931348623157e308, 100.0,
                                    std::nan(""), std::numeric_limits<double>::infinity(), -0.0,
                                    3.141592653589793, 5e-324};
            return TJSON::FromDouble(picks[Pick(10)]);
        }
        case 4:
        case 5: return TJSON::FromString(Text());
        case 6: {
            TJSON array = TJSON::EmptyArray();
            const int n = Pick(5);
            for (int i = 0; i < n; ++i)
                array.AppendValue(Ours(depth + 1));
            return array;
        }
        default: {
            TJSON object;
            const int n = Pick(5);
            // Text() may return the same name twice, or an empty one, so the object can end with
            // fewer than n members. C++ leaves the order of the two argument draws open, so one
            // seed may give other trees under another compiler.
            for (int i = 0; i < n; ++i)
                object.SetMember(Text(), Ours(depth + 1));
            return object;
        }
        }
    }

    // The same kinds of tree, built in the peer library itself.
    json Theirs(int depth)
    {
        const int kind = depth > 3 ? Pick(6) : Pick(8);
        switch (kind) {
        case 0: return nullptr;
        case 1: return Pick(2) == 1;
        case 2: {
            const int64_t picks[] = {0, -1, 1, INT64_MIN, INT64_MAX, 1234567890123, -42};
            return picks[Pick(7)];
        }
        case 3: {
            // NaN and infinity are absent here, unlike in Ours: dump() writes them as null while
            // the tree still holds a number, so SameValue would report a mismatch.
            const double picks[] = {0.1, -2.5, 1e-300, 1.7976931348623157e308, 100.0,
                                    -0.0, 3.141592653589793, 5e-324, 1e21, 123456.789e-10};
            return picks[Pick(10)];
        }
        case 4:
        case 5: return Text();
        case 6: {
            json array = json::array();
            const int n = Pick(5);
            for (int i = 0; i < n; ++i)
                array.push_back(Theirs(depth + 1));
            return array;
        }
        default: {
            // A default json is null and would stay null when n is 0; starting from object() keeps
            // the empty object an object. The array case does the same.
            json object = json::object();
            const int n = Pick(5);
            for (int i = 0; i < n; ++i)
                object[Text()] = Theirs(depth + 1);
            return object;
        }
        }
    }

private:
    // Gives 0 to n - 1; n must not be 0, as the remainder would be undefined.
    int Pick(size_t n) { return static_cast<int>(mRandom() % n); }
    std::mt19937 mRandom;
};

TEST(JSONPeerTest, EverythingWeWriteParsesThereToEqualValues)
{
    RandomDocuments documents(20240501);
    for (int round = 0; round < 400; ++round) {
        TJSON root = round % 2 == 0 ? TJSON() : TJSON::EmptyArray();
        for (int i = 0; i < 6; ++i) {
            if (root.IsObject())
                root.SetMember("k" + std::to_string(i), documents.Ours(0));
            else
                root.AppendValue(documents.Ours(0));
        }
        int level = 0;
        // Both texts are made before the loop body runs, one compact and one laid out, and each
        // must parse to the same values.
        for (const std::string& text : {root.ToString(nullptr), root.ToString(&level)}) {
            json theirs;
            try {
                theirs = json::parse(text);
            } catch (const std::exception& e) {
                FAIL() << e.what() << " in " << text;
            }
            ASSERT_TRUE(SameValue(root, theirs, "root"));
        }
    }
}

TEST(JSONPeerTest, WhatTheyWriteReadsHereToEqualValues)
{
    RandomDocuments documents(7);
    for (int round = 0; round < 200; ++round) {
        TJSON source;
        for (int i = 0; i < 6; ++i)
            source.SetMember("k" + std::to_string(i), documents.Ours(0));
        // Their tree comes from parsing our text, so non-finite doubles are already null in it and
        // SameValue can compare the two directly.
        const json theirs = json::parse(source.ToString(nullptr));
        for (bool ascii : {false, true}) {
            const std::string text = theirs.dump(round % 3 == 0 ? 2 : -1, ' ', ascii);
            bool whole = false;
            const TJSON ours = TJSON::Parse(text.data(), text.size(), &whole);
            EXPECT_TRUE(whole) << text;
            ASSERT_TRUE(SameValue(ours, theirs, ascii ? "ascii" : "utf8"));
        }
    }
}

TEST(JSONPeerTest, TheirDumpsOfRandomTreesReadHereWhole)
{
    // Their writer escapes U+000C as \f and numbers in its own forms.
    RandomDocuments documents(16);
    for (int round = 0; round < 300; ++round) {
        json theirs = json::object();
        // These trees never pass through our writer, so the reader meets number and escape forms
        // that our own output would not show it.
        for (int i = 0; i < 6; ++i)
            theirs["k" + std::to_string(i)] = documents.Theirs(0);
        for (bool ascii : {false, true}) {
            const std::string text = theirs.dump(round % 3 == 0 ? 2 : -1, ' ', ascii);
            bool whole = false;
            const TJSON ours = TJSON::Parse(text.data(), text.size(), &whole);
            EXPECT_TRUE(whole) << text;
            ASSERT_TRUE(SameValue(ours, theirs, ascii ? "ascii" : "utf8")) << text;
        }
    }
}

} // namespace
