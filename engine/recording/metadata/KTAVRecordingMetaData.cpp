#include "engine/recording/metadata/KTAVRecordingMetaData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "engine/recording/metadata/KTAVRecordingTags.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "portable-core/JSON/TJSON.h"

namespace KTAV_Recording {

namespace {

// Absent members read as the empty string, 0 and false; others convert by
// the JSON core's rules (a string member gives its leading number).
std::string ReadString(const TJSON& json, const char* key) {
    return json.GetMember(key).GetString();
}

int64_t ReadInteger(const TJSON& json, const char* key) {
    return json.GetMember(key).GetInt();
}

}  // namespace

bool KTAVRecordingMetaData::Content::operator==(const Content& o) const {
    return mTitle == o.mTitle && mGame == o.mGame && mComment == o.mComment && mDescription == o.mDescription &&
           mTags == o.mTags && mRating == o.mRating;
}

bool KTAVRecordingMetaData::File::operator==(const File& o) const {
    return mLocation == o.mLocation && mOriginalLocation == o.mOriginalLocation &&
           mFileSizeBytes == o.mFileSizeBytes && mCreationDate == o.mCreationDate &&
           mRequiresTrimming == o.mRequiresTrimming && mClipNumber == o.mClipNumber &&
           mClipContentType == o.mClipContentType && mClipStartTime == o.mClipStartTime;
}

bool KTAVRecordingMetaData::Format::operator==(const Format& o) const {
    return mVideoSize.width == o.mVideoSize.width && mVideoSize.height == o.mVideoSize.height &&
           mVideoFrameRate == o.mVideoFrameRate && mVideoDurationUsec == o.mVideoDurationUsec &&
           mTimeshiftedPartUsec == o.mTimeshiftedPartUsec;
}

bool KTAVRecordingMetaData::Misc::operator==(const Misc& o) const {
    return mEncoder == o.mEncoder && mEncoderSettings == o.mEncoderSettings && mCaptureSoftware == o.mCaptureSoftware &&
           mCaptureSoftwareVersion == o.mCaptureSoftwareVersion && mRecordingID == o.mRecordingID;
}

void KTAVRecordingMetaData::Misc::ParseEncoderSettings() {
    mIsHDR = false;
    if (mEncoderSettings.empty()) {
        return;
    }
    KTAVVideoEncoderConfiguration configuration;
    configuration.mColorPrimaries = 0;
    if (configuration.FromJSON(mEncoderSettings).Succeeded()) {
        mIsHDR = configuration.mColorPrimaries == 2020;
    }
}

KTAVRecordingMetaData::KTAVRecordingMetaData(const KTAVRecordingMetaData& other)
    : KTAVJSONSerializationInterface(other) {
    CopyValues(other);
    SetCoverImage(other.mCoverImageType, other.mCoverImageData, other.mCoverImageSize);
}

KTAVRecordingMetaData& KTAVRecordingMetaData::operator=(const KTAVRecordingMetaData& other) {
    CopyFrom(other);
    return *this;
}

KTAVRecordingMetaData::~KTAVRecordingMetaData() { std::free(mCoverImageData); }

void KTAVRecordingMetaData::CopyFrom(const KTAVRecordingMetaData& other) {
    if (&other == this) {
        return;
    }
    CopyValues(other);
    SetCoverImage(other.mCoverImageType, other.mCoverImageData, other.mCoverImageSize);
}

void KTAVRecordingMetaData::CopyValues(const KTAVRecordingMetaData& other) {
    if (&other == this) {
        return;
    }
    mVersion = other.mVersion;
    mContent = other.mContent;
    mFile = other.mFile;
    mFormat = other.mFormat;
    mMisc = other.mMisc;
    mCustomData = other.mCustomData;
}

bool KTAVRecordingMetaData::operator==(const KTAVRecordingMetaData& o) const {
    return mVersion == o.mVersion && mContent == o.mContent && mFile == o.mFile && mFormat == o.mFormat &&
           mMisc == o.mMisc && mCustomData == o.mCustomData;
}

std::string KTAVRecordingMetaData::ToJSON() const {
    TJSON json;
    json.SetInt("Metadata Version", mVersion);
    json.SetString("Title", mContent.mTitle);
    json.SetString("Game", mContent.mGame);
    if (!mContent.mComment.empty()) {
        json.SetString("Comment", mContent.mComment);
    }
    if (!mContent.mDescription.empty()) {
        json.SetString("Description", mContent.mDescription);
    }
    json.SetMember("Tags", RecordingTagsToJSON(mContent.mTags));
    json.SetInt("Rating", mContent.mRating);
    json.SetString("Location", mFile.mLocation);
    json.SetString("Original Location", mFile.mOriginalLocation);
    json.SetInt("File Size (bytes)", mFile.mFileSizeBytes);
    json.SetInt("Creation Date", mFile.mCreationDate);
    json.SetBool("Requires Trimming", mFile.mRequiresTrimming);
    json.SetInt("Clip Content Type", mFile.mClipContentType);
    json.SetInt("Clip Number", mFile.mClipNumber);
    json.SetInt("Clip Start Time", mFile.mClipStartTime);
    json.SetString("Video Size", mFormat.mVideoSize.ToString());
    json.SetDouble("Video Frame Rate", mFormat.mVideoFrameRate);
    json.SetInt("Video Duration (usec)", mFormat.mVideoDurationUsec);
    json.SetInt("Timeshifted part (usec)", mFormat.mTimeshiftedPartUsec);
    json.SetString("Encoder", mMisc.mEncoder);
    json.SetString("Encoder Settings", mMisc.mEncoderSettings);
    json.SetString("Capture Software", mMisc.mCaptureSoftware);
    json.SetString("Capture Software Version", mMisc.mCaptureSoftwareVersion);
    json.SetString("Recording ID", mMisc.mRecordingID);
    json.SetString("Custom Data", mCustomData);
    return json.ToString(nullptr);
}

KTAVResult KTAVRecordingMetaData::FromJSON(const std::string& text) {
    bool whole = false;
    const TJSON json = TJSON::Parse(text.data(), text.size(), &whole);
    // Text the reader cannot take whole (cut short, empty, not JSON) would
    // give a part of a record, or an emptied one, reported as read.
    if (!whole) {
        return KTAVResult(KTAVResult::ErrInvalidParameter, "metadata text is not one JSON value");
    }
    try {
        mVersion = static_cast<int32_t>(ReadInteger(json, "Metadata Version"));
        mContent.mTitle = ReadString(json, "Title");
        mContent.mGame = ReadString(json, "Game");
        mContent.mComment = ReadString(json, "Comment");
        mContent.mDescription = ReadString(json, "Description");
        mContent.mTags = RecordingTagsFromJSON(json.GetMember("Tags"));
        mContent.mRating = static_cast<int32_t>(ReadInteger(json, "Rating"));
        mFile.mLocation = ReadString(json, "Location");
        mFile.mOriginalLocation = ReadString(json, "Original Location");
        mFile.mFileSizeBytes = ReadInteger(json, "File Size (bytes)");
        mFile.mCreationDate = ReadInteger(json, "Creation Date");
        mFile.mRequiresTrimming = json.GetMember("Requires Trimming").GetBool();
        mFile.mClipContentType = static_cast<int32_t>(ReadInteger(json, "Clip Content Type"));
        mFile.mClipNumber = static_cast<int32_t>(ReadInteger(json, "Clip Number"));
        mFile.mClipStartTime = ReadInteger(json, "Clip Start Time");
        mFormat.mVideoSize.FromString(ReadString(json, "Video Size"));
        mFormat.mVideoFrameRate = json.GetMember("Video Frame Rate").GetDouble();
        mFormat.mVideoDurationUsec = ReadInteger(json, "Video Duration (usec)");
        mFormat.mTimeshiftedPartUsec = ReadInteger(json, "Timeshifted part (usec)");
        mMisc.mEncoder = ReadString(json, "Encoder");
        mMisc.mEncoderSettings = ReadString(json, "Encoder Settings");
        mMisc.mCaptureSoftware = ReadString(json, "Capture Software");
        mMisc.mCaptureSoftwareVersion = ReadString(json, "Capture Software Version");
        mMisc.mRecordingID = ReadString(json, "Recording ID");
        mCustomData = ReadString(json, "Custom Data");
        mMisc.ParseEncoderSettings();
    } catch (const std::exception& e) {
        return KTAVResult(KTAVResult::ErrInvalidParameter, "metadata text could not be read: %s", e.what());
    }
    return KTAVResult(KTAVResult::Ok);
}

bool KTAVRecordingMetaData::SetCoverImage(int32_t type, const void* bytes, uint64_t size) {
    if (type == 0 || bytes == nullptr || size == 0) {
        ClearCoverImage();
        return false;
    }
    if (mCoverImageData != nullptr && mCoverImageSize == size) {
        if (mCoverImageData != bytes) {
            std::memmove(mCoverImageData, bytes, static_cast<size_t>(size));
        }
        mCoverImageType = type;
        return true;
    }
    void* block = size > SIZE_MAX ? nullptr : std::realloc(mCoverImageData, static_cast<size_t>(size));
    if (block == nullptr) {
        ClearCoverImage();
        return false;
    }
    mCoverImageData = block;
    std::memcpy(mCoverImageData, bytes, static_cast<size_t>(size));
    mCoverImageType = type;
    mCoverImageSize = size;
    return true;
}

void KTAVRecordingMetaData::ClearCoverImage() {
    std::free(mCoverImageData);
    mCoverImageData = nullptr;
    mCoverImageSize = 0;
    mCoverImageType = 0;
}

uint64_t RecordingFileHash(const KTAVRecordingMetaData::File& file) {
    return 31u * static_cast<uint64_t>(file.mCreationDate) +
           static_cast<uint64_t>(std::hash<std::string>{}(file.mOriginalLocation)) + 16337u;
}

}  // namespace KTAV_Recording
