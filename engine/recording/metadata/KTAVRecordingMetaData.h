#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KTAVJSONSerializationInterface.h"
#include "engine/core/KTAVResult.h"
#include "portable-core/geometry/KTCSizeInteger.h"

namespace KTAV_Recording {

// The metadata record of one recording file (an MP4 recording or an ".m4a"
// clip beside it) and its JSON text. The text lives in a ".json" side file
// and inside the MP4 file; the cover image and the HDR flag are not part of
// it. Copies are deep, cover image included.
class KTAVRecordingMetaData : public KTAVJSONSerializationInterface {
public:
    // What the recording shows.
    class Content {
    public:
        virtual ~Content() = default;
        virtual bool operator==(const Content& other) const;
        virtual bool operator!=(const Content& other) const { return !(*this == other); }

        std::string mTitle;
        std::string mGame;
        std::string mComment;
        std::string mDescription;
        std::vector<std::string> mTags;
        int32_t mRating = -1;  // -1: no rating
    };

    // Where the recording lies and how it was cut.
    class File {
    public:
        virtual ~File() = default;
        virtual bool operator==(const File& other) const;
        virtual bool operator!=(const File& other) const { return !(*this == other); }

        std::string mLocation;
        std::string mOriginalLocation;
        int64_t mFileSizeBytes = 0;
        int64_t mCreationDate = 0;  // seconds since 1970 UTC
        // A timeshifted head is still to be trimmed away.
        bool mRequiresTrimming = false;
        // 0 for a main recording; 1, 2, ... for the clips made during one.
        int32_t mClipNumber = 0;
        int32_t mClipContentType = 0;  // 0 None, 1 Game, 2 Live Commentary, 3 Webcam
        int64_t mClipStartTime = 0;  // microseconds
    };

    // Video format and durations.
    class Format {
    public:
        virtual ~Format() = default;
        virtual bool operator==(const Format& other) const;
        virtual bool operator!=(const Format& other) const { return !(*this == other); }

        KTCSizeInteger mVideoSize;
        double mVideoFrameRate = 0;
        int64_t mVideoDurationUsec = 0;
        int64_t mTimeshiftedPartUsec = 0;
    };

    // Encoding and origin.
    class Misc {
    public:
        virtual ~Misc() = default;
        // The HDR flag takes no part.
        virtual bool operator==(const Misc& other) const;
        virtual bool operator!=(const Misc& other) const { return !(*this == other); }
        virtual bool IsHDR() const { return mIsHDR; }
        // Recomputes the HDR flag from the encoder settings: colour primaries 2020.
        virtual void ParseEncoderSettings();

        std::string mEncoder;
        std::string mEncoderSettings;  // JSON text of the encoder configuration
        std::string mCaptureSoftware;
        std::string mCaptureSoftwareVersion;
        // Shared by a main recording and the clips made during it; also the
        // lookup name of the recording's encoders and recorder sink.
        std::string mRecordingID;
        bool mIsHDR = false;
    };

    KTAVRecordingMetaData() = default;
    KTAVRecordingMetaData(const KTAVRecordingMetaData& other);
    KTAVRecordingMetaData& operator=(const KTAVRecordingMetaData& other);
    ~KTAVRecordingMetaData() override;

    // Compact JSON text of 23 to 25 members (no empty comment or description).
    std::string ToJSON() const override;
    // Reads every member; absent ones reset their field, others convert by
    // the JSON core's rules, and a "Video Size" that does not parse keeps the
    // size. Text that does not read whole gives ErrInvalidParameter and
    // changes nothing. Never throws.
    KTAVResult FromJSON(const std::string& text) override;
    // Values and cover image.
    virtual void CopyFrom(const KTAVRecordingMetaData& other);
    // Every value but the cover image.
    void CopyValues(const KTAVRecordingMetaData& other);

    // Stores a copy of the image; type 0, no bytes or size 0 clears it and
    // answers false, as does a failed allocation.
    bool SetCoverImage(int32_t type, const void* bytes, uint64_t size);
    const void* GetCoverImageData() const { return mCoverImageData; }
    int32_t GetCoverImageType() const { return mCoverImageType; }
    uint64_t GetCoverImageSize() const { return mCoverImageSize; }
    bool HasCoverImage() const { return mCoverImageData != nullptr && mCoverImageSize != 0; }
    void ClearCoverImage();

    // Values only; the cover image takes no part.
    bool operator==(const KTAVRecordingMetaData& other) const;
    bool operator!=(const KTAVRecordingMetaData& other) const { return !(*this == other); }

    int32_t mVersion = 5;
    Content mContent;
    File mFile;
    Format mFormat;
    Misc mMisc;
    std::string mCustomData;

private:
    void* mCoverImageData = nullptr;  // malloc'd
    int32_t mCoverImageType = 0;      // 1 PNG, 2 JPEG as the MP4 reader stores them
    uint64_t mCoverImageSize = 0;
};

// 31 x creation date + hash of the original location + 16337, wrapping: the
// key of a recording in in-memory caches, never stored.
uint64_t RecordingFileHash(const KTAVRecordingMetaData::File& file);

}  // namespace KTAV_Recording
