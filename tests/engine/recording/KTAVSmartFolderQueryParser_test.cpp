/*
 * Checks how query text becomes a tree of atomic and composite filters, and which texts and
 * references are refused. Most tests go through the manager, since setting a query also compiles
 * it, and then inspect the stored tree by casting its nodes. A failed compile keeps the text but
 * stores no filter. Compiling also records references between folders, so the cycle tests look at
 * the dependents to see that a refused reference leaves no trace.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/recording/KTAVSmartFolderAtomicFilter.h"
#include "engine/recording/KTAVSmartFolderCompositeFilter.h"
#include "engine/recording/KTAVSmartFolderManager.h"
#include "engine/recording/KTAVSmartFolderQueryParser.h"

namespace {

using FilterPtr = std::shared_ptr<KTAVSmartFolderFilterBase>;

// Compile leaves the filter of the last successful compile in mFilter, and the tests take the tree
// apart from there.
class KTAVSmartFolderQueryParserTest : public ::testing::Test {
protected:
    // Stores and compiles the query as folder "F"; the compile's code.
    int32_t Compile(const std::string& query, const std::string& folder = "F")
    {
        const int32_t code = mManager->SetSmartFolderQuery(folder, query).GetCode();
        // After a failure mFilter keeps its earlier value, so tests of refused queries look the
        // filter up themselves.
        if (code == KTAVResult::Ok) {
            EXPECT_EQ(mManager->FindFilter(folder, mFilter).GetCode(), KTAVResult::Ok);
        }
        return code;
    }

    static void ExpectAtom(const FilterPtr& filter, const std::string& field, const std::string& op,
                           const std::string& value)
    {
        // The cast gives null when the node is a composite. The assertion then leaves this helper
        // before the pointer is used.
        const auto atom = std::dynamic_pointer_cast<KTAVSmartFolderAtomicFilter>(filter);
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(atom->GetField(), field);
        EXPECT_EQ(atom->GetOperator(), op);
        EXPECT_EQ(atom->GetValue(), value);
    }

    std::shared_ptr<KTAVSmartFolderManager> mManager = KTAVSmartFolderManager::Create();
    FilterPtr mFilter;
};

TEST_F(KTAVSmartFolderQueryParserTest, AtomicQueryGivesOneNamedAtom)
{
    ASSERT_EQ(Compile("(ContentTitle Equals \"a\")"), KTAVResult::Ok);
    ExpectAtom(mFilter, "ContentTitle", "Equals", "a");
    EXPECT_EQ(mFilter->mName, "F");
}

TEST_F(KTAVSmartFolderQueryParserTest, SeparatorDecidesTheCombination)
{
    // Among these separators, those containing an uppercase "OR" give combination 1, and " XOR "
    // is one of them. The rest give 0, including lowercase words and no separator at all.
    const struct {
        const char* separator;
        int32_t combination;
    } cases[] = {{" AND ", 0}, {" OR ", 1}, {" XOR ", 1}, {" or ", 0}, {" and ", 0}, {"AND", 0}, {"", 0}};
    for (const auto& c : cases) {
        const std::string query =
            std::string("((ContentTitle Equals \"a\")") + c.separator + "(ContentGame Equals \"b\"))";
        ASSERT_EQ(Compile(query), KTAVResult::Ok) << query;
        const auto composite = std::dynamic_pointer_cast<KTAVSmartFolderCompositeFilter>(mFilter);
        ASSERT_NE(composite, nullptr) << query;
        EXPECT_EQ(composite->GetCombination(), c.combination) << query;
        EXPECT_EQ(composite->mName, "F");
        ExpectAtom(composite->GetLeft(), "ContentTitle", "Equals", "a");
        ExpectAtom(composite->GetRight(), "ContentGame", "Equals", "b");
        // The folder's name goes on the root of the tree; the operands stay unnamed.
        EXPECT_TRUE(composite->GetLeft()->mName.empty());
        EXPECT_TRUE(composite->GetRight()->mName.empty());
    }
}

TEST_F(KTAVSmartFolderQueryParserTest, CompositesNestOnEitherSide)
{
    // Both operands of the outer AND are composites, so the parser has to find the end of the left
    // one before it reads the separator.
    ASSERT_EQ(Compile("(((ContentRating GreaterOrEqualThan \"4\") OR (ContentGame Equals \"b\")) AND "
                      "((FileSize LessThan \"1048576\") AND (ContentTitle Contains \"x\")))"),
              KTAVResult::Ok);
    const auto top = std::dynamic_pointer_cast<KTAVSmartFolderCompositeFilter>(mFilter);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetCombination(), 0);
    const auto left = std::dynamic_pointer_cast<KTAVSmartFolderCompositeFilter>(top->GetLeft());
    const auto right = std::dynamic_pointer_cast<KTAVSmartFolderCompositeFilter>(top->GetRight());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->GetCombination(), 1);
    ExpectAtom(left->GetLeft(), "ContentRating", "GreaterOrEqualThan", "4");
    ExpectAtom(right->GetRight(), "ContentTitle", "Contains", "x");
}

TEST_F(KTAVSmartFolderQueryParserTest, DoubledQuotesInValuesAreUnescaped)
{
    // Two quotes in the text stand for one in the value, so four in a row give two. An empty value
    // is valid.
    const struct {
        const char* quoted;
        const char* value;
    } cases[] = {{"say \"\"hi\"\"", "say \"hi\""}, {"", ""}, {"\"\"", "\""}, {"a\"\"\"\"b", "a\"\"b"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Compile(std::string("(ContentTitle Equals \"") + c.quoted + "\")"), KTAVResult::Ok) << c.quoted;
        ExpectAtom(mFilter, "ContentTitle", "Equals", c.value);
    }
}

TEST_F(KTAVSmartFolderQueryParserTest, TextEndingTooSoonFailsAndStaysStoredAsText)
{
    // The texts break off at different points: inside the value, before the operator or value, and
    // before or after the separator of a composite. All of them must give the same code.
    for (const char* query : {"(ContentTitle Equals \"a", "(ContentTitle)", "(ContentTitle Equals", "",
                              "(", "((ContentTitle Equals \"a\") AND ", "((ContentTitle Equals \"a\")"}) {
        EXPECT_EQ(Compile(query), -17) << query;
        FilterPtr filter;
        EXPECT_EQ(mManager->FindFilter("F", filter).GetCode(), KTAVResult::ErrNotFound) << query;
        std::string stored;
        ASSERT_EQ(mManager->FindQuery("F", stored).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(stored, query);
    }
}

TEST_F(KTAVSmartFolderQueryParserTest, UnparenthesisedOperandEndsTheExpression)
{
    // The second operand is not reached, because the outer parenthesis is followed by a field name
    // and not by another parenthesis. The text is read as one atom, and what follows its value is
    // ignored.
    ASSERT_EQ(Compile("(ContentTitle Equals \"a\" AND (ContentGame Equals \"b\"))"), KTAVResult::Ok);
    ExpectAtom(mFilter, "ContentTitle", "Equals", "a");
    // With both operands in their own parentheses the result is a composite, even without spaces
    // around AND.
    ASSERT_EQ(Compile("((ContentTitle Equals \"a\")AND(ContentGame Equals \"b\"))"), KTAVResult::Ok);
    EXPECT_NE(std::dynamic_pointer_cast<KTAVSmartFolderCompositeFilter>(mFilter), nullptr);
    // The first character always stands for the outer "(".
    ASSERT_EQ(Compile("ContentTitle Equals \"a\""), KTAVResult::Ok);
    // The leading C is consumed in place of the parenthesis, which leaves "ontentTitle" as the
    // field.
    ExpectAtom(mFilter, "ontentTitle", "Equals", "a");
}

TEST_F(KTAVSmartFolderQueryParserTest, SecondCompileReturnsTheStoredFilter)
{
    ASSERT_EQ(Compile("(ContentTitle Equals \"a\")"), KTAVResult::Ok);
    FilterPtr again;
    ASSERT_EQ(mManager->CompileSmartFolder("F", again).GetCode(), KTAVResult::Ok);
    // Pointer equality shows that the second call handed back the stored filter and built no new
    // tree.
    EXPECT_EQ(again, mFilter);
    FilterPtr none;
    EXPECT_EQ(mManager->CompileSmartFolder("missing", none).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(none, nullptr);
}

TEST_F(KTAVSmartFolderQueryParserTest, SelfReferenceFailsAndStoresNothing)
{
    // A folder naming itself has a code of its own, different from the ErrInvalidState given for
    // longer cycles.
    EXPECT_EQ(Compile("(RECORDING MATCHES \"Loop\")", "Loop"), KTAVResult::ErrInvalidParameter);
    FilterPtr filter;
    EXPECT_EQ(mManager->FindFilter("Loop", filter).GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVSmartFolderQueryParserTest, ReferenceCompilesTheReferencedFolderFirst)
{
    ASSERT_EQ(mManager->SetSmartFolderQuery("B", "(ContentTitle Equals \"a").GetCode(), -17);
    // A reference to a folder without any query does not stop the compile.
    ASSERT_EQ(Compile("(RECORDING MATCHES \"Missing\")", "A"), KTAVResult::Ok);
    // B's own parse failure does not carry over to A, which still compiles and is recorded as
    // depending on B.
    ASSERT_EQ(Compile("(RECORDING DOES_NOT_MATCH \"B\")", "A"), KTAVResult::Ok);
    FilterPtr filter;
    EXPECT_EQ(mManager->FindFilter("B", filter).GetCode(), KTAVResult::ErrNotFound);  // B still does not parse
    ASSERT_EQ(mManager->SetSmartFolderQuery("C", "(ContentGame Equals \"g\")").GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mManager->SetSmartFolderQuery("D", "(RECORDING MATCHES \"C\")").GetCode(), KTAVResult::Ok);
    std::set<std::string> dependents;
    ASSERT_EQ(mManager->GetDependentFolders("B", dependents).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(dependents, std::set<std::string>({"A"}));
    ASSERT_EQ(mManager->GetDependentFolders("Missing", dependents).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(dependents.empty());  // A's query changed
}

TEST_F(KTAVSmartFolderQueryParserTest, ReferenceClosingACycleIsRefused)
{
    ASSERT_EQ(Compile("(RECORDING MATCHES \"B\")", "A"), KTAVResult::Ok);
    // A already names B, so this reference would close the loop.
    EXPECT_EQ(Compile("(RECORDING MATCHES \"A\")", "B"), KTAVResult::ErrInvalidState);
    FilterPtr filter;
    EXPECT_EQ(mManager->FindFilter("B", filter).GetCode(), KTAVResult::ErrNotFound);
    std::set<std::string> dependents;
    ASSERT_EQ(mManager->GetDependentFolders("A", dependents).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(dependents.empty());  // B's reference was taken back
    ASSERT_EQ(mManager->GetDependentFolders("B", dependents).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(dependents, std::set<std::string>({"A"}));

    // Three folders, the cycle closed inside the last reference of a composite.
    ASSERT_EQ(Compile("(RECORDING MATCHES \"C\")", "B"), KTAVResult::Ok);
    // The existing chain runs from A to B to C, and the right operand here would lead from C back
    // to A. The harmless left operand does not save the query.
    EXPECT_EQ(Compile("((ContentTitle Equals \"t\") OR (RECORDING MATCHES \"A\"))", "C"),
              KTAVResult::ErrInvalidState);
    ASSERT_EQ(mManager->GetDependentFolders("C", dependents).GetCode(), KTAVResult::Ok);
    // Both references along the chain remain after the refusal, so C still has B directly and A
    // through B.
    EXPECT_EQ(dependents, std::set<std::string>({"A", "B"}));
}

TEST_F(KTAVSmartFolderQueryParserTest, CycleThroughAFolderCompiledOnTheWayIsRefusedThere)
{
    // B is stored first, naming A; compiling A then reaches B, whose reference closes the cycle.
    ASSERT_EQ(mManager->SetSmartFolderQuery("B", "(RECORDING MATCHES \"A\")").GetCode(), KTAVResult::Ok);
    // Setting the same text again succeeds too, since A has no query yet and there is no loop to
    // close.
    ASSERT_EQ(mManager->SetSmartFolderQuery("B", "(RECORDING MATCHES \"A\")").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Compile("(RECORDING MATCHES \"B\")", "A"), KTAVResult::ErrInvalidState);
    KTAV_Recording::KTAVRecordingMetaData recording;
    bool match = false;
    // A was left without a filter, and evaluating it reports the same refusal as compiling it.
    EXPECT_EQ(mManager->MatchesSmartFolder("A", recording, match).GetCode(), KTAVResult::ErrInvalidState);
}

TEST_F(KTAVSmartFolderQueryParserTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    // Each opening parenthesis asks for one more level of nesting. The refusal has its own code,
    // distinct from the one for text that ends too soon.
    const std::string deep(200000, '(');
    EXPECT_EQ(Compile(deep), KTAVResult::ErrInvalidParameter);
    std::string nested = "(ContentTitle Equals \"a\")";
    // Each turn wraps the query as the left operand of a new OR, so the tree ends up 50 composites
    // deep and must still be accepted.
    for (int i = 0; i < 50; ++i)
        nested = "(" + nested + " OR (ContentGame Equals \"b\"))";
    EXPECT_EQ(Compile(nested), KTAVResult::Ok);
}

TEST(KTAVSmartFolderQueryParserQuotesTest, EscapeAndUnescapeAreInverse)
{
    std::string text = "a\"b";
    // Both functions change the string in place, while the manager's versions below return the
    // result.
    KTAVSmartFolderQueryParser::EscapeQuotes(text);
    EXPECT_EQ(text, "a\"\"b");
    KTAVSmartFolderQueryParser::UnescapeQuotes(text);
    EXPECT_EQ(text, "a\"b");
    EXPECT_EQ(KTAVSmartFolderManager::EscapeQueryValue("\"\""), "\"\"\"\"");
    // An odd number of quotes: the first two collapse into one and the last is kept, which leaves
    // two.
    EXPECT_EQ(KTAVSmartFolderManager::UnescapeQueryValue("\"\"\""), "\"\"");
    EXPECT_EQ(KTAVSmartFolderManager::EscapeQueryValue(""), "");
}

TEST(KTAVSmartFolderQueryParserManagerTest, CompileWithoutManagerFails)
{
    std::weak_ptr<KTAVSmartFolderManager> gone;
    {
        // This is the one strong pointer to the manager. It goes away at the end of the block, so
        // the weak pointer has expired by the time Compile receives it.
        const auto manager = KTAVSmartFolderManager::Create();
        gone = manager;
    }
    FilterPtr filter;
    EXPECT_EQ(KTAVSmartFolderQueryParser::Compile("F", gone, filter).GetCode(), KTAVResult::ErrNullPointer);
}

}  // namespace
