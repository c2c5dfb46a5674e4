/*
 * Checks the name, clip number and main flag that MakeRecordingFileName gives for several
 * recording types, at a fixed time in a fixed zone.
 */
#include "engine/pipelines/KTAVRecordingFileName.h"
#include "tests/engine/pipelines/KTAVFixedRecordingZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// 5 March 2024, 14:03:09 in a fixed zone one hour east of UTC.
class KTAVRecordingFileNameTest : public ::testing::Test {
protected:
    // Names contain local time, so the zone is fixed for the length of a test; 13:03 UTC then
    // reads as 14-03.
    void SetUp() override { mZone.emplace(); }
    void TearDown() override { mZone.reset(); }

    static constexpr std::time_t kNow = 1709643789; // 2024-03-05 13:03:09 UTC
    std::optional<KTAVFixedRecordingZone> mZone;
};

} // namespace

TEST_F(KTAVRecordingFileNameTest, NamesFollowTheRecordingType)
{
    struct Case {
        int32_t type;
        std::string name;
        int32_t clipNumber;
        bool main;
    };
    const Case cases[] = {
        {1, "Recording_2024-03-05_14-03-09-0", 0, true},
        {2, "Subtrack_ID-A", 1, false},
        {4, "_Tidebank_Subtrack_ID-A", 2, false},
        {3, "_Tidebank", 0, true},
        // Same second, next number.
        {1, "Recording_2024-03-05_14-03-09-1", 0, true},
        {9, "Recording_", 0, false},
    };
    // Shared by the cases, so their order matters: types 2 and 4 raise it to 1 and 2, the others
    // leave it alone.
    int32_t subtracks = 0;
    for (const Case& c : cases) {
        const KTAVRecordingFileName name = MakeRecordingFileName(c.type, "ID-A", subtracks, kNow);
        EXPECT_EQ(name.mName, c.name) << c.type;
        EXPECT_EQ(name.mClipNumber, c.clipNumber) << c.type;
        EXPECT_EQ(name.mMain, c.main) << c.type;
    }
    EXPECT_EQ(subtracks, 2);
}
