/*
 * Decides whether one recording's metadata passes a single field, operator and value rule.
 * Evaluate takes one of two paths: the field RECORDING hands the question to another folder's
 * filter found through the manager, while other fields go through GetFieldValue, which turns
 * metadata into a tagged value, and CompareFieldValue, which picks the comparison by that tag. The
 * comparison helpers share one convention: they return the outcome and report through known
 * whether they recognised the operator. Numeric value texts are parsed inside the helpers, so
 * their exceptions travel up to Evaluate, which turns them into a result code.
 */
#include "engine/recording/KTAVSmartFolderAtomicFilter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/recording/KTAVSmartFolderManager.h"
#include "engine/recording/KTCLibraryGrouping.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

const std::string kReferenceField = "RECORDING";
const std::string kMatches = "MATCHES";
const std::string kTrue = "True";
// Seconds in a day. CompareInteger also uses it as a marker, because a value compared with this
// unit need not be a multiple of it.
constexpr int32_t kDayUnit = 86400;

bool CompareText(const std::string& x, const std::string& op, const std::string& t, bool& known)
{
    known = true;
    if (op == "Equals")
        return x == t;
    if (op == "DoesNotEqual")
        return x != t;
    if (op == "Contains")
        return KTAVStringContains(x, t);
    if (op == "DoesNotContain")
        return !KTAVStringContains(x, t);
    if (op == "StartsWith")
        return KTAVStringStartsWith(x, t);
    if (op == "EndsWith")
        return KTAVStringEndsWith(x, t);
    known = false;
    return false;
}

// A positive operator needs one entry that passes, and its negated form needs that no entry
// passes. An empty list therefore fails Equals, Contains, StartsWith and EndsWith, but satisfies
// DoesNotEqual and DoesNotContain.
bool CompareTextList(const std::vector<std::string>& entries, const std::string& op, const std::string& t,
                     bool& known)
{
    known = true;
    auto any = [&entries](auto test) { return std::any_of(entries.begin(), entries.end(), test); };
    if (op == "Equals")
        return any([&t](const std::string& e) { return e == t; });
    if (op == "DoesNotEqual")
        return !any([&t](const std::string& e) { return e == t; });
    if (op == "Contains")
        return any([&t](const std::string& e) { return KTAVStringContains(e, t); });
    if (op == "DoesNotContain")
        return !any([&t](const std::string& e) { return KTAVStringContains(e, t); });
    if (op == "StartsWith")
        return any([&t](const std::string& e) { return KTAVStringStartsWith(e, t); });
    if (op == "EndsWith")
        return any([&t](const std::string& e) { return KTAVStringEndsWith(e, t); });
    known = false;
    return false;
}

// Must accept the same six words as CompareOrdered and the ranged branch of CompareInteger, since
// both numeric helpers reject an operator here before comparing.
bool IsOrdering(const std::string& op)
{
    return op == "Equals" || op == "DoesNotEqual" || op == "LessThan" || op == "LessOrEqualThan" ||
           op == "GreaterThan" || op == "GreaterOrEqualThan";
}

// The six orderings, applied to any comparable pair.
template <typename T>
bool CompareOrdered(const T& x, const std::string& op, const T& v, bool& known)
{
    known = true;
    if (op == "Equals")
        return x == v;
    if (op == "DoesNotEqual")
        return x != v;
    if (op == "LessThan")
        return x < v;
    if (op == "LessOrEqualThan")
        return x <= v;
    if (op == "GreaterThan")
        return x > v;
    if (op == "GreaterOrEqualThan")
        return x >= v;
    known = false;
    return false;
}

bool CompareInteger(int64_t x, const std::string& op, const std::string& t, int32_t unit, bool& known)
{
    // Here the text is a range word such as "LastWeek", not a number, so this branch has to come
    // before std::stoll, which would throw on it. The unit plays no part.
    if (op == "Within" || op == "NotWithin") {
        known = true;
        const bool within =
            KTCLibraryGrouping::IsDateWithin(x, KTAVSmartFolderAtomicFilter::GetDateRangeIndex(t));
        return op == "Within" ? within : !within;
    }
    // Parsing comes before the operator check, so unreadable text throws even when the operator is
    // unknown too.
    const int64_t v = std::stoll(t);
    if (!IsOrdering(op)) {
        known = false;
        return false;
    }
    // Fields without a unit compare exactly. Returning here also keeps the modulo below from
    // dividing by zero.
    if (unit == 0)
        return CompareOrdered(x, op, v, known);
    // Values are expected on a unit boundary, except for days, which may begin at any second: a
    // date value of 1000 covers 1000 to 87399.
    if (unit != kDayUnit && v % unit != 0)
        KTAVAssertionFailed();
    // The value text stands for [v, v + unit); computed wide so that no end overflows.
    const __int128 low = v;
    const __int128 high = low + unit;
    const __int128 wx = x;
    known = true;
    // With unit 1048576 and text "2097152", low is 2097152 and high is 3145728. A size of 3000000
    // is then Equals and LessOrEqualThan, but not GreaterThan, which begins at 3145728.
    if (op == "Equals")
        return low <= wx && wx < high;
    if (op == "DoesNotEqual")
        return wx < low || wx >= high;
    if (op == "LessThan")
        return wx < low;
    if (op == "LessOrEqualThan")
        return wx < high;
    if (op == "GreaterThan")
        return wx >= high;
    if (op == "GreaterOrEqualThan")
        return wx >= low;
    known = false;
    return false;
}

