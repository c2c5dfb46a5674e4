#pragma once

#include <cstdint>
#include <string>

#include "engine/recording/KTAVSmartFolderFieldValue.h"
#include "engine/recording/KTAVSmartFolderFilterBase.h"

// One comparison of a metadata field with a value text, or, for the field
// "RECORDING", whether the recording matches another smart folder. Field and
// operator are kept as written; unknown words are dealt with on evaluation.
class KTAVSmartFolderAtomicFilter : public KTAVSmartFolderFilterBase {
public:
    KTAVSmartFolderAtomicFilter(std::string field, std::string op, std::string value);

    // A value text that is no number, or out of range, for an Integer or
    // Real comparison answers ErrInvalidParameter and leaves match unset.
    KTAVResult Evaluate(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                        const std::weak_ptr<KTAVSmartFolderManager>& manager, bool& match) const override;

    static KTAVSmartFolderFieldValue GetFieldValue(const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                                   const std::string& field);
    // The granularity of a numeric field's value texts; 0 for exact fields.
    static int32_t GetFieldUnit(const std::string& field);
    // Throws std::invalid_argument or std::out_of_range for a value text that
    // an Integer or Real comparison cannot read.
    static bool CompareFieldValue(const KTAVSmartFolderFieldValue& value, const std::string& op,
                                  const std::string& text, int32_t unit);
    // 0 "Today" to 8 "MoreThanTwoYears"; 0 for any other text.
    static int32_t GetDateRangeIndex(const std::string& text);

    const std::string& GetField() const { return mField; }
    const std::string& GetOperator() const { return mOperator; }
    const std::string& GetValue() const { return mValue; }

private:
    std::string mField;
    std::string mOperator;
    std::string mValue;
};
