// Feeds arbitrary bytes to the JSON readers. Besides crashes and bad memory
// access it stops on output that a strict reader refuses, or whose text is
// not stable once written: the first write may still drop bytes that are not
// UTF-8 (which can reorder or merge member names), every later round trip
// must give the same text.

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/JSON/TJSON.h"

namespace {

TJSON Reread(const std::string& text)
{
    return TJSON::Parse(text.data(), text.size(), nullptr);
}

void CheckOutput(const TJSON& value)
{
    int level = 0;
    const std::string first = value.ToString(nullptr);
    if (!nlohmann::json::accept(first) || !nlohmann::json::accept(value.ToString(&level)))
        abort();
    const std::string second = Reread(first).ToString(nullptr);
    level = 0;
    if (Reread(second).ToString(nullptr) != second ||
        Reread(Reread(second).ToString(&level)).ToString(nullptr) != second)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    bool whole = false;
    CheckOutput(TJSON(ParseObjectText(text, size, &whole), true));
    CheckOutput(TJSON(ParseArrayText(text, size, &whole), true));
    const TJSON value = TJSON::Parse(text, size, &whole);
    CheckOutput(value);
    CheckOutput(value.Clone());
    return 0;
}
