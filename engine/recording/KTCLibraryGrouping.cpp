#include "engine/recording/KTCLibraryGrouping.h"

#include <atomic>
#include <exception>

#include "engine/core/KTAVStringUtilities.h"
#include "engine/recording/KTCLibraryDateFilter.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace KTCLibraryGrouping {

namespace {

std::atomic<NowFunction> gNowFunction{nullptr};

std::string FirstUpperByte(const std::string& text)
{
    if (text.empty())
        return std::string();
    const std::string upper = KTAVStringToUpper(text);
    return upper.empty() ? std::string() : upper.substr(0, 1);
}

std::vector<std::string> BuildSections(const std::vector<KTAV_Recording::KTAVRecordingMetaData>& recordings,
                                       SectionMap& sections,
                                       std::string (*key)(const KTAV_Recording::KTAVRecordingMetaData&))
{
    sections.clear();
    for (const auto& recording : recordings)
        sections.emplace(key(recording), 0);
    std::vector<std::string> keys;
    int32_t index = 0;
    for (auto& [name, value] : sections) {
        keys.push_back(name);
        value = index++;
    }
    return keys;
}

int32_t SectionIndex(SectionMap& sections, const std::string& key)
{
    if (key.empty())
        return -1;
    try {
        return sections.emplace(key, 0).first->second;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

void SetNowFunction(NowFunction now)
{
    gNowFunction.store(now);
}

time_t Now()
{
    const NowFunction now = gNowFunction.load();
    return now != nullptr ? now() : time(nullptr);
}

std::vector<std::string> GetExtensionsForViewType(uint32_t viewType)
{
    switch (viewType) {
    case 0:
        return {"*.*"};
    case 1:
        return {".png", ".jpg", ".jpeg"};
    case 2:
    case 5:
        return {".ts", ".mpv", ".mp4"};
    case 3:
        return {".gif"};
    case 4:
    case 6:
    case 8:
    case 10:
        return {".mp4"};
    case 9:
        return {".mpa", ".m4a", ".mp4"};
    case 7:
    case 11:
        KTAVAssertionFailed();
        return {};
    default:
        return {};
    }
}

bool IsDateWithin(int64_t time, int32_t rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= KTCLibraryDateFilter::kRangeCount)
        return false;
    const time_t now = Now();
    KTCLibraryDateFilter filter(now);
    const time_t date = static_cast<time_t>(time);
    return filter.IsDateInRange(date, KTCLibraryDateFilter::GetRangeToken(rangeIndex));
}

int32_t GetDateCategory(int64_t time)
{
    const time_t now = Now();
    KTCLibraryDateFilter filter(now);
    const time_t date = static_cast<time_t>(time);
    const std::string token = filter.GetDateRangeToken(date);
    for (int32_t i = 0; i < KTCLibraryDateFilter::kRangeCount; ++i) {
        if (KTCLibraryDateFilter::GetRangeToken(i) == token)
            return i;
    }
    return 8;
}

int32_t GetRecordingDateCategory(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return GetDateCategory(metadata.mFile.mCreationDate);
}

int32_t GetSizeCategory(int64_t bytes)
{
    if (bytes < 536870912)
        return 0;
    if (bytes < 1073741824)
        return 1;
    if (bytes <= 4294967295LL)
        return 2;
    return 3;
}

int32_t GetDurationCategory(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    const double minutes = static_cast<double>(metadata.mFormat.mVideoDurationUsec) / 1000000.0 / 60.0;
    if (minutes <= 1)
        return 0;
    if (minutes <= 5)
        return 1;
    if (minutes <= 30)
        return 2;
    if (minutes <= 60)
        return 3;
    return 4;
}

std::string GetTitleSectionKey(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return FirstUpperByte(metadata.mContent.mTitle);
}

std::string GetGameSectionKey(const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return FirstUpperByte(metadata.mContent.mGame);
}

std::vector<std::string> BuildTitleSections(const std::vector<KTAV_Recording::KTAVRecordingMetaData>& recordings,
                                            SectionMap& sections)
{
    return BuildSections(recordings, sections, GetTitleSectionKey);
}

std::vector<std::string> BuildGameSections(const std::vector<KTAV_Recording::KTAVRecordingMetaData>& recordings,
                                           SectionMap& sections)
{
    return BuildSections(recordings, sections, GetGameSectionKey);
}

int32_t GetTitleSectionIndex(SectionMap& sections, const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return SectionIndex(sections, GetTitleSectionKey(metadata));
}

int32_t GetGameSectionIndex(SectionMap& sections, const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    return SectionIndex(sections, GetGameSectionKey(metadata));
}

}  // namespace KTCLibraryGrouping
