#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/JSON/CQJSONScan.h"
#include "portable-core/JSON/CQJSONScalars.h"
#include "portable-core/JSON/CQJSONObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The string reader's run scan, 16 bytes a step, held to its scalar
// reference on every length, start alignment and position of the byte that
// ends the run.

namespace {

TEST(CQJSONScan, RunLengthMatchesTheScalarFormEverywhere)
{
    // Bytes that end a run, and plain ones at the edges of the plain range.
    const unsigned char enders[] = {'"', '\\', 0x00, 0x01, 0x1F, 0x80, 0xC3, 0xFF};
    const unsigned char plains[] = {0x20, 'a', '~', 0x7F};
    std::vector<unsigned char> storage(128 + 16);
    for (size_t start = 0; start < 16; ++start) {
        unsigned char* base = storage.data() + start;
        for (size_t length = 0; length <= 70; ++length) {
            for (size_t i = 0; i < length; ++i)
                base[i] = plains[(i + start) % 4];
            const unsigned char* end = base + length;
            ASSERT_EQ(CQJSONPlainRunLength(base, end), length) << start << " " << length;
            for (size_t at = 0; at < length; ++at) {
                for (unsigned char ender : enders) {
                    const unsigned char kept = base[at];
                    base[at] = ender;
                    ASSERT_EQ(CQJSONPlainRunLength(base, end), CQJSONPlainRunLengthScalar(base, end))
                        << "start " << start << " length " << length << " at " << at << " byte " << int(ender);
                    ASSERT_EQ(CQJSONPlainRunLengthScalar(base, end), at);
                    base[at] = kept;
                }
            }
        }
    }
}

// Long strings read through the scan keep every byte and every escape.
TEST(CQJSONScan, LongStringsReadWhole)
{
    for (size_t length : {15u, 16u, 17u, 31u, 33u, 1000u}) {
        std::string plain;
        for (size_t i = 0; i < length; ++i)
            plain += static_cast<char>('a' + i % 26);
        const std::string texts[] = {plain, plain + "\\n" + plain, plain + "\xC3\xA9" + plain};
        const std::string expected[] = {plain, plain + "\n" + plain, plain + "\xC3\xA9" + plain};
        for (size_t k = 0; k < 3; ++k) {
            const std::string json = "{\"s\":\"" + texts[k] + "\"}";
            bool whole = false;
            CQJSONObject* object = ParseObjectText(json.c_str(), json.size(), &whole);
            EXPECT_TRUE(whole);
            const CQJSON* value = object->PeekMember("s");
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetString(), expected[k]) << length << " " << k;
            object->Release();
        }
    }
}

} // namespace
