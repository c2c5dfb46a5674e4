/*
 * Feeds made-up display EDIDs through the simulated board's DDC, or straight to the block parser,
 * and checks the summary left in HdmiTxState. HdmiTx_ReadEdid is compared with the text
 * edid-decode prints for the same bytes, so the expected values come from an independent reading.
 * Hand-built extension blocks then test the parser's bounds and which block's data wins. Tests
 * that alter a base block repair its checksum, unless a bad checksum is what they test.
 */
#include "engine/usb/chip/HdmiTx.h"

#include "tests/support/CTestDisplayEDID.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = CTestDisplayEDID::Kind;
using Variant = IOUSBSimulatedSorrelFabric::TransmitterVariant;

// The search resumes one character after each hit, so overlapping matches count too.
size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// The summary read over the DDC agrees with edid-decode's reading of the
// same display.
TEST(HdmiTxEdidTest, TheSummaryAgreesWithEdidDecode)
{
    CTestTemporaryFolder folder("tx-edid");
    for (Kind kind : {Kind::HdmiWithAudio, Kind::HdmiYCbCr444, Kind::Dvi}) {
        const std::vector<uint8_t> edid = CTestDisplayEDID::Make(kind);
        const std::string path = folder.Path("display.bin");
        CTestMediaTools::WriteFile(path, edid);
        int status = -1;
        const std::string report = CTestMediaTools::Run("edid-decode " + path, status, true);
        // An ASSERT ends the whole test, so a tool that fails on one display also skips the
        // displays after it.
        ASSERT_EQ(status, 0) << report;

        SimulatedChipBoard board;
        board.fabric.SetTransmitter(Variant::Variant1);
        board.fabric.SetDisplay(edid);
        HdmiTxState& tx = board.Tx();
        ASSERT_TRUE(HdmiTx_ReadEdid(tx));
        const bool hdmi = report.find("Vendor-Specific Data Block (HDMI)") != std::string::npos;
        EXPECT_EQ(tx.hdmiVendorBlockSeen, hdmi ? 1 : 0);
        EXPECT_EQ((tx.ceaFlags & 0x40) != 0, report.find("Basic audio support") != std::string::npos);
        EXPECT_EQ((tx.ceaFlags & 0x20) != 0, report.find("Supports YCbCr 4:4:4") != std::string::npos);
        EXPECT_EQ((tx.ceaFlags & 0x10) != 0, report.find("Supports YCbCr 4:2:2") != std::string::npos);
        EXPECT_EQ(tx.shortAudioDescriptorCount, Occurrences(report, "Max channels:"));
        if (tx.shortAudioDescriptorCount) {
            // The low three bits of a descriptor's first byte hold the channel count less one:
            // 0x09 & 7 is 1, printed as 2 channels.
            EXPECT_NE(report.find("Max channels: " + std::to_string((tx.shortAudioDescriptors[0] & 7) + 1)),
                      std::string::npos);
        }
        EXPECT_EQ(std::vector<uint8_t>(tx.edidBlock, tx.edidBlock + 128),
                  std::vector<uint8_t>(edid.begin(), edid.begin() + 128));
        // Chunks of 32 bytes, block n at segment n / 2, offset n x 128.
        const auto reads = board.fabric.ddcReads;
        // A 256-byte EDID takes 8 reads, so read 4 is the first one of block 1.
        ASSERT_EQ(reads.size(), edid.size() / 32);
        if (edid.size() > 128) {
            EXPECT_EQ(reads[4][0], 0);
            EXPECT_EQ(reads[4][1], 128);
        }
    }
}

// Lays the data blocks from byte 4 on and sets byte 2 to the offset just past them: four bytes
// give 8. A nonzero end replaces that offset, even with one outside the block. Byte 127 gets no
// checksum.
std::vector<uint8_t> Cea(std::initializer_list<uint8_t> blocks, uint8_t end = 0)
{
    std::vector<uint8_t> block(128, 0);
    block[0] = 2;
    block[1] = 3;
    block[3] = 0x40;
    size_t at = 4;
    for (uint8_t byte : blocks)
        block[at++] = byte;
    block[2] = end ? end : static_cast<uint8_t>(at);
    return block;
}

