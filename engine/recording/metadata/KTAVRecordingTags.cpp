/*
 * Keeps a recording's tags as a plain vector searched from the front, and turns it into a JSON
 * array and back in the same order.
 */
#include "engine/recording/metadata/KTAVRecordingTags.h"

#include <algorithm>

namespace KTAV_Recording {

bool ContainsRecordingTag(const std::vector<std::string>& tags, const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

KTAVResult AddRecordingTag(std::vector<std::string>& tags, const std::string& tag) {
    if (ContainsRecordingTag(tags, tag)) {
        return KTAVResult(KTAVResult::OkNoDataChanged);
    }
    tags.push_back(tag);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult RemoveRecordingTag(std::vector<std::string>& tags, const std::string& tag) {
    // Only the first match is erased: removing "a" from "a", "b", "a" leaves "b", "a".
    auto it = std::find(tags.begin(), tags.end(), tag);
    if (it == tags.end()) {
        return KTAVResult(KTAVResult::ErrNotFound);
    }
    tags.erase(it);
    return KTAVResult(KTAVResult::Ok);
}

TJSON RecordingTagsToJSON(const std::vector<std::string>& tags) {
    TJSON array = TJSON::EmptyArray();
    for (const std::string& tag : tags) {
        array.AppendString(tag);
    }
    return array;
}

std::vector<std::string> RecordingTagsFromJSON(const TJSON& value) {
    std::vector<std::string> tags;
    if (!value.IsArray()) {
        return tags;
    }
    const int count = value.GetCount();
    // A negative count is clamped to 0, since cast to size_t it would become a huge size and make
    // reserve throw.
    tags.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        TJSON element = value.GetElement(i);
        // An empty tag holds the place of a non-string element, so ["a", 7] gives two tags.
        tags.push_back(element.IsString() ? element.GetString() : std::string());
    }
    return tags;
}

}  // namespace KTAV_Recording
