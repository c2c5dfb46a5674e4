/*
 * Checks the JSON node types through their public calls, building small trees by hand and
 * comparing the conversions, lookups, equality, reference counts and written text that come back.
 * Nodes are counted by reference, so the tests depend on who owns each one: a create or lookup
 * call hands over a reference that must be released, and the last argument of Append and SetMember
 * says whether the container takes it over. Some tests compare the global count of living nodes
 * before and after, so a reference leaked inside such a stretch shows up as a wrong total.
 */
#include "portable-core/JSON/CQJSON.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"
#include "portable-core/JSON/CQJSONWriter.h"

namespace {

// Owns one reference for the length of a test.
struct Held {
    // Takes over the caller's reference without adding one, so a held node must not be released by
    // hand as well, and a copied Held would release it twice.
    explicit Held(CQJSON* n) : node(n) {}
    ~Held() { node->Release(); }
    CQJSON* operator->() const { return node; }
    CQJSON* node;
};

TEST(CQJSONTest, ConversionsBetweenKinds)
{
    struct Case {
        CQJSON* node;
        bool b;
        int64_t i;
        double d;
    };
    // The three halves and near-halves fix the rounding of GetInt: add 0.5, then cut toward zero.
    // So 2.5 becomes 3.0 and gives 3, -2.5 becomes -2.0 and gives -2, and -2.7 becomes -2.2 and
    // also gives -2. NaN gives 0 but still reads as true, and 1e300 is clamped to INT64_MAX.
    const Case cases[] = {
        {CQJSONCreateUndefined(), false, 0, 0.0},
        {CQJSONCreateNull(), false, 0, 0.0},
        {CQJSONCreateBool(true), true, 1, 1.0},
        {CQJSONCreateInt(-7), true, -7, -7.0},
        {CQJSONCreateDouble(-2.5), true, -2, -2.5},
        {CQJSONCreateDouble(2.5), true, 3, 2.5},
        {CQJSONCreateDouble(-2.7), true, -2, -2.7},
        {CQJSONCreateDouble(std::nan("")), true, 0, std::nan("")},
        {CQJSONCreateDouble(1e300), true, INT64_MAX, 1e300},
        {CQJSONCreateString("12abc"), true, 12, 12.0},
        {CQJSONCreateString("abc"), false, 0, 0.0},
        // Beyond int the text still reads as true (atoi would be undefined).
        {CQJSONCreateString("4294967296"), true, 4294967296, 4294967296.0},
        {CQJSONCreateArray(), false, 0, 0.0},
        {CQJSONCreateObject(), false, 0, 0.0},
    };
    for (const Case& c : cases) {
        Held held(c.node);
        SCOPED_TRACE(c.node->GetType());
        EXPECT_EQ(c.node->GetBool(), c.b);
        EXPECT_EQ(c.node->GetInt(), c.i);
        // NaN is unequal to itself, so the ordinary comparison below could not pass for that row.
        if (std::isnan(c.d)) {
            EXPECT_TRUE(std::isnan(c.node->GetDouble()));
        } else {
            EXPECT_DOUBLE_EQ(c.node->GetDouble(), c.d);
        }
        if (!c.node->IsString()) {
            EXPECT_EQ(c.node->GetString(), "");
        }
    }
}

TEST(CQJSONTest, MissingMembersAndElementsAreNewUndefinedNodes)
{
    Held array(CQJSONCreateArray());
    array->Append(CQJSONCreateInt(1), true);
    Held scalar(CQJSONCreateInt(5));
    Held undefined(CQJSONCreateUndefined());
    // The array holds index 0 alone, so -1 and 1 miss on either side. A count of 1 shows that the
    // caller holds the only reference to the node, which is why the loop must release it.
    for (CQJSON* lookup : {array->GetMember("a"), scalar->GetMember("a"), undefined->GetMember("a"),
                           array->GetElement(-1), array->GetElement(1), scalar->GetElement(0)}) {
        EXPECT_FALSE(lookup->IsValid());
        EXPECT_EQ(lookup->GetType(), kCQJSONUndefined);
        EXPECT_EQ(lookup->GetRefCount(), 1);
        lookup->Release();
    }
}

TEST(CQJSONTest, EqualityIsStrictAboutKinds)
{
    Held i1(CQJSONCreateInt(1)), d1(CQJSONCreateDouble(1.0)), t(CQJSONCreateBool(true));
    Held nan1(CQJSONCreateDouble(std::nan(""))), null1(CQJSONCreateNull()), null2(CQJSONCreateNull());
    Held u1(CQJSONCreateUndefined()), u2(CQJSONCreateUndefined());
    EXPECT_FALSE(i1->Equals(d1.node));
    EXPECT_FALSE(t->Equals(i1.node));
    // The same node stands on both sides, so Equals may not take a shortcut on equal pointers: NaN
    // must stay unequal even to itself.
    EXPECT_FALSE(nan1->Equals(nan1.node));
    EXPECT_TRUE(null1->Equals(null2.node));
    EXPECT_TRUE(u1->Equals(u2.node));
    EXPECT_FALSE(u1->Equals(null1.node));
    EXPECT_TRUE(i1->Differs(d1.node));
}

TEST(CQJSONTest, ObjectsCompareByMembersArraysByOrder)
{
    Held a(CQJSONCreateObject()), b(CQJSONCreateObject());
    a->SetMember("x", CQJSONCreateInt(1), true);
    a->SetMember("y", CQJSONCreateString("s"), true);
    b->SetMember("y", CQJSONCreateString("s"), true);
    b->SetMember("x", CQJSONCreateInt(1), true);
    EXPECT_TRUE(a->Equals(b.node));
    // A null member still counts as a member, so three against two is a difference.
    b->SetMember("z", CQJSONCreateNull(), true);
    EXPECT_FALSE(a->Equals(b.node));

    Held p(CQJSONCreateArray()), q(CQJSONCreateArray());
    p->Append(CQJSONCreateInt(1), true);
    p->Append(CQJSONCreateInt(2), true);
    q->Append(CQJSONCreateInt(2), true);
    q->Append(CQJSONCreateInt(1), true);
    EXPECT_FALSE(p->Equals(q.node));
    // This is a separate node from the 2 in the array, so ContainsElement has to match by value
    // and not by address.
    Held two(CQJSONCreateInt(2));
    EXPECT_TRUE(q->ContainsElement(two.node));
}

TEST(CQJSONTest, ReferenceCountsFollowTheAdoptFlag)
{
    Held array(CQJSONCreateArray());
    CQJSON* element = CQJSONCreateInt(3);
    array->Append(element, false);
    // One reference is the creator's and one the array's. After the Release below the array alone
    // keeps the element alive.
    EXPECT_EQ(element->GetRefCount(), 2);
    element->Release();
    CQJSON* adopted = CQJSONCreateInt(4);
    array->Append(adopted, true);
    EXPECT_EQ(adopted->GetRefCount(), 1);
    array->RemoveElement(0);
    EXPECT_EQ(array->GetCount(), 1);
    array->RemoveElement(5);
    EXPECT_EQ(array->GetCount(), 1);

    // Setting a member to the node it already holds keeps it alive.
    Held object(CQJSONCreateObject());
    CQJSON* value = CQJSONCreateString("v");
    object->SetMember("k", value, true);
    // The array of references nets out at 1 + 1 - 1 = 1. Dropping the old value before taking the
    // new reference would bring the count to 0 and free the node being set.
    object->SetMember("k", value, false);
    EXPECT_EQ(value->GetRefCount(), 1);
    EXPECT_EQ(value->GetString(), "v");
    // A scalar given a member with adopt releases it.
    const int64_t alive = CQJSONGetAliveCount();
    Held scalar(CQJSONCreateInt(0));
    scalar->SetMember("k", CQJSONCreateInt(1), true);
    scalar->Append(CQJSONCreateInt(1), true);
    // The one extra node is the scalar itself; both rejected children must be gone already.
    EXPECT_EQ(CQJSONGetAliveCount(), alive + 1);
}

TEST(CQJSONTest, MemberNamesAreSortedBytewise)
{
    Held object(CQJSONCreateObject());
    for (const char* name : {"b", "B", "a", "\xC3\xA9", "aa"})
        object->SetMember(name, CQJSONCreateNull(), true);
    // Bytes compare as unsigned: B is 0x42, a is 0x61 and 0xC3 comes last. With signed char the
    // accented name would sort first.
    const std::vector<std::string> expected = {"B", "a", "aa", "b", "\xC3\xA9"};
    EXPECT_EQ(object->GetMemberNames(), expected);
    object->RemoveMember("a");
    object->RemoveMember("absent");
    EXPECT_EQ(object->GetCount(), 4);
}

TEST(CQJSONTest, DateStrings)
{
    struct Case {
        int64_t time;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {1234, 100, "/Date(1234+0100)/"},
        {1234, -500, "/Date(1234-0500)/"},
        {-5, 0, "/Date(-5+0000)/"},
    };
    for (const Case& c : cases) {
        Held date(CQJSONCreateDate(c.time, c.offset));
        EXPECT_EQ(date->GetString(), c.text);
        // A start value that no row expects, so a GetDate that left the offset unwritten would be
        // noticed.
        int offset = 12345;
        EXPECT_EQ(date->GetDate(&offset), c.time);
        EXPECT_EQ(offset, c.offset);
    }
    Held plain(CQJSONCreateString("/Date(77)/"));
    int offset = 9;
    EXPECT_EQ(plain->GetDate(&offset), 77);
    // A date without an offset writes 0 over the 9, while the malformed texts below leave the 9 as
    // it was.
    EXPECT_EQ(offset, 0);
    for (const char* bad : {"no date", "(", "/Date(12"}) {
        Held node(CQJSONCreateString(bad));
        offset = 9;
        EXPECT_EQ(node->GetDate(&offset), 0);
        EXPECT_EQ(offset, 9);
    }
    Held number(CQJSONCreateInt(5));
    EXPECT_EQ(number->GetDate(nullptr), 0);
}

// A tree far deeper than any stack holds, alternating arrays and objects.
CQJSON* MakeDeepTree(int depth)
{
    CQJSON* node = CQJSONCreateInt(7);
    for (int level = 0; level < depth; ++level) {
        // Level 0 wraps the 7 in an array, so an even depth ends with an object outermost and an
        // odd depth with an array. Each wrapper adopts the node inside it, which leaves the caller
        // one reference to release.
        CQJSON* outer = level % 2 == 0 ? CQJSONCreateArray() : CQJSONCreateObject();
        if (level % 2 == 0)
            outer->Append(node, true);
        else
            outer->SetMember("k", node, true);
        node = outer;
    }
    return node;
}

TEST(CQJSONTest, TreesOfAnyDepthAreWrittenAndFreedWithoutDeepRecursion)
{
    constexpr int kDepth = 1000000;
    const int64_t alive = CQJSONGetAliveCount();
    CQJSON* tree = MakeDeepTree(kDepth);
    EXPECT_EQ(CQJSONGetAliveCount(), alive + kDepth + 1);

    std::string text;
    Serialize(tree, text, nullptr);
    // Each pair of levels opens with the six characters {"k":[ and each level closes with one. For
    // 1000000 levels that is 3000000 + 1 for the digit + 1000000 = 4000001.
    ASSERT_EQ(text.size(), size_t(kDepth / 2) * 6 + 1 + kDepth);
    EXPECT_EQ(text.substr(0, 12), "{\"k\":[{\"k\":[");
    EXPECT_EQ(text.substr(size_t(kDepth / 2) * 6 - 1, 4), "[7]}");
    EXPECT_EQ(text.substr(text.size() - 4), "]}]}");

    tree->Release();
    EXPECT_EQ(CQJSONGetAliveCount(), alive);
}

TEST(CQJSONTest, LaidOutWritingOfNestedContainersKeepsItsLayout)
{
    Held tree(MakeDeepTree(3));
    std::string text;
    // A non-null level turns layout on and carries the current depth. The writer must leave it as
    // it found it, so that nested or later calls start at the right indent.
    int level = 0;
    Serialize(tree.node, text, &level);
    EXPECT_EQ(text, "[\n\t{\n\t\t\"k\":\n\t\t[\n\t\t\t7\n\t\t]\n\t}\n]");
    EXPECT_EQ(level, 0);
}

} // namespace
