#include "tests/support/CTestDisplayEDID.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

// The display EDIDs the transmitter tests serve must themselves be sound:
// edid-decode checks each for conformity.
TEST(DisplayEDIDFixturesTest, EveryFixturePassesEdidDecode)
{
    using Kind = CTestDisplayEDID::Kind;
    const std::pair<Kind, std::vector<const char*>> fixtures[] = {
        {Kind::HdmiWithAudio, {"Audio Data Block", "Vendor-Specific Data Block (HDMI)", "Basic audio support"}},
        {Kind::HdmiYCbCr444, {"Supports YCbCr 4:4:4", "Vendor-Specific Data Block (HDMI)"}},
        {Kind::Dvi, {"Digital display"}},
    };
    CTestTemporaryFolder folder("edid");
    for (const auto& [kind, expected] : fixtures) {
        const std::vector<uint8_t> edid = CTestDisplayEDID::Make(kind);
        EXPECT_EQ(edid.size(), kind == Kind::Dvi ? 128u : 256u);
        const std::string path = folder.Path("display.bin");
        CTestMediaTools::WriteFile(path, edid);
        int status = -1;
        const std::string report = CTestMediaTools::Run("edid-decode --check " + path, status, true);
        EXPECT_EQ(status, 0) << report;
        EXPECT_NE(report.find("EDID conformity: PASS"), std::string::npos) << report;
        EXPECT_EQ(report.find("Warnings:"), std::string::npos) << report;
        for (const char* text : expected)
            EXPECT_NE(report.find(text), std::string::npos) << text;
        if (kind == Kind::Dvi) {
            EXPECT_EQ(report.find("CTA-861"), std::string::npos);
        }
    }
}

} // namespace
