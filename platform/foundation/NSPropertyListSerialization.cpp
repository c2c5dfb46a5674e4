#include "platform/foundation/NSPropertyListSerialization.h"

#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* TextOf(const tinyxml2::XMLElement& element)
{
    const char* text = element.GetText();
    return text ? text : "";
}

std::optional<nlohmann::json> ReadValue(const tinyxml2::XMLElement& element, int depth)
{
    // Nesting deeper than this is no property list anyone writes; refusing it
    // keeps the recursion bounded.
    if (depth > 256)
        return std::nullopt;
    const char* name = element.Name();
    if (std::strcmp(name, "dict") == 0) {
        nlohmann::json object = nlohmann::json::object();
        for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            if (std::strcmp(child->Name(), "key") != 0)
                return std::nullopt;
            const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
            if (!valueElement)
                return std::nullopt;
            std::optional<nlohmann::json> value = ReadValue(*valueElement, depth + 1);
            if (!value)
                return std::nullopt;
            object[TextOf(*child)] = std::move(*value);
            child = valueElement;
        }
        return object;
    }
    if (std::strcmp(name, "array") == 0) {
        nlohmann::json array = nlohmann::json::array();
        for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            std::optional<nlohmann::json> value = ReadValue(*child, depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
        }
        return array;
    }
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0)
        return nlohmann::json(TextOf(element));
    if (std::strcmp(name, "integer") == 0) {
        const char* text = TextOf(element);
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE)
            return std::nullopt;
        return nlohmann::json(static_cast<int64_t>(value));
    }
    if (std::strcmp(name, "real") == 0) {
        const char* text = TextOf(element);
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end == text || *end != '\0')
            return std::nullopt;
        return nlohmann::json(value);
    }
    if (std::strcmp(name, "true") == 0)
        return nlohmann::json(true);
    if (std::strcmp(name, "false") == 0)
        return nlohmann::json(false);
    return std::nullopt;
}

std::optional<nlohmann::json> ReadDocument(tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return std::nullopt;
    if (std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
        if (!root)
            return std::nullopt;
    }
    return ReadValue(*root, 0);
}

} // namespace

std::optional<nlohmann::json> NSPropertyListSerialization::propertyListWithContentsOfFile(const std::string& path)
{
    std::string xml;
    const int error = PosixReadRegularFile(path, xml);
    if (error != 0) {
        if (error != ENOENT && error != ENOTDIR)
            NSLog("Could not read the property list %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return std::nullopt;
    }
    return propertyListWithData(xml);
}

std::optional<nlohmann::json> NSPropertyListSerialization::propertyListWithData(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
        return std::nullopt;
    return ReadDocument(document);
}
