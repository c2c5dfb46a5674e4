// Reads arbitrary bytes as a property list, the form of a bundle's
// "Info.plist" and of the application's defaults: damaged XML, keys without
// values, values of no known kind, deep nesting, numbers out of range.
// Besides crashes and bad memory access it stops when a value read is not
// one of the kinds a property list holds (dictionary, array, string,
// integer, real, true, false), when it nests deeper than the reader's bound,
// or when the file reader the bundles use answers other than the reader of
// the same bytes in memory.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzFiles.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

constexpr const char* kTarget = "property_list_fuzzer";

// The reader refuses nesting past 256 levels below the root value.
constexpr int kDeepest = 257;

void CheckValue(const nlohmann::json& value, int depth)
{
    if (depth > kDeepest)
        FuzzFiles::Fail(kTarget, "a value nested past the reader's bound");
    if (value.is_object() || value.is_array()) {
        for (const nlohmann::json& child : value)
            CheckValue(child, depth + 1);
        return;
    }
    if (!value.is_string() && !value.is_number_integer() && !value.is_number_float() && !value.is_boolean())
        FuzzFiles::Fail(kTarget, "a value of no property list kind");
}

// Equal values, a NaN real equal to itself.
bool Same(const nlohmann::json& a, const nlohmann::json& b)
{
    if (a.is_number_float() && b.is_number_float() && std::isnan(a.get<double>()) && std::isnan(b.get<double>()))
        return true;
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.is_object()) {
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !Same(*i, *j))
                return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<nlohmann::json> read = NSPropertyListSerialization::propertyListWithData(text);
    if (read)
        CheckValue(*read, 1);

    static const std::string path = FuzzFiles::Folder(kTarget) + "/Info.plist";
    FuzzFiles::WriteFile(path, data, size);
    const std::optional<nlohmann::json> fromFile = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
    if (fromFile.has_value() != read.has_value() || (read && !Same(*fromFile, *read)))
        FuzzFiles::Fail(kTarget, "the file reader and the reader in memory differ");
    return 0;
}