TEST(HdmiTxEdidTest, CeaBlocksParseWithinTheirBounds)
{
    SimulatedChipBoard board;
    HdmiTxState& tx = board.Tx();
    // Audio block of 7 bytes: two descriptors, the seventh byte is read as
    // the next header (a zero-length block).
    auto audio = Cea({0x27, 0x09, 0x07, 0x07, 0x0F, 0x7F, 0x07, 0x00, 0x63, 0x03, 0x0C, 0x00});
    EXPECT_TRUE(HdmiTx_ParseCeaBlock(tx, audio.data()));
    EXPECT_EQ(tx.shortAudioDescriptorCount, 2);
    // Descriptors are stored three bytes apiece, so index 3 is the first byte of the second one.
    EXPECT_EQ(tx.shortAudioDescriptors[3], 0x0F);
    // The identifier comes low byte first: 03 0C 00 reads as 0x000C03.
    EXPECT_EQ(tx.ieeeOUI, 0x000C03u);
    EXPECT_EQ(tx.edidValid, 1);

    auto other = Cea({0x63, 0x03, 0x0C, 0x01});
    EXPECT_TRUE(HdmiTx_ParseCeaBlock(tx, other.data()));
    EXPECT_EQ(tx.ieeeOUI, 0x010C03u);

    // A data-block end beyond the block and a block running off its end.
    auto lying = Cea({}, 255);
    // 0x3F is tag 1 (audio) with length 31, so the walk has to stop at byte 128, not at the
    // claimed 255.
    for (size_t i = 4; i < 128; ++i)
        lying[i] = 0x3F;
    EXPECT_TRUE(HdmiTx_ParseCeaBlock(tx, lying.data()));
    lying[124] = 0x7F;
    EXPECT_TRUE(HdmiTx_ParseCeaBlock(tx, lying.data()));
    auto shortAudio = Cea({}, 255);
    // The zeros before it are zero-length blocks, which lead the walk here one byte at a time; 31
    // bytes are then announced with 7 left.
    shortAudio[120] = 0x3F;
    EXPECT_TRUE(HdmiTx_ParseCeaBlock(tx, shortAudio.data()));

    auto notCea = Cea({});
    notCea[1] = 1;
    EXPECT_FALSE(HdmiTx_ParseCeaBlock(tx, notCea.data()));
}

TEST(HdmiTxEdidTest, BlocksAfterTheHdmiVendorBlockAreReadButNotParsed)
{
    std::vector<uint8_t> edid = CTestDisplayEDID::Make(Kind::HdmiWithAudio);
    edid[126] = 2;
    CTestDisplayEDID::FixChecksum(edid, 0);
    std::vector<uint8_t> second = Cea({0x63, 0x03, 0x0C, 0x01});
    edid.insert(edid.end(), second.begin(), second.end());

    SimulatedChipBoard board;
    board.fabric.SetTransmitter(Variant::Variant2);
    board.fabric.SetDisplay(edid);
    EXPECT_TRUE(HdmiTx_ReadEdid(board.Tx()));
    EXPECT_EQ(board.Tx().hdmiVendorBlockSeen, 1);
    // The last extension carries 0x010C03, so parsing it would have changed this value.
    EXPECT_EQ(board.Tx().ieeeOUI, 0x000C03u);
    // Three blocks of four reads; read 8 opens block 2, whose offset 256 wraps to 0 in the next
    // segment.
    EXPECT_EQ(board.fabric.ddcReads.size(), 12u);
    EXPECT_EQ(board.fabric.ddcReads[8][0], 1) << "block 2 is in segment 1";
    EXPECT_EQ(board.fabric.ddcReads[8][1], 0);
}

TEST(HdmiTxEdidTest, BaseBlockChecks)
{
    std::vector<uint8_t> dvi = CTestDisplayEDID::Make(Kind::Dvi);
    EXPECT_TRUE(HdmiTx_IsValidBaseBlock(dvi.data(), false));
    std::vector<uint8_t> analog = dvi;
    // Bit 7 of byte 20 marks a digital input. The checksum is repaired so that this bit alone
    // decides the result.
    analog[20] = 0x00;
    CTestDisplayEDID::FixChecksum(analog, 0);
    EXPECT_FALSE(HdmiTx_IsValidBaseBlock(analog.data(), false));
    EXPECT_TRUE(HdmiTx_IsValidBaseBlock(analog.data(), true)) << "receiver sense";
    std::vector<uint8_t> sum = dvi;
    // The checksum stays wrong here, and the flag that lets an analog display pass does not excuse
    // it.
    sum[50] ^= 0x10;
    EXPECT_FALSE(HdmiTx_IsValidBaseBlock(sum.data(), true));
}

} // namespace
