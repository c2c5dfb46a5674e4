#pragma once

#include <optional>
#include <string>
#include <vector>

// One offered version of an update feed: its title, version texts and the
// page that tells about it (the item's link, else its release notes).
struct SUAppcastItem {
    std::string title;
    // The build version ("sparkle:version" of the item or its enclosure).
    std::string versionString;
    std::string displayVersionString;
    std::string infoURL;
};

// An update feed: an RSS document whose channel holds the items in the
// feed's order.
class SUAppcast {
public:
    // The items; none (with why in error) when the text is no such feed.
    static std::optional<std::vector<SUAppcastItem>> Parse(const std::string& xml, std::string* error = nullptr);
    // Compares dotted version texts by their numbers ("2.10" > "2.9");
    // parts that are not numbers compare as text. -1, 0 or 1.
    static int CompareVersions(const std::string& a, const std::string& b);
};
