// The writer and the number reader held to plain reference forms of their
// rules: a recursive writer that sorts each object's members and builds its
// layout as strings, a byte-at-a-time escaper, and strtod. Random trees and
// strings (every byte value, UTF-8 sequences across word boundaries, key
// orders, undefined members, nesting deeper than the layout's stack area)
// must give the same text byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "portable-core/JSON/CQJSON.h"
#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"
#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/JSON/CQJSONWriter.h"

namespace {

// Releases its node at the end of the scope, also when a failed ASSERT returns early. Copying is
// deleted because two owners would release the same reference twice.
struct Node {
    explicit Node(CQJSON* n) : node(n) {}
    ~Node() { node->Release(); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    CQJSON* node;
};

// The length of a UTF-8 sequence by its shape: lead byte, continuation bytes,
// no continuation byte right after; 0 for none.
size_t SequenceByShape(const unsigned char* s, const unsigned char* end)
{
    // Looks at the lead byte's high bits alone: 0xE6 & 0xF0 is 0xE0, so three bytes. Code point
    // values are not checked, so the overlong C0 AF and the surrogate ED A0 80 count as sequences
    // here.
    const size_t n = (*s & 0xE0) == 0xC0 ? 2 : (*s & 0xF0) == 0xE0 ? 3 : (*s & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || static_cast<size_t>(end - s) < n)
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    // A surplus continuation byte spoils the sequence before it. For C3 A9 80 the answer is 0, so
    // the escaper drops C3, then meets A9 and 80 as lone bytes and drops those too.
    return s + n < end && (s[n] & 0xC0) == 0x80 ? 0 : n;
}

// The escaping rules one byte at a time.
std::string ReferenceEscape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes matter: where char is signed, 0xC3 would be negative and the test for c >=
    // 0x80 would never hold.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    // A zero byte ends the text even if the string goes on, so "a\0tail" escapes to just "a".
    while (s < end && *s != 0) {
        const unsigned char c = *s;
        if (c >= 0x80) {
            const size_t n = SequenceByShape(s, end);
            if (n > 0) {
                out.append(reinterpret_cast<const char*>(s), n);
                s += n;
            } else {
                ++s;  // dropped
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 13: out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++s;
    }
    return out;
}

// The layout step with a string, as the rules state it.
void ReferenceLayout(int* indent, int change, std::string& out, bool& layout)
{
    // A null indent means compact output: no breaks, no tabs, and the layout flag stays untouched.
    if (indent == nullptr)
        return;
    *indent += change;
    std::string text;
    // The flag says that the last thing written was layout, so a second step must not add another
    // line break. In an empty array the +1 step writes a break and one tab, and the -1 step only
    // lowers the level, giving "[\n\t]".
    if (layout) {
        if (change <= 0)
            return;
        text.assign(static_cast<size_t>(change), '\t');
    } else {
        // No break at the very start of the text, though tabs are still written there: from level
        // 2 an array begins with two tabs and its bracket.
        if (!out.empty())
            text += '\n';
        if (*indent > 0)
            text.append(static_cast<size_t>(*indent), '\t');
    }
    out += text;
    layout = true;
}

// Clearing the flag is what lets the next layout step begin a new line, so visible text must go
// through here and not straight into out.
void Direct(std::string& out, bool& layout, const std::string& text)
{
    out += text;
    layout = false;
}

void ReferenceWrite(const CQJSON* node, int* indent, std::string& out, bool& layout)
{
    // An undefined node writes nothing at all. The container loops below skip such children
    // themselves, before the comma is decided.
    if (!node->IsValid())
        return;
    if (node->IsArray()) {
        const auto* array = static_cast<const CQJSONArray*>(node);
        ReferenceLayout(indent, 0, out, layout);
        Direct(out, layout, "[");
        ReferenceLayout(indent, +1, out, layout);
        bool first = true;
        for (int i = 0; i < array->GetCount(); ++i) {
            const CQJSON* element = array->PeekElement(i);
            if (!element->IsValid())
                continue;
            // The comma depends on what has been written, not on the index: for an undefined
            // element followed by 1 the result is [1], where a test on i > 0 would give [,1].
            if (!first) {
                Direct(out, layout, ",");
                ReferenceLayout(indent, 0, out, layout);
            }
            first = false;
            ReferenceWrite(element, indent, out, layout);
        }
        // Undoes the +1 above, so the caller's level is back at its start value after every
        // container.
        ReferenceLayout(indent, -1, out, layout);
        Direct(out, layout, "]");
        return;
    }
    if (node->IsObject()) {
        const auto* object = static_cast<const CQJSONObject*>(node);
        std::vector<std::string> names = object->GetMemberNames();
        std::vector<std::string> order = object->GetKeyOrder();
        auto listed = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) != order.end(); };
        // Names in the key order come before the others, but within each group plain byte order
        // decides, not the position in the list. With members a and m9 and the order {m9, absent},
        // m9 is written first and absent has no effect.
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            if (listed(a) != listed(b))
                return listed(a);
            return a < b;
        });
        ReferenceLayout(indent, 0, out, layout);
        Direct(out, layout, "{");
        ReferenceLayout(indent, +1, out, layout);
        bool first = true;
        for (const std::string& name : names) {
            const CQJSON* value = object->PeekMember(name);
            if (!value->IsValid())
                continue;
            if (!first) {
                Direct(out, layout, ",");
                ReferenceLayout(indent, 0, out, layout);
            }
            first = false;
            // Name and colon go out as one direct piece. A container value then begins with its
            // own layout step and lands on a new line, while a scalar follows the colon directly.
            Direct(out, layout, "\"" + ReferenceEscape(name) + "\":");
            ReferenceWrite(value, indent, out, layout);
        }
        ReferenceLayout(indent, -1, out, layout);
        Direct(out, layout, "}");
        return;
    }
    // Scalars write themselves, as they did before.
    std::string text;
    // Scalar text comes from the writer under test, so comparing trees checks only structure,
    // order, names and layout. The tests for escaping and doubles below hold the scalars to
    // outside rules.
    Serialize(node, text, indent);
    Direct(out, layout, text);
}

