#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "engine/recording/metadata/KTAVRecordingMetaData.h"

// Stateless helpers with which library views sort and group recordings:
// file extensions per view type, date ranges relative to the present, and
// categories and section keys by size, duration, age, title or game.
namespace KTCLibraryGrouping {

// A section key (one byte of text) and its index in key order.
using SectionMap = std::map<std::string, int32_t>;

// Where the present comes from; time(NULL) unless set. A null function
// restores it. Only tests set another.
using NowFunction = time_t (*)();
void SetNowFunction(NowFunction now);
time_t Now();

std::vector<std::string> GetExtensionsForViewType(uint32_t viewType);

// Range indexes: 0 today, 1 yesterday, 2 this week, 3 last week, 4 this
// month, 5 last month, 6 this year, 7 last year, 8 none of them.
bool IsDateWithin(int64_t time, int32_t rangeIndex);
int32_t GetDateCategory(int64_t time);
int32_t GetRecordingDateCategory(const KTAV_Recording::KTAVRecordingMetaData& metadata);

// 0 below 512 MiB, 1 below 1 GiB, 2 up to 4 GiB - 1, 3 above.
int32_t GetSizeCategory(int64_t bytes);
// 0 up to one minute, 1 up to 5, 2 up to 30, 3 up to 60, 4 longer.
int32_t GetDurationCategory(const KTAV_Recording::KTAVRecordingMetaData& metadata);

// The first byte of the upper-cased title (game); empty for an empty one.
std::string GetTitleSectionKey(const KTAV_Recording::KTAVRecordingMetaData& metadata);
std::string GetGameSectionKey(const KTAV_Recording::KTAVRecordingMetaData& metadata);

// Refills sections with the recordings' keys numbered in key order; the keys in order.
std::vector<std::string> BuildTitleSections(const std::vector<KTAV_Recording::KTAVRecordingMetaData>& recordings,
                                            SectionMap& sections);
std::vector<std::string> BuildGameSections(const std::vector<KTAV_Recording::KTAVRecordingMetaData>& recordings,
                                           SectionMap& sections);

// The section of the recording's key; -1 for an empty key. A key the map
// lacks is added with index 0.
int32_t GetTitleSectionIndex(SectionMap& sections, const KTAV_Recording::KTAVRecordingMetaData& metadata);
int32_t GetGameSectionIndex(SectionMap& sections, const KTAV_Recording::KTAVRecordingMetaData& metadata);

}  // namespace KTCLibraryGrouping
