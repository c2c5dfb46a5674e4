/*
 * A recursive descent parser with a single cursor, mPosition, over the query text. Compile is the
 * way in: it returns the stored filter if there is one, and otherwise fetches the query, parses
 * it, names the top filter and stores it. While parsing, each reference to another folder is
 * recorded with the manager, checked for a cycle and then compiled in turn, so compiling can pass
 * from folder to folder. Each folder gets a parser of its own, with its own cursor and nesting
 * count.
 */
#include "engine/recording/KTAVSmartFolderQueryParser.h"

#include <exception>
#include <utility>

#include "engine/recording/KTAVSmartFolderAtomicFilter.h"
#include "engine/recording/KTAVSmartFolderCompositeFilter.h"
#include "engine/recording/KTAVSmartFolderManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

const std::string kQuote = "\"";
const std::string kQuoteEscape = "\"\"";
const std::string kAnd = "AND";
const std::string kOr = "OR";
const std::string kReferenceField = "RECORDING";
// Past the end of the text.
constexpr int32_t kEndOfText = -17;

}  // namespace

KTAVSmartFolderQueryParser::KTAVSmartFolderQueryParser(std::string query,
                                                       std::weak_ptr<KTAVSmartFolderManager> manager,
                                                       std::string folder)
    : mQuery(std::move(query)), mManager(std::move(manager)), mFolder(std::move(folder))
{
}

KTAVResult KTAVSmartFolderQueryParser::Compile(const std::string& folder,
                                               const std::weak_ptr<KTAVSmartFolderManager>& manager)
{
    std::shared_ptr<KTAVSmartFolderFilterBase> unused;
    return Compile(folder, manager, unused);
}

KTAVResult KTAVSmartFolderQueryParser::Compile(const std::string& folder,
                                               const std::weak_ptr<KTAVSmartFolderManager>& manager,
                                               std::shared_ptr<KTAVSmartFolderFilterBase>& filter)
{
    const std::shared_ptr<KTAVSmartFolderManager> owner = manager.lock();
    if (!owner) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    std::shared_ptr<KTAVSmartFolderFilterBase> stored;
    // Ends the work early for a folder that several others name: its query is parsed once and the
    // tree is shared.
    if (owner->FindFilter(folder, stored).IsCode(KTAVResult::Ok)) {
        filter = stored;
        return KTAVResult(KTAVResult::Ok);
    }
    std::string query;
    const KTAVResult found = owner->FindQuery(folder, query);
    if (!found.Succeeded())
        return found;

    KTAVSmartFolderQueryParser parser(std::move(query), manager, folder);
    std::shared_ptr<KTAVSmartFolderFilterBase> parsed;
    KTAVResult result(KTAVResult::Ok);
    // Building strings and filters can throw. The exception becomes a result here, and its text
    // goes through "%s" so that percent signs in it are not read as formats.
    try {
        result = parser.ParseExpression(parsed);
    } catch (const std::exception& error) {
        result = KTAVResult(KTAVResult::ErrUnknown, "%s", error.what());
    }
    if (!result.Succeeded()) {
        // A refused cycle leaves none of this folder's references behind.
        if (result.IsCode(KTAVResult::ErrInvalidState))
            owner->RemoveFolderReferences(folder);
        return result;
    }
    // Set before the filter is stored, because a stored tree may be evaluated by other threads and
    // is not changed any more. The name is what makes EvaluateWithCache use the cache.
    parsed->mName = folder;
    owner->StoreFilter(folder, parsed);
    filter = parsed;
    return KTAVResult(KTAVResult::Ok);
}

void KTAVSmartFolderQueryParser::EscapeQuotes(std::string& text)
{
    text = KTAVStringReplaceAll(text, kQuote, kQuoteEscape);
}

void KTAVSmartFolderQueryParser::UnescapeQuotes(std::string& text)
{
    text = KTAVStringReplaceAll(text, kQuoteEscape, kQuote);
}

