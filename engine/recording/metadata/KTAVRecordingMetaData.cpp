#include "engine/recording/metadata/KTAVRecordingMetaData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/recording/metadata/KTAVRecordingTags.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "portable-core/JSON/TJSON.h"

namespace KTAV_Recording {

namespace {

// Member readers: absent and null members give the empty value (a frame
// rate that was not a number is written as null); a member of a type that
// does not convert answers false and leaves the value alone.
void ReadString(const TJSON& json, const char* key, std::string& value) {
    TJSON member = json.GetMember(key);
    value = member.IsString() ? member.GetString() : std::string();
}

bool ReadInteger(const TJSON& json, const char* key, int64_t& value) {
    TJSON member = json.GetMember(key);
    if (!member.HasValue()) {
        value = 0;
    } else if (member.IsInt()) {
        value = member.GetInt();
    } else if (member.IsBool()) {
        value = member.GetBool() ? 1 : 0;
    } else if (member.IsDouble()) {
        const double d = member.GetDouble();
        // Outside int64 (or NaN) a cast would be undefined.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
            return false;
        }
        value = static_cast<int64_t>(d);
    } else {
        return false;
    }
    return true;
}

template <typename T>
bool ReadNarrowed(const TJSON& json, const char* key, T& value) {
    int64_t wide = 0;
    if (!ReadInteger(json, key, wide)) {
        return false;
    }
    value = static_cast<T>(wide);
    return true;
}

bool ReadBool(const TJSON& json, const char* key, bool& value) {
    TJSON member = json.GetMember(key);
    if (!member.HasValue()) {
        value = false;
        return true;
    }
    if (!member.IsBool()) {
        return false;
    }
    value = member.GetBool();
    return true;
}

bool ReadDouble(const TJSON& json, const char* key, double& value) {
    TJSON member = json.GetMember(key);
    if (!member.HasValue()) {
        value = 0;
    } else if (member.IsDouble()) {
        value = member.GetDouble();
    } else if (member.IsInt()) {
        value = static_cast<double>(member.GetInt());
    } else if (member.IsBool()) {
        value = member.GetBool() ? 1.0 : 0.0;
    } else {
        return false;
    }
    return true;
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
    if (!whole || !json.IsObject()) {
        return KTAVResult(KTAVResult::ErrInvalidParameter, "metadata text is not one JSON object");
    }
    const auto failed = [](const char* key) {
        return KTAVResult(KTAVResult::ErrInvalidParameter, "metadata member \"%s\" does not convert", key);
    };
    if (!ReadNarrowed(json, "Metadata Version", mVersion)) return failed("Metadata Version");
    ReadString(json, "Title", mContent.mTitle);
    ReadString(json, "Game", mContent.mGame);
    ReadString(json, "Comment", mContent.mComment);
    ReadString(json, "Description", mContent.mDescription);
    mContent.mTags = RecordingTagsFromJSON(json.GetMember("Tags"));
    if (!ReadNarrowed(json, "Rating", mContent.mRating)) return failed("Rating");
    ReadString(json, "Location", mFile.mLocation);
    ReadString(json, "Original Location", mFile.mOriginalLocation);
    if (!ReadInteger(json, "File Size (bytes)", mFile.mFileSizeBytes)) return failed("File Size (bytes)");
    if (!ReadInteger(json, "Creation Date", mFile.mCreationDate)) return failed("Creation Date");
    if (!ReadBool(json, "Requires Trimming", mFile.mRequiresTrimming)) return failed("Requires Trimming");
    if (!ReadNarrowed(json, "Clip Content Type", mFile.mClipContentType)) return failed("Clip Content Type");
    if (!ReadNarrowed(json, "Clip Number", mFile.mClipNumber)) return failed("Clip Number");
    if (!ReadInteger(json, "Clip Start Time", mFile.mClipStartTime)) return failed("Clip Start Time");
    TJSON size = json.GetMember("Video Size");
    if (size.IsString()) {
        mFormat.mVideoSize.FromString(size.GetString());
    }
    if (!ReadDouble(json, "Video Frame Rate", mFormat.mVideoFrameRate)) return failed("Video Frame Rate");
    if (!ReadInteger(json, "Video Duration (usec)", mFormat.mVideoDurationUsec)) return failed("Video Duration (usec)");
    if (!ReadInteger(json, "Timeshifted part (usec)", mFormat.mTimeshiftedPartUsec)) {
        return failed("Timeshifted part (usec)");
    }
    ReadString(json, "Encoder", mMisc.mEncoder);
    ReadString(json, "Encoder Settings", mMisc.mEncoderSettings);
    ReadString(json, "Capture Software", mMisc.mCaptureSoftware);
    ReadString(json, "Capture Software Version", mMisc.mCaptureSoftwareVersion);
    ReadString(json, "Recording ID", mMisc.mRecordingID);
    ReadString(json, "Custom Data", mCustomData);
    mMisc.ParseEncoderSettings();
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
