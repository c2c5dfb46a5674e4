#pragma once

#include <string>
#include <vector>

#include "engine/core/KTAVResult.h"
#include "portable-core/JSON/TJSON.h"

namespace KTAV_Recording {

// The tag list of a recording; tags compare byte for byte (case and blanks
// count), and the add and remove helpers never make a duplicate.
bool ContainsRecordingTag(const std::vector<std::string>& tags, const std::string& tag);
// OkNoDataChanged when present, else appended and Ok.
KTAVResult AddRecordingTag(std::vector<std::string>& tags, const std::string& tag);
// ErrNotFound when absent, else removed and Ok.
KTAVResult RemoveRecordingTag(std::vector<std::string>& tags, const std::string& tag);
TJSON RecordingTagsToJSON(const std::vector<std::string>& tags);
// The elements of an array in order (a non-string one gives an empty tag);
// anything but an array gives no tags.
std::vector<std::string> RecordingTagsFromJSON(const TJSON& value);

}  // namespace KTAV_Recording
