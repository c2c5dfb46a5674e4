// Every damaged text of the corpus goes through each reader entry point;
// what comes out must write as text that strict readers take, and the text
// must be stable from the second write on (the first may still drop bytes
// that are not UTF-8).

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/JSON/TJSON.h"

namespace {

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(PONTARO_JSON_CORPUS_DIR))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TJSON Reread(const std::string& text)
{
    return TJSON::Parse(text.data(), text.size(), nullptr);
}

void CheckStable(const TJSON& value, const std::string& label)
{
    int level = 0;
    const std::string first = value.ToString(nullptr);
    EXPECT_TRUE(nlohmann::json::accept(first)) << label << ": " << first;
    EXPECT_TRUE(nlohmann::json::accept(value.ToString(&level))) << label;
    const std::string second = Reread(first).ToString(nullptr);
    EXPECT_EQ(Reread(second).ToString(nullptr), second) << label;
    level = 0;
    EXPECT_EQ(Reread(Reread(second).ToString(&level)).ToString(nullptr), second) << label;
}

TEST(JSONCorpusTest, DamagedTextsReadSafely)
{
    const auto files = CorpusFiles();
    ASSERT_GE(files.size(), 20u);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        const std::string label = file.filename().string();

        // A heap copy of exactly the text's bytes, so ASan sees any read past it.
        std::vector<char> exact(text.begin(), text.end());
        bool whole = true;
        CQJSONObject* object = ParseObjectText(exact.data(), exact.size(), &whole);
        CheckStable(TJSON(object, true), label + " object");
        CQJSONArray* array = ParseArrayText(exact.data(), exact.size(), &whole);
        CheckStable(TJSON(array, true), label + " array");
        CheckStable(TJSON(text), label + " text");
        if (label.rfind("damaged-", 0) == 0) {
            TJSON::Parse(exact.data(), exact.size(), &whole);
            EXPECT_FALSE(whole) << label;
        }
    }
}

} // namespace
