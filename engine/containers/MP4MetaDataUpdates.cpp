// Per-field updates of a recording's metadata record.

#include "engine/containers/MP4MetaData.h"
#include "engine/recording/metadata/KTAVRecordingTags.h"

namespace KTAV_MP4 {

namespace {

// Reads the record, lets change set the field (OkNoDataChanged or a failure:
// nothing is written) and writes the record with its side file.
template <typename Change>
KTAVResult UpdateRecord(const std::string& path, Change change) {
    KTAVRecordingMetaData record;
    // The record is stored as one text, so a change to one field reads and rewrites all of it. A
    // failed read ends the update here, before a partly filled record could replace the stored
    // one.
    KTAVResult result = ReadMetaDataMP4(path, record, false, true);
    if (!result.Succeeded()) {
        return result;
    }
    result = change(record);
    // This tests for the exact code Ok, since OkNoDataChanged must end the update without a write
    // too.
    if (!result.IsCode(KTAVResult::Ok)) {
        return result;
    }
    return WriteMetaDataMP4(path, record, true);
}

// This serves the fields of Content only; a field elsewhere in the record needs its own change
// function, as in SetRequiresTrimmingMP4.
template <typename T>
KTAVResult SetField(const std::string& path, T KTAVRecordingMetaData::Content::*field, const T& value) {
    return UpdateRecord(path, [&](KTAVRecordingMetaData& record) {
        if (record.mContent.*field == value) {
            return KTAVResult(KTAVResult::OkNoDataChanged);
        }
        record.mContent.*field = value;
        return KTAVResult(KTAVResult::Ok);
    });
}

}  // namespace

// The comparison sees the title as ReadMetaDataMP4 completes it. For an untitled recording that is
// the file name, so setting exactly that name writes nothing.
KTAVResult SetTitleMP4(const std::string& path, const std::string& title) {
    return SetField(path, &KTAVRecordingMetaData::Content::mTitle, title);
}

KTAVResult SetGameMP4(const std::string& path, const std::string& game) {
    return SetField(path, &KTAVRecordingMetaData::Content::mGame, game);
}

KTAVResult SetCommentMP4(const std::string& path, const std::string& comment) {
    return SetField(path, &KTAVRecordingMetaData::Content::mComment, comment);
}

KTAVResult SetDescriptionMP4(const std::string& path, const std::string& description) {
    return SetField(path, &KTAVRecordingMetaData::Content::mDescription, description);
}

KTAVResult SetRatingMP4(const std::string& path, int32_t rating) {
    return SetField(path, &KTAVRecordingMetaData::Content::mRating, rating);
}

KTAVResult SetRatingStarsMP4(const std::string& path, int32_t stars) {
    // Each star counts 5, so 3 stars are stored as 15. The product is formed unsigned because
    // signed overflow would be undefined.
    return SetRatingMP4(path, static_cast<int32_t>(static_cast<uint32_t>(stars) * 5u));
}

KTAVResult SetRequiresTrimmingMP4(const std::string& path, bool requiresTrimming) {
    return UpdateRecord(path, [&](KTAVRecordingMetaData& record) {
        if (record.mFile.mRequiresTrimming == requiresTrimming) {
            return KTAVResult(KTAVResult::OkNoDataChanged);
        }
        record.mFile.mRequiresTrimming = requiresTrimming;
        return KTAVResult(KTAVResult::Ok);
    });
}

KTAVResult AddTagMP4(const std::string& path, const std::string& tag) {
    return UpdateRecord(path, [&](KTAVRecordingMetaData& record) {
        // The tag function's own result decides: its Ok leads to the write, any other code goes
        // straight back to the caller.
        return KTAV_Recording::AddRecordingTag(record.mContent.mTags, tag);
    });
}

KTAVResult RemoveTagMP4(const std::string& path, const std::string& tag) {
    return UpdateRecord(path, [&](KTAVRecordingMetaData& record) {
        return KTAV_Recording::RemoveRecordingTag(record.mContent.mTags, tag);
    });
}

}  // namespace KTAV_MP4
