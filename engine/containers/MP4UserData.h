#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The user data of a recording: what BuildMetaAtom writes and ReadUdtaAtom
// reads back.
struct MP4UserData {
    MP4UserData() = default;
    MP4UserData(const MP4UserData&) = delete;
    MP4UserData& operator=(const MP4UserData&) = delete;
    // Frees the cover image when the record owns it.
    ~MP4UserData();

    std::string fNameText;
    std::string fSnmText;
    std::string fCommentText;
    std::string fDescriptionText;
    int32_t fCoverImageType = 0;  // 1 PNG, 2 JPEG, 0 none
    uint8_t* fCoverImageData = nullptr;  // malloc'd
    int32_t fCoverImageSize = 0;
    bool fOwnsCoverImage = false;
    int32_t fRating = -1;  // -1 none, else 0 to 5
    std::vector<std::string> fKeywords;
    std::string fCustomText;
};