// Takes indent as Serialize does, null for compact text, and moves it while writing, so a
// comparison needs a separate level variable for each of the two writers.
std::string Reference(const CQJSON* node, int* indent)
{
    std::string out;
    bool layout = false;
    ReferenceWrite(node, indent, out, layout);
    return out;
}

// Strings rich in what the escaper treats specially, at every offset.
std::string RandomText(std::mt19937& random)
{
    // Pieces also act on their neighbours: a lone C3 followed by 80 forms a valid sequence, and C3
    // A9 followed by 80 stops being one. The piece with the zero byte needs its explicit length,
    // since a literal would end at that byte.
    static const std::vector<std::string> pieces = {
        "a", "plain words ", "\"", "\\", "/", "\t", "\n", "\r", "\b", "\x0C", "\x01", "\x1F", "\x7F",
        "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xFF", "\xED\xA0\x80", "\xC0\xAF",
        std::string("\0tail", 5), "0123456789abcdef"};
    std::string text;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i)
        text += pieces[random() % pieces.size()];
    return text;
}

CQJSON* RandomTree(std::mt19937& random, int depth)
{
    // At depth 0 the draw stops at 5, leaving scalars and undefined, which ends the recursion.
    // Above that, 6 is an array while 7 and 8 are both objects.
    const int pick = static_cast<int>(random() % (depth > 0 ? 9 : 6));
    switch (pick) {
    case 0: return CQJSONCreateNull();
    case 1: return CQJSONCreateBool(random() % 2 == 0);
    // Shifted so that both signs occur, from -2000000000 up to 2294967295, which is beyond a
    // signed 32-bit integer.
    case 2: return CQJSONCreateInt(static_cast<int64_t>(random()) - 2000000000);
    case 3: return CQJSONCreateDouble(static_cast<double>(random()) / 7.0);
    case 4: return CQJSONCreateString(RandomText(random));
    case 5: return CQJSONCreateUndefined();
    case 6: {
        CQJSON* array = CQJSONCreateArray();
        const int n = static_cast<int>(random() % 5);
        for (int i = 0; i < n; ++i)
            array->Append(RandomTree(random, depth - 1), true);
        return array;
    }
    default: {
        CQJSON* object = CQJSONCreateObject();
        std::vector<std::string> names;
        const int n = static_cast<int>(random() % 6);
        for (int i = 0; i < n; ++i) {
            // Names 0 and 3 are random text that needs escaping; the rest come from only 20
            // choices, so repeats occur and set the same member again.
            names.push_back(i % 3 == 0 ? RandomText(random) : "m" + std::to_string(random() % 20));
            object->SetMember(names.back(), RandomTree(random, depth - 1), true);
        }
        // The empty test comes first because the remainder by names.size() below needs at least
        // one name. The order pairs a name that was set with one the object is not expected to
        // have.
        if (!names.empty() && random() % 3 == 0)
            object->SetKeyOrder({names[random() % names.size()], "absent"});
        return object;
    }
    }
}