bool CompareReal(double x, const std::string& op, const std::string& t, bool& known)
{
    const double v = std::stod(t);
    if (!IsOrdering(op)) {
        known = false;
        return false;
    }
    // Equality ignores digits past the second decimal on both sides: 23.976 and 23.979 both become
    // 23.97 and count as equal. The other orderings compare the full values.
    if (op == "Equals" || op == "DoesNotEqual") {
        // Two decimals, truncated.
        const double tx = std::trunc(x * 100) / 100;
        const double tv = std::trunc(v * 100) / 100;
        known = true;
        return op == "Equals" ? tx == tv : tx != tv;
    }
    return CompareOrdered(x, op, v, known);
}

bool CompareVersion(KTAVVersionNumber x, const std::string& op, const std::string& t, bool& known)
{
    const KTAVVersionNumber p(t);
    // Counts the components written in the text by their separators: "4.5" has 2 and "4.5.1 (200)"
    // has 4.
    const auto parts = 1 + std::count_if(t.begin(), t.end(), [](char c) { return c == '.' || c == '('; });
    if (parts >= 5) {
        KTAVAssertionFailed();
        x = KTAVVersionNumber(0, 0, 0, 0);
    } else {
        // Components the text leaves out are zeroed in x, so they don't influence the comparison:
        // against "4.5", version 4.5.3 is treated as 4.5.0 and is not GreaterThan. x is a by-value
        // copy, so the caller's version keeps its numbers.
        if (parts < 2)
            x.mMinor = 0;
        if (parts < 3)
            x.mPatch = 0;
        if (parts < 4)
            x.mBuild = 0;
    }
    // The operands are strings, so the padding is what makes their order numeric; without it "10"
    // would sort before "9".
    return CompareOrdered(x.ToZeroPaddedString(), op, p.ToZeroPaddedString(), known);
}

bool CompareBool(bool x, const std::string& op, const std::string& t, bool& known)
{
    // Only the exact spelling "True" means true; any other text, "true" included, is taken as
    // false.
    const bool b = t == kTrue;
    known = true;
    if (op == "Equals")
        return b == x;
    if (op == "DoesNotEqual")
        return b != x;
    known = false;
    return false;
}

}  // namespace

KTAVSmartFolderAtomicFilter::KTAVSmartFolderAtomicFilter(std::string field, std::string op, std::string value)
    : mField(std::move(field)), mOperator(std::move(op)), mValue(std::move(value))
{
}

KTAVResult KTAVSmartFolderAtomicFilter::Evaluate(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                 const std::weak_ptr<KTAVSmartFolderManager>& manager,
                                                 bool& match) const
{
    // The locked pointer keeps the manager alive until the evaluation has finished, nested folders
    // included.
    const std::shared_ptr<KTAVSmartFolderManager> owner = manager.lock();
    if (!owner) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    if (mField == kReferenceField) {
        std::shared_ptr<KTAVSmartFolderFilterBase> referenced;
        const KTAVResult found = owner->FindFilter(mValue, referenced);
        if (!found.Succeeded())
            return found;
        // The nested outcome goes to a local, so match stays untouched when the referenced filter
        // fails.
        bool sub = false;
        const KTAVResult result = EvaluateWithCache(referenced, metadata, manager, sub);
        if (!result.Succeeded())
            return result;
        // Any operator other than MATCHES inverts the nested outcome.
        match = mOperator == kMatches ? sub : !sub;
        return KTAVResult(KTAVResult::Ok);
    }
    const KTAVSmartFolderFieldValue value = GetFieldValue(metadata, mField);
    try {
        match = CompareFieldValue(value, mOperator, mValue, GetFieldUnit(mField));
    } catch (const std::exception& error) {
        return KTAVResult(KTAVResult::ErrInvalidParameter, "%s: value \"%s\" is no number (%s)", mField.c_str(),
                          mValue.c_str(), error.what());
    }
    return KTAVResult(KTAVResult::Ok);
}

