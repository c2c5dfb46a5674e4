/*
 * Turns feed text into a list of offered versions and puts version texts in order. Parsing walks
 * the rss, channel and item elements with tinyxml2 and copies the texts out, so the results
 * outlive the document. A missing element or attribute inside an item becomes an empty string;
 * damaged XML or an absent channel fails the whole parse. The comparison splits both versions into
 * parts and decides at the first pair that differs.
 */
#include "platform/updater/SUAppcast.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

std::string Text(const tinyxml2::XMLElement* element)
{
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

std::string Attribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

// Splits at dots, dashes and spaces and keeps empty parts: "1.2-b" gives "1", "2" and "b", and an
// empty text gives one empty part, so the result has at least one entry.
std::vector<std::string> Parts(const std::string& version)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : version) {
        if (c == '.' || c == '-' || c == ' ') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// At most 18 digits pass, which always fit a long long, so std::stoll in CompareVersions cannot
// throw. Longer digit runs compare as text.
bool IsNumber(const std::string& text)
{
    return !text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::optional<std::vector<SUAppcastItem>> SUAppcast::Parse(const std::string& xml, std::string* error)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        if (error != nullptr)
            *error = std::string("the update feed is damaged: ") + document.ErrorStr();
        return std::nullopt;
    }
    const tinyxml2::XMLElement* rss = document.FirstChildElement("rss");
    const tinyxml2::XMLElement* channel = rss != nullptr ? rss->FirstChildElement("channel") : nullptr;
    if (channel == nullptr) {
        if (error != nullptr)
            *error = "the update feed has no channel";
        return std::nullopt;
    }
    std::vector<SUAppcastItem> items;
    for (const tinyxml2::XMLElement* item = channel->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item")) {
        SUAppcastItem entry;
        entry.title = Text(item->FirstChildElement("title"));
        const tinyxml2::XMLElement* enclosure = item->FirstChildElement("enclosure");
        entry.versionString = Text(item->FirstChildElement("sparkle:version"));
        // The item's own element wins and the enclosure's attribute is the fallback. The enclosure
        // may be null here, which Attribute turns into an empty string.
        if (entry.versionString.empty())
            entry.versionString = Attribute(enclosure, "sparkle:version");
        entry.displayVersionString = Text(item->FirstChildElement("sparkle:shortVersionString"));
        if (entry.displayVersionString.empty())
            entry.displayVersionString = Attribute(enclosure, "sparkle:shortVersionString");
        entry.infoURL = Text(item->FirstChildElement("link"));
        if (entry.infoURL.empty())
            entry.infoURL = Text(item->FirstChildElement("sparkle:releaseNotesLink"));
        items.push_back(std::move(entry));
    }
    // A channel without items gives an empty list, which is a success and not nullopt.
    return items;
}

int SUAppcast::CompareVersions(const std::string& a, const std::string& b)
{
    const std::vector<std::string> left = Parts(a);
    const std::vector<std::string> right = Parts(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The shorter version is padded with "0", so "1.2" and "1.2.0" are equal.
        const std::string l = i < left.size() ? left[i] : "0";
        const std::string r = i < right.size() ? right[i] : "0";
        // Comparing values ignores leading zeros: "1.02" and "1.2" tie, since both second parts
        // are 2.
        if (IsNumber(l) && IsNumber(r)) {
            const long long x = std::stoll(l);
            const long long y = std::stoll(r);
            if (x != y)
                return x < y ? -1 : 1;
        } else if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    return 0;
}