TEST(JSONReferenceTest, RandomTreesWriteAsTheReferenceDoes)
{
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        Node tree(RandomTree(random, 5));
        std::string compact;
        Serialize(tree.node, compact, nullptr);
        ASSERT_EQ(compact, Reference(tree.node, nullptr)) << "round " << round;
        // Starting at 2 checks a tree written inside an outer layout, where even the first line is
        // indented.
        for (int start : {0, 2}) {
            int level = start;
            int referenceLevel = start;
            std::string laidOut;
            Serialize(tree.node, laidOut, &level);
            ASSERT_EQ(laidOut, Reference(tree.node, &referenceLevel)) << "round " << round << " from level " << start;
            EXPECT_EQ(level, start);
        }
    }
}

TEST(JSONReferenceTest, DeepLayoutBeyondTheStackArea)
{
    // 200 levels: the line breaks and tabs no longer fit the writer's area.
    CQJSON* root = CQJSONCreateArray();
    // Walks down while root keeps the outermost node. Each container adopts the next one, so
    // releasing root through the Node below frees the whole chain.
    CQJSON* inner = root;
    for (int i = 0; i < 200; ++i) {
        CQJSON* next = i % 2 == 0 ? CQJSONCreateObject() : CQJSONCreateArray();
        if (inner->IsArray())
            inner->Append(next, true);
        else
            inner->SetMember("k", next, true);
        inner = next;
    }
    // The last turn, i = 199, made an array, so Append fits here. An odd number of turns would end
    // on an object, which takes SetMember instead.
    inner->Append(CQJSONCreateInt(1), true);
    Node tree(root);
    int level = 0;
    int referenceLevel = 0;
    std::string laidOut;
    Serialize(tree.node, laidOut, &level);
    EXPECT_EQ(laidOut, Reference(tree.node, &referenceLevel));
}

TEST(JSONReferenceTest, EscapingMatchesTheByteRules)
{
    std::mt19937 random(11);
    // Each tenth round inserts one byte, 500 in all, and round / 10 % 256 passes through all 256
    // values. Fewer than 2551 rounds would leave some out.
    for (int round = 0; round < 5000; ++round) {
        std::string text = RandomText(random);
        // Every byte value somewhere, now and then.
        if (round % 10 == 0)
            text.insert(random() % (text.size() + 1), 1, static_cast<char>(round / 10 % 256));
        // A new buffer each round, since the whole content is compared and text left from an
        // earlier round would count as a difference.
        CQJSONParseBuffer buffer;
        CQJSONAppendEscaped(text, buffer);
        ASSERT_EQ(std::string(buffer.GetText(), static_cast<size_t>(buffer.GetLength())), ReferenceEscape(text))
            << "round " << round;
    }
}

