// Every damaged text of the corpus goes through each reader entry point;
// what comes out must write as text that strict readers take, and reading
// that text again must give the same text.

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

void CheckStable(const TJSON& value, const std::string& label)
{
    int level = 0;
    for (const std::string& text : {value.ToString(nullptr), value.ToString(&level)}) {
        EXPECT_TRUE(nlohmann::json::accept(text)) << label << ": " << text;
        const TJSON again = TJSON::Parse(text.data(), text.size(), nullptr);
        EXPECT_EQ(again.ToString(nullptr), value.ToString(nullptr)) << label;
    }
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
