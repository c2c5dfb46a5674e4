/*
 * Builds the EDID bytes of the test displays from a 128-byte base block and, for the HDMI kinds,
 * one CTA extension of the same size. Make picks the feature flags and data blocks for a kind,
 * joins the blocks and sets the checksums last, as they depend on all the other bytes of their
 * block.
 */
#include "tests/support/CTestDisplayEDID.h"

#include <numeric>

namespace {

// The pieces must add up to exactly 128 bytes: 54 up to the timings, four descriptors of 18, then
// the extension count and the checksum. Changing the length of one piece shifts all that follow.
std::vector<uint8_t> BaseBlock(uint8_t features, uint8_t extensions)
{
    std::vector<uint8_t> b = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x41, 0xD4, 0x01, 0x00, 1,    0,
                              0,    0,    1,    30,   1,    3,    0x80, 0x35, 0x1E, 0x78, features};
    const uint8_t chromaticity[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    b.insert(b.end(), chromaticity, chromaticity + 10);
    b.insert(b.end(), {0x20, 0x00, 0x00});
    for (int i = 0; i < 8; ++i)
        b.insert(b.end(), {0x01, 0x01});
    // 1920x1080 at 60, 148.5 MHz, both syncs positive.
    b.insert(b.end(), {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x13, 0x2B, 0x21,
                       0x00, 0x00, 0x1E});
    // Range limits 48-76 Hz, 30-83 kHz, 170 MHz.
    b.insert(b.end(), {0, 0, 0, 0xFD, 0, 0x30, 0x4C, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20,
                       0x20});
    b.insert(b.end(), {0, 0, 0, 0xFC, 0, 'P', 'o', 'n', 't', 'a', 'r', 'o', ' ', 'D', 'i', 's', 'p', 0x0A});
    b.insert(b.end(), {0, 0, 0, 0x10, 0});
    // Pads the last descriptor, 5 bytes so far, to 18.
    b.insert(b.end(), 13, 0);
    b.push_back(extensions);
    // Holds the place of the checksum until FixChecksum fills it.
    b.push_back(0);
    return b;
}

// The third byte is the offset at which the data blocks end, counting the 4 header bytes: 23 bytes
// of blocks give 27. Blocks may take up to 123 bytes, since the resize cuts at 128 and the last
// byte belongs to the checksum.
std::vector<uint8_t> CtaBlock(uint8_t flags, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> e = {0x02, 0x03, static_cast<uint8_t>(4 + blocks.size()), flags};
    e.insert(e.end(), blocks.begin(), blocks.end());
    e.resize(128, 0);
    return e;
}

} // namespace

void CTestDisplayEDID::FixChecksum(std::vector<uint8_t>& edid, size_t offset)
{
    // Adds the first 127 bytes; the low byte of the negated sum brings the total to a multiple of
    // 256. A sum of 0x1FE gives 0x02. The vector must hold 128 bytes from offset on.
    const unsigned sum = std::accumulate(edid.begin() + offset, edid.begin() + offset + 127, 0u);
    edid[offset + 127] = static_cast<uint8_t>(-sum);
}

std::vector<uint8_t> CTestDisplayEDID::Make(Kind kind)
{
    // VICs 16, 4, 31, 3, 1.
    const std::vector<uint8_t> video = {0x45, 0x10, 0x04, 0x1F, 0x03, 0x01};
    // HDMI vendor block (physical address 1.0.0.0), then the video capability block.
    const std::vector<uint8_t> hdmi = {0x65, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xE2, 0x00, 0xCA};
    std::vector<uint8_t> edid;
    std::vector<uint8_t> blocks = video;
    switch (kind) {
    case Kind::HdmiWithAudio: {
        edid = BaseBlock(0x06, 1);
        blocks.insert(blocks.end(), {0x23, 0x09, 0x07, 0x07, 0x83, 0x01, 0x00, 0x00});
        blocks.insert(blocks.end(), hdmi.begin(), hdmi.end());
        const std::vector<uint8_t> cta = CtaBlock(0xC1, blocks);
        edid.insert(edid.end(), cta.begin(), cta.end());
        break;
    }
    case Kind::HdmiYCbCr444: {
        edid = BaseBlock(0x1E, 1);
        blocks.insert(blocks.end(), hdmi.begin(), hdmi.end());
        const std::vector<uint8_t> cta = CtaBlock(0xB1, blocks);
        edid.insert(edid.end(), cta.begin(), cta.end());
        break;
    }
    case Kind::Dvi:
        edid = BaseBlock(0x06, 0);
        break;
    }
    FixChecksum(edid, 0);
    // The DVI kind has no second block, and a checksum at 128 would reach past its end.
    if (edid.size() > 128)
        FixChecksum(edid, 128);
    return edid;
}
