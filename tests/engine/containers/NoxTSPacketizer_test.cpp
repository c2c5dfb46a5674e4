// The transport-stream packetizer: packets and sections as exact bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/containers/NoxTSPacketizer.h"
#include "portable-core/base/NoxCrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Run(uint8_t byte, size_t count) { return Bytes(count, byte); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Values wrap after 255. The third packet of a 400-byte payload starts at byte 360, so it is
// expected as Counting(40, 104).
Bytes Counting(size_t count, uint8_t first = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// What a case writes into its destination and the size it answers.
struct Output {
    Bytes bytes;
    int32_t result;
};

struct Case {
    const char* name;
    // The packetizer call is kept as a function, so it runs inside the test and not while the
    // table is being built.
    std::function<Output()> run;
    Bytes expected;       // the whole output, or its first bytes when prefix
    int32_t result;
    bool prefix = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A negative `length` means the size of `data`. An explicit one lets a case pass a null pointer
// together with a length of 184, for which zeros are expected as payload.
Output Packets(int32_t pid, bool section, int32_t counter, const int64_t* pcr, const Bytes& data, bool unitStart,
               int32_t* leftover = nullptr, int32_t length = -1) {
    NoxTSPacketizer packetizer(pid, section);
    packetizer.SetContinuityCounter(counter);
    // A PCR needs 8 bytes of adaptation field: length, flags and 6 bytes of clock. The first of
    // the three packets therefore carries only 176 of the 400 data bytes, the second 184 and the
    // last 40.
    if (pcr) packetizer.SetPcr(pcr, 0);
    // The 0xEE filling makes bytes that the packetizer counts but does not write stand out in the
    // comparison.
    Bytes out(4 * 188, 0xEE);
    const int32_t n = packetizer.Packetize(data.empty() ? nullptr : data.data(), out.data(),
                                           length < 0 ? static_cast<int32_t>(data.size()) : length, unitStart,
                                           leftover);
    out.resize(static_cast<size_t>(n));
    return {out, n};
}

const int64_t kPcr = 0x123456789;  // 33 bits
// The upper 32 bits of the 33-bit base come first, 0x123456789 >> 1 = 0x91A2B3C4. The lowest bit,
// here 1, goes to the top of the fifth byte above six reserved ones, giving 0xFE. The extension is
// 0.
const Bytes kPcrField = {0x91, 0xA2, 0xB3, 0xC4, 0xFE, 0x00};

// In the fourth header byte, 0x10 marks payload, 0x20 an adaptation field, and the low four bits
// are the counter. Short PES data is padded in front by an adaptation field: 100 bytes leave 84,
// which are the length byte 83, a flags byte and 82 of 0xFF. With 183 bytes only a length byte of
// 0 fits. Section data is padded behind with 0xFF. A packet without payload has neither the unit
// start bit nor a counter step.
const Case kCases[] = {
    {"payload_only_packet", [] { return Packets(0x100, false, 5, nullptr, Counting(184), true); },
     Cat({{0x47, 0x41, 0x00, 0x15}, Counting(184)}), 188},
    {"pes_stuffing", [] { return Packets(0x100, false, 0, nullptr, Counting(100), false); },
     Cat({{0x47, 0x01, 0x00, 0x30, 83, 0x00}, Run(0xFF, 82), Counting(100)}), 188},
    {"section_fill", [] { return Packets(0x100, true, 0, nullptr, Counting(100), false); },
     Cat({{0x47, 0x01, 0x00, 0x10}, Counting(100), Run(0xFF, 84)}), 188},
    {"pes_leftover",
     [] {
         // Given a place to report it, the packetizer does not pad an incomplete packet but
         // answers with the bytes left over. The -1 shows whether the value was written, and
         // appending it to the output lets the byte comparison check it.
         int32_t leftover = -1;
         Output o = Packets(0x100, false, 0, nullptr, Counting(100), false, &leftover);
         o.bytes.push_back(static_cast<uint8_t>(leftover));
         return o;
     },
     {100}, 0},
    {"three_packets_with_pcr", [] { return Packets(0x64, false, 0, &kPcr, Counting(400), true); },
     Cat({{0x47, 0x40, 0x64, 0x30, 7, 0x10}, kPcrField, Counting(176),
          {0x47, 0x00, 0x64, 0x11}, Counting(184, 176),
          {0x47, 0x00, 0x64, 0x32, 143, 0x00}, Run(0xFF, 142), Counting(40, 104)}),
     3 * 188},
    {"pcr_alone_keeps_counter", [] { return Packets(0x64, false, 9, &kPcr, {}, true, nullptr, 0); },
     Cat({{0x47, 0x00, 0x64, 0x29, 183, 0x10}, kPcrField, Run(0xFF, 176)}), 188},
    {"nothing_without_pcr", [] { return Packets(0x64, false, 0, nullptr, {}, true, nullptr, 0); }, {}, 0},
    {"one_byte_adaptation", [] { return Packets(0x100, false, 0, nullptr, Counting(183), false); },
     Cat({{0x47, 0x01, 0x00, 0x30, 0x00}, Counting(183)}), 188},
    {"null_data_zeros", [] { return Packets(0x100, true, 0, nullptr, {}, true, nullptr, 184); },
     Cat({{0x47, 0x41, 0x00, 0x10}, Run(0x00, 184)}), 188},
    {"pes_header_no_pts",
     [] {
         Bytes out(19, 0xEE);
         // The length field counts what follows it, so it is 100 plus two flag bytes and the
         // header length byte. A PTS of 0 writes no time stamp.
         const int32_t n = NoxTSPacketizer::WritePesHeader(out.data(), 0xE0, 100, 0, 0, 0);
         out.resize(static_cast<size_t>(n));
         return Output{out, n};
     },
     {0x00, 0x00, 0x01, 0xE0, 0x00, 103, 0x80, 0x00, 0x00}, 9},
    {"pes_header_pts",
     [] {
         Bytes out(19, 0xEE);
         // 900000 is 27 × 32768 + 15264. Each part is shifted left by one with a marker bit of 1
         // behind it, giving 0x0037 and 0x7741 after the leading 0x21. The five bytes raise the
         // length to 108.
         const int32_t n = NoxTSPacketizer::WritePesHeader(out.data(), 0xC1, 100, 900000, 0, 0);
         out.resize(static_cast<size_t>(n));
         return Output{out, n};
     },
     {0x00, 0x00, 0x01, 0xC1, 0x00, 108, 0x80, 0x80, 0x05, 0x21, 0x00, 0x37, 0x77, 0x41}, 14},
    {"pes_header_pts_dts_unbounded",
     [] {
         Bytes out(19, 0xEE);
         // 70000 does not fit into the 16-bit length field, so 0 is written, which means
         // unbounded. With both times present, the PTS begins with 0x31 and the DTS with 0x11.
         const int32_t n = NoxTSPacketizer::WritePesHeader(out.data(), 0xE0, 70000, 900000, 897000, 1);
         out.resize(static_cast<size_t>(n));
         return Output{out, n};
     },
     {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x90, 0xC0, 0x0A, 0x31, 0x00, 0x37, 0x77, 0x41, 0x11, 0x00, 0x37, 0x5F,
      0xD1},
     19},
    {"pat",
     [] {
         Bytes out(32, 0xEE);
         const int32_t n = NoxTSPacketizer::WritePat(out.data(), 2, 50, 0, nullptr);
         // One byte beyond the answered size is kept, because the writer also puts 0xFF there. The
         // 17 bytes are a pointer byte, 12 section bytes and the CRC.
         out.resize(static_cast<size_t>(n) + 1);
         return Output{out, n};
     },
     {0x00, 0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x02, 0xE0, 0x32, 0xE5, 0x39, 0x3C, 0xD6, 0xFF},
     17},
    {"pmt_video_and_english_aac",
     [] {
         Bytes out(64, 0xEE);
         const NoxTSPacketizer::VideoStream video{0x100, 13, 0};
         const NoxTSPacketizer::AudioStream audio{0x101, 12, 0x656E67};
         const int32_t n = NoxTSPacketizer::WritePmt(out.data(), 2, 0x100, 1, &video, 1, &audio, false, 0, nullptr);
         // The last four bytes are the CRC and are left out here; SectionsCarryAValidCrc checks
         // them by calculation.
         out.resize(static_cast<size_t>(n) - 4);
         return Output{out, n};
     },
     {0x00, 0x02, 0xB0, 0x1D, 0x00, 0x02, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00, 0x0F,
      0xE1, 0x01, 0xF0, 0x06, 0x0A, 0x04, 0x65, 0x6E, 0x67, 0x00},
     33},
    {"pmt_hdmv_and_ac3_registrations",
     [] {
         Bytes out(96, 0xEE);
         const NoxTSPacketizer::AudioStream audio[2] = {{0x102, 22, 0}, {0x103, 6, 0}};
         // The last value is a four-character code, written out as a registration descriptor with
         // the letters 'ABCD'.
         const NoxTSPacketizer::OtherStream other{0x104, 0x06, 0, 0x41424344};
         const int32_t n = NoxTSPacketizer::WritePmtOneVideo(out.data(), 1, 0x100, 0x100, 99, 2, audio, false, 1,
                                                             &other);
         out.resize(static_cast<size_t>(n) - 4);
         return Output{out, n};
     },
     {0x00, 0x02, 0xB0, 0x39, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x06, 0x05, 0x04, 'H', 'D', 'M', 'V',
      0x02, 0xE1, 0x00, 0xF0, 0x00, 0x80, 0xE1, 0x02, 0xF0, 0x06, 0x05, 0x04, 'H', 'D', 'M', 'V', 0x06, 0xE1, 0x03,
      0xF0, 0x06, 0x05, 0x04, 'A', 'C', '-', '3', 0x06, 0xE1, 0x04, 0xF0, 0x06, 0x05, 0x04, 'A', 'B', 'C', 'D'},
     61},
    {"sdt_default_names",
     [] {
         Bytes out(64, 0xEE);
         const NoxTSPacketizer::Service service{1, 0x01, "", ""};
         const int32_t n = NoxTSPacketizer::WriteSdt(out.data(), 1, 2, &service, 1);
         out.resize(static_cast<size_t>(n) - 4);
         return Output{out, n};
     },
     Cat({{0x00, 0x42, 0xB0, 0x22, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x11, 0x48,
           0x0F, 0x01, 0x03, 'X', 'Y', 'Z', 0x09},
          Bytes{'S', 'e', 'r', 'v', 'i', 'c', 'e', ' ', '1'}}),
     38},
    {"sdt_nothing", [] {
         Bytes out(8, 0xEE);
         // Without services no section is written at all, not even an empty one.
         const int32_t n = NoxTSPacketizer::WriteSdt(out.data(), 1, 2, nullptr, 0);
         out.resize(static_cast<size_t>(n));
         return Output{out, n};
     },
     {}, 0},
};

class PacketizerBytes : public ::testing::TestWithParam<Case> {};

TEST_P(PacketizerBytes, AsSpecifiedByteForByte) {
    const Case& c = GetParam();
    const Output out = c.run();
    EXPECT_EQ(out.result, c.result);
    if (c.prefix) {
        ASSERT_GE(out.bytes.size(), c.expected.size());
        EXPECT_EQ(Bytes(out.bytes.begin(), out.bytes.begin() + static_cast<long>(c.expected.size())), c.expected);
    } else {
        EXPECT_EQ(out.bytes, c.expected);
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, PacketizerBytes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Packetizer, SectionsCarryAValidCrc) {
    Bytes pat(32), pmt(64), sdt(64);
    // The second program adds four bytes to the PAT, 17 + 4 = 21.
    const NoxTSPacketizer::Program more{3, 60};
    const int32_t patSize = NoxTSPacketizer::WritePat(pat.data(), 2, 50, 1, &more);
    const NoxTSPacketizer::AudioStream audio{0x101, 12, 0x656E67};
    const int32_t pmtSize = NoxTSPacketizer::WritePmtOneVideo(pmt.data(), 2, 100, 100, 13, 1, &audio, true, 0, nullptr);
    const NoxTSPacketizer::Service service{7, 1, "Maker", "Show"};
    const int32_t sdtSize = NoxTSPacketizer::WriteSdt(sdt.data(), 1, 1, &service, 1);
    EXPECT_EQ(patSize, 21);
    for (auto [bytes, size] : {std::pair{&pat, patSize}, {&pmt, pmtSize}, {&sdt, sdtSize}}) {
        // Over section and CRC the MPEG-2 CRC is 0; the section length fits.
        EXPECT_EQ(Crc32Mpeg2(bytes->data() + 1, size - 1, 0xFFFFFFFFu), 0u);
        // The 12-bit section length counts from the byte after itself. The pointer byte, the table
        // ID and the two length bytes make up the other 4.
        EXPECT_EQ(((((*bytes)[2] & 0x0F) << 8) | (*bytes)[3]) + 4, size);
        // The byte behind the section is written too, so a destination needs one byte more than
        // the answered size.
        EXPECT_EQ((*bytes)[static_cast<size_t>(size)], 0xFF);
    }
    // ATSC without HDMV streams: the GA94 registration.
    EXPECT_EQ(Bytes(pmt.begin() + 13, pmt.begin() + 19), (Bytes{0x05, 0x04, 'G', 'A', '9', '4'}));
}

TEST(Packetizer, CountersSizesAndPid) {
    NoxTSPacketizer packetizer(0x100, false);
    Bytes out(188 * 20);
    const Bytes data = Counting(184);
    // The counter has four bits, so 16 single-packet calls bring it back to 0.
    for (int i = 0; i < 16; ++i) packetizer.Packetize(data.data(), out.data(), 184, true, nullptr);
    EXPECT_EQ(packetizer.GetContinuityCounter(), 0);
    packetizer.SetPid(0x100, false);
    packetizer.Packetize(data.data(), out.data(), 184, true, nullptr);
    EXPECT_EQ(packetizer.GetContinuityCounter(), 1);
    packetizer.SetPid(0x1FFF, false);
    EXPECT_EQ(packetizer.GetContinuityCounter(), 0);
    // 0x1FFF is the null packet PID, on which the counter does not advance even when payload is
    // sent.
    packetizer.Packetize(data.data(), out.data(), 184, true, nullptr);
    EXPECT_EQ(packetizer.GetContinuityCounter(), 0);
    // The answer is one byte more than the packets need: 184 bytes count as two packets, 376 + 1,
    // and no data as one, 188 + 1.
    EXPECT_EQ(NoxTSPacketizer::GetPacketizedSize(184), 377);
    EXPECT_EQ(NoxTSPacketizer::GetPacketizedSize(0), 189);
    // A whole PES: header in front of the first payload bytes.
    NoxTSPacketizer pes(0x101, false);
    EXPECT_EQ(pes.PacketizePes(data.data(), out.data(), 0, 0xC0, 900000, 0), 0);
    // Stream ID 0xBC is refused, as is an empty payload: nothing is written and the answer is 0.
    EXPECT_EQ(pes.PacketizePes(data.data(), out.data(), 10, 0xBC, 900000, 0), 0);
    // The 14-byte header and 184 data bytes make 198, more than the 184 one packet can carry.
    EXPECT_EQ(pes.PacketizePes(data.data(), out.data(), 184, 0xC0, 900000, 0), 2 * 188);
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 18),
              (Bytes{0x00, 0x00, 0x01, 0xC0, 0x00, 192, 0x80, 0x80, 0x05, 0x21, 0x00, 0x37, 0x77, 0x41}));
    NoxTSPacketizer section(0, true);
    // A packetizer set up for sections does not accept a PES.
    EXPECT_EQ(section.PacketizePes(data.data(), out.data(), 10, 0xC0, 0, 0), 0);
}

} // namespace