// Entered with the cursor on the expression's "(", and left with it on the matching ")". For the
// outermost expression that "(" is index 0, where mPosition starts, and it is not looked at. The
// next character decides: another "(" means two joined expressions, anything else an atomic
// comparison.
KTAVResult KTAVSmartFolderQueryParser::ParseExpression(std::shared_ptr<KTAVSmartFolderFilterBase>& out)
{
    if (mNesting >= kMaxNesting)
        return KTAVResult(KTAVResult::ErrInvalidParameter, "query nested deeper than %d", kMaxNesting);
    ++mPosition;
    char c = 0;
    KTAVResult result = GetCharAt(c);
    if (!result.Succeeded())
        return result;
    if (c != '(') {
        // The expression's own "(" stays consumed; the atom starts after it.
        --mPosition;
        return ParseAtomicFilter(out);
    }
    ++mNesting;
    std::shared_ptr<KTAVSmartFolderFilterBase> left;
    std::shared_ptr<KTAVSmartFolderFilterBase> right;
    int32_t combination = KTAVSmartFolderCompositeFilter::kAnd;
    result = ParseExpression(left);
    if (result.Succeeded())
        result = ParseCombination(combination);
    if (result.Succeeded())
        result = ParseExpression(right);
    // Lowered before the result is looked at, so the count stays balanced on failure too.
    --mNesting;
    if (!result.Succeeded())
        return result;
    out = std::make_shared<KTAVSmartFolderCompositeFilter>(std::move(left), std::move(right), combination);
    ++mPosition;  // the closing ")", not looked at
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderQueryParser::ParseCombination(int32_t& out)
{
    std::string separator;
    // Stops on the "(" of the right-hand expression, which is where ParseExpression expects the
    // cursor. For ") AND (" the separator is " AND ", blanks included, hence the search for a
    // contained word. "AND" is tried first and wins if both words occur.
    const KTAVResult result = ReadUntil('(', separator, std::string());
    if (!result.Succeeded())
        return result;
    if (KTAVStringContains(separator, kAnd)) {
        out = KTAVSmartFolderCompositeFilter::kAnd;
    } else if (KTAVStringContains(separator, kOr)) {
        out = KTAVSmartFolderCompositeFilter::kOr;
    } else {
        KTAVAssertionFailed();
        out = KTAVSmartFolderCompositeFilter::kAnd;
    }
    return KTAVResult(KTAVResult::Ok);
}

// Reads field, operator and value in the order they stand. For (A is "x") the cursor goes from 0
// to the blanks at 2 and 5, the opening quote at 6, the closing quote at 8 and the ")" at 9,
// giving "A", "is" and "x".
KTAVResult KTAVSmartFolderQueryParser::ParseAtomicFilter(std::shared_ptr<KTAVSmartFolderFilterBase>& out)
{
    std::string field;
    std::string op;
    std::string value;
    KTAVResult result = ReadUntil(' ', field, std::string());
    if (!result.Succeeded())
        return result;
    result = ReadUntil(' ', op, std::string());
    if (!result.Succeeded())
        return result;
    ++mPosition;  // the opening double quote, not looked at
    result = ReadUntil('"', value, kQuoteEscape);
    if (!result.Succeeded())
        return result;
    UnescapeQuotes(value);
    ++mPosition;  // normally the expression's ")", not looked at

    if (field == kReferenceField) {
        const std::shared_ptr<KTAVSmartFolderManager> owner = mManager.lock();
        if (!owner) {
            KTAVAssertionFailed();
            return KTAVResult(KTAVResult::ErrNullPointer);
        }
        // Recorded before the check, so that the closure already includes the new reference and a
        // cycle it closes shows up.
        result = owner->AddFolderReference(mFolder, value);
        if (!result.Succeeded())
            return result;
        // A reference that closes a cycle is refused before the referenced
        // folder is compiled, so that neither compile nor evaluation loops.
        result = owner->CheckFolderReferences(mFolder);
        if (!result.Succeeded())
            return result;
        // The referenced folder may be missing or broken: that shows on evaluation.
        Compile(value, mManager);
    }
    // The strings are moved only now: field and value are still needed by the reference steps
    // before.
    out = std::make_shared<KTAVSmartFolderAtomicFilter>(std::move(field), std::move(op), std::move(value));
    return KTAVResult(KTAVResult::Ok);
}

// Reads from the character after the cursor up to the delimiter and leaves the cursor on it; out
// gets what lies between and is written only on success. With an escape given, a doubled delimiter
// is text: in "a""b" the pair is stepped over, the last quote ends the value, and out is a""b,
// still escaped.
KTAVResult KTAVSmartFolderQueryParser::ReadUntil(char delimiter, std::string& out, const std::string& escape)
{
    const int32_t start = mPosition;
    for (;;) {
        ++mPosition;
        char c = 0;
        const KTAVResult result = GetCharAt(c);
        if (!result.Succeeded())
            return result;
        if (c != delimiter)
            continue;
        if (escape.empty())
            break;
        if (mQuery.compare(static_cast<size_t>(mPosition), escape.size(), escape) == 0) {
            // One less than the escape's length, because the loop advances by one itself.
            mPosition += static_cast<int32_t>(escape.size()) - 1;
            continue;
        }
        break;
    }
    out = mQuery.substr(static_cast<size_t>(start) + 1, static_cast<size_t>(mPosition - start - 1));
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderQueryParser::GetCharAt(char& out) const
{
    // This range check is also what ends ReadUntil on a text without the delimiter.
    if (mPosition < 0 || static_cast<size_t>(mPosition) >= mQuery.size())
        return KTAVResult(kEndOfText);
    out = mQuery[static_cast<size_t>(mPosition)];
    return KTAVResult(KTAVResult::Ok);
}