// The kind set here decides which comparison runs and which member it reads, so a new field must
// set both the kind and the matching member.
KTAVSmartFolderFieldValue KTAVSmartFolderAtomicFilter::GetFieldValue(
    const KTAV_Recording::KTAVRecordingMetaData& metadata, const std::string& field)
{
    KTAVSmartFolderFieldValue value;
    auto integer = [&value](int64_t x) {
        value.kind = KTAVSmartFolderValueKindInteger;
        value.integer = x;
    };
    auto text = [&value](const std::string& x) {
        value.kind = KTAVSmartFolderValueKindText;
        value.text = x;
    };
    if (field == "ContentTitle") {
        text(metadata.mContent.mTitle);
    } else if (field == "ContentGame") {
        text(metadata.mContent.mGame);
    } else if (field == "MiscEncoder") {
        text(metadata.mMisc.mEncoder);
    } else if (field == "ContentTags") {
        value.kind = KTAVSmartFolderValueKindTextList;
        value.texts = metadata.mContent.mTags;
    } else if (field == "ContentRating") {
        // A rating of -1 is compared as 0, so "Equals" "0" finds both, and "LessThan" "1" does as
        // well.
        integer(metadata.mContent.mRating == -1 ? 0 : metadata.mContent.mRating);
    } else if (field == "FileSize") {
        integer(metadata.mFile.mFileSizeBytes);
    } else if (field == "FileDate") {
        integer(metadata.mFile.mCreationDate);
    } else if (field == "FormatVideoWidth") {
        integer(metadata.mFormat.mVideoSize.width);
    } else if (field == "FormatVideoHeight") {
        integer(metadata.mFormat.mVideoSize.height);
    } else if (field == "FormatDuration") {
        integer(metadata.mFormat.mVideoDurationUsec);
    } else if (field == "FormatTimeShiftedPart") {
        integer(metadata.mFormat.mTimeshiftedPartUsec);
    } else if (field == "FormatFrameRate") {
        value.kind = KTAVSmartFolderValueKindReal;
        value.real = metadata.mFormat.mVideoFrameRate;
    } else if (field == "MiscSoftwareVersion") {
        value.kind = KTAVSmartFolderValueKindVersion;
        value.version = KTAVVersionNumber(metadata.mMisc.mCaptureSoftwareVersion);
    } else if (field == "FormatNeedsToneMapping") {
        value.kind = KTAVSmartFolderValueKindBool;
        value.flag = metadata.mMisc.IsHDR();
    } else {
        // After the assertion call, an unknown field acts as a true flag: "Equals" "True" matches
        // every recording, and operators other than the two equality ones are unknown to it.
        KTAVAssertionFailed();
        value.kind = KTAVSmartFolderValueKindBool;
        value.flag = true;
    }
    return value;
}

// The unit widens a comparison but doesn't scale the text, which stays in the field's own measure:
// a five-unit file size is written "5242880", not "5".
int32_t KTAVSmartFolderAtomicFilter::GetFieldUnit(const std::string& field)
{
    if (field == "FileSize")
        return 0x100000;
    if (field == "FileDate")
        return kDayUnit;
    if (field == "FormatDuration" || field == "FormatTimeShiftedPart")
        return 1000000;
    return 0;
}

bool KTAVSmartFolderAtomicFilter::CompareFieldValue(const KTAVSmartFolderFieldValue& value, const std::string& op,
                                                    const std::string& text, int32_t unit)
{
    // Starts false so that a kind without a case ends in the same branch as an unknown operator.
    bool known = false;
    bool result = false;
    switch (value.kind) {
    case KTAVSmartFolderValueKindText:
        result = CompareText(value.text, op, text, known);
        break;
    case KTAVSmartFolderValueKindTextList:
        result = CompareTextList(value.texts, op, text, known);
        break;
    case KTAVSmartFolderValueKindInteger:
        result = CompareInteger(value.integer, op, text, unit, known);
        break;
    case KTAVSmartFolderValueKindReal:
        result = CompareReal(value.real, op, text, known);
        break;
    case KTAVSmartFolderValueKindVersion:
        result = CompareVersion(value.version, op, text, known);
        break;
    case KTAVSmartFolderValueKindBool:
        result = CompareBool(value.flag, op, text, known);
        break;
    }
    if (!known) {
        // An operator the value kind does not take.
        KTAVAssertionFailed();
        // An unknown operator gives no match even if it is worded as a negation, and Evaluate
        // still answers Ok.
        return false;
    }
    return result;
}

int32_t KTAVSmartFolderAtomicFilter::GetDateRangeIndex(const std::string& text)
{
    // The position in this table is the index handed to IsDateWithin, "LastWeek" being 3, so the
    // order must agree with that function, and the loop bound with the number of entries.
    static const char* const ranges[] = {"Today",     "Yesterday", "ThisWeek", "LastWeek",        "ThisMonth",
                                         "LastMonth", "ThisYear",  "LastYear", "MoreThanTwoYears"};
    for (int32_t i = 0; i < 9; ++i) {
        if (text == ranges[i])
            return i;
    }
    KTAVAssertionFailed();
    return 0;
}