// The writer's own digit step (1e-11 to 1e17) and std::to_chars beyond it
// must both give "%.17g"'s text: decade edges where rounding carries into a
// new exponent, exact ties at the 18th digit (1 + 2^-17 holds 18 digits
// ending in 5, rounded to even), the switch to an exponent below 1e-4,
// integers beyond 2^53, subnormals, the extremes, and random values.
TEST(JSONReferenceTest, DoublesWriteAsPrintfSeventeenG)
{
    const double kMax = std::numeric_limits<double>::max();
    std::vector<double> values = {0.0, -0.0, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 1.0, -1.0, 1.5, 100.0, 1e21, 1e22,
                                  1e23, 1e-7, 1e-5, 1e-4, 1e-11, 1e-12, 1.5e-11, 1e16, 1e17, 9.9999999999999984e16,
                                  123456789.125, 0.99999999999999989, 9.9999999999999995e-5, 9007199254740992.0,
                                  9007199254740994.0, 9223372036854775808.0, 18446744073709551616.0,
                                  123456789012345678.0, -1.2345678901234567e-8, 1.0 + std::ldexp(1.0, -17),
                                  1.0 + 3 * std::ldexp(1.0, -17), kMax, -kMax, std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(), 2.2e-310, -4.9e-324};
    for (double edge : {1e-11, 1e-5, 1e-4, 1e-3, 0.1, 1.0, 10.0, 1e15, 1e16, 1e17}) {
        // The nearest doubles on either side of each edge, where a wrong guess of the decade or a
        // rounding carry would first show.
        values.push_back(std::nextafter(edge, 0.0));
        values.push_back(std::nextafter(edge, 1e300));
    }
    // Every binary exponent with its smallest, largest and middle mantissa,
    // both signs: the decade estimate and the rounding step at each boundary.
    for (uint64_t biased = 1; biased < 0x7FF; ++biased) {
        for (const uint64_t mantissa : {uint64_t(0), uint64_t(1), uint64_t(1) << 51, (uint64_t(1) << 52) - 1}) {
            for (const uint64_t sign : {uint64_t(0), uint64_t(1) << 63}) {
                // Sign in bit 63, exponent in bits 52 to 62, mantissa below. For example, biased
                // 1023 with mantissa 0 is 1.0, and with 1 << 51 it is 1.5.
                const uint64_t bits = sign | (biased << 52) | mantissa;
                double value;
                memcpy(&value, &bits, sizeof value);
                values.push_back(value);
            }
        }
    }
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        // Any bit pattern; a value of the digit step's range; a short
        // binary fraction, whose decimal text often ends in an exact tie.
        const uint64_t bits = random();
        double any;
        memcpy(&any, &bits, sizeof any);
        // Random bits may form infinity or NaN, for which printf gives words that are not JSON
        // numbers.
        if (std::isfinite(any))
            values.push_back(any);
        // Shifting by 12 leaves 52 random bits, and scaling by 2^-52 puts them in [0, 1), so the
        // mantissa lies in [1, 2) and no bit is lost to rounding.
        const double mantissa = 1.0 + static_cast<double>(random() >> 12) * std::ldexp(1.0, -52);
        // Exponents run from -40 to 59, about 9e-13 to 1.2e18, so values fall inside the digit
        // step's range and a little past both of its ends.
        values.push_back(std::ldexp(mantissa, static_cast<int>(random() % 100) - 40) * (i % 2 ? -1 : 1));
        values.push_back(std::ldexp(static_cast<double>(random() % 100000000), -static_cast<int>(random() % 40)));
    }
    for (const double value : values) {
        // The longest result has 24 characters, as in -2.2250738585072014e-308, so 64 leaves ample
        // room.
        char expected[64];
        snprintf(expected, sizeof expected, "%.17g", value);
        Node node(CQJSONCreateDouble(value));
        std::string text;
        Serialize(node.node, text, nullptr);
        ASSERT_EQ(text, expected) << "bits " << std::hexfloat << value;
        // Read back, the text gives what strtod makes of it, bit for bit
        // (integral texts come back as integers, "-0" among them).
        const std::string array = "[" + text + "]";
        Node read(ParseArrayText(array.c_str(), array.size(), nullptr));
        ASSERT_EQ(read.node->GetCount(), 1) << text;
        Node element(read.node->GetElement(0));
        const double reference = strtod(expected, nullptr);
        // Compared by value and not by bits: "-0" comes back as integer 0, whose double equals
        // -0.0 but has another sign bit.
        if (element.node->IsInt()) {
            EXPECT_EQ(static_cast<double>(element.node->GetInt()), reference) << text;
        } else {
            const double got = element.node->GetDouble();
            // Comparing bits is stricter than ==, which would let a lost sign on zero pass.
            uint64_t gotBits, referenceBits;
            memcpy(&gotBits, &got, sizeof gotBits);
            memcpy(&referenceBits, &reference, sizeof referenceBits);
            EXPECT_EQ(gotBits, referenceBits) << text;
        }
    }
}

TEST(JSONReferenceTest, NumbersReadAsStrtodReadsThem)
{
    // Several spans are not valid JSON, such as "1e", "1.e5", "+" and "01.5". The reader must
    // still keep each as one element with the value strtod gives: 1 for "1e", 0 for a bare sign,
    // infinity for "1e999".
    std::vector<std::string> spans = {"0.5", "-0.0", "+1.25", "1e3", "1E-3", "1e", "1.e5", "-", "+", "1e999",
                                      "-1e999", "1e-400", "4.9e-324", "2.2250738585072014e-308",
                                      "1.7976931348623157e308", "0.1", "123456789012345678901234567890",
                                      "9007199254740993", "1.00000000000000011102230246251565404236316680908203125",
                                      "01.5", "-01.5e+2"};
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        std::string span = random() % 2 ? "-" : "";
        span += std::to_string(random() % 100000);
        span += "." + std::to_string(random());
        if (random() % 2)
            span += (random() % 2 ? "e" : "e-") + std::to_string(random() % 330);
        spans.push_back(span);
    }
    for (const std::string& span : spans) {
        const std::string text = "[" + span + "]";
        Node array(ParseArrayText(text.c_str(), text.size(), nullptr));
        ASSERT_EQ(array.node->GetCount(), 1) << span;
        Node value(array.node->GetElement(0));
        const double expected = strtod(span.c_str(), nullptr);
        if (value.node->IsInt()) {
            EXPECT_EQ(static_cast<double>(value.node->GetInt()), expected) << span;
        } else {
            ASSERT_TRUE(value.node->IsDouble()) << span;
            const double got = value.node->GetDouble();
            EXPECT_TRUE(got == expected || (got != got && expected != expected)) << span;
            EXPECT_EQ(std::signbit(got), std::signbit(expected)) << span;
        }
    }
}

} // namespace
