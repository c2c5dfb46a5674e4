/*
 * Cuts PES units and table sections into 188-byte transport stream packets, and builds the PES
 * headers and the PAT, PMT and SDT sections that go into them. Both Packetize and PacketizePes end
 * in PacketizeUnit, which treats header and data as one run of bytes. PID, mode, continuity
 * counter and PCR persist from call to call, so the order of calls shapes the output. The table
 * writers use none of that state: they fill a caller's buffer, starting with the pointer field,
 * and return the size to packetize.
 */
#include "engine/containers/NoxTSPacketizer.h"

#include "portable-core/base/NoxCrc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kHeaderSize = 4;
constexpr int32_t kPayloadCapacity = 184;
// Length byte, flags byte and the six PCR bytes.
constexpr int32_t kPcrAdaptationSize = 8;
constexpr int32_t kNullPid = 0x1FFF;
constexpr int32_t kMaxPesPacketLength = 0xFFF0;
constexpr int32_t kMaxServices = 40;
// How far ahead of the packet being cut the data is asked for: a unit is
// read once, mostly from memory, and the cut of a few packets hides the wait.
constexpr int32_t kPrefetchDistance = 1024;

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// Splits a 33-bit value into 3, 15 and 15 bits, each group followed by a marker bit of 1. With
// prefix 0x20, 90000 becomes 21 00 05 BF 21; higher bits are masked off.
void PutTimestamp(uint8_t* at, uint8_t prefix, int64_t value)
{
    at[0] = static_cast<uint8_t>(prefix | (((value >> 30) & 0x07) << 1) | 1);
    Put16(at + 1, static_cast<uint32_t>((((value >> 15) & 0x7FFF) << 1) | 1));
    Put16(at + 3, static_cast<uint32_t>(((value & 0x7FFF) << 1) | 1));
}

void PutFourCharacters(uint8_t* at, const char* text) { std::memcpy(at, text, 4); }

// A section's first bytes: pointer field 0, table id, the 16-bit table id
// extension, version 0 and current, section 0 of 0. FinishSection puts in
// the length.
void PutSectionHeader(uint8_t* destination, uint8_t tableId, uint32_t tableIdExtension)
{
    destination[0] = 0x00;
    destination[1] = tableId;
    Put16(destination + 4, tableIdExtension);
    destination[6] = 0xC1;
    destination[7] = 0x00;
    destination[8] = 0x00;
}

// Section length (byte 4 through the CRC at end), the CRC over
// table id to the byte before it, and the trailing 0xFF; the size written.
int32_t FinishSection(uint8_t* destination, int32_t end)
{
    // The length leaves out the first four bytes but includes the four CRC bytes, so the two
    // cancel and it equals end. A PAT with one program has end 13, length 13 and a returned size
    // of 17.
    const int32_t sectionLength = end;
    destination[2] = static_cast<uint8_t>(0xB0 | ((sectionLength >> 8) & 0x0F));
    destination[3] = static_cast<uint8_t>(sectionLength);
    // Starting at 1 skips the pointer field, which is not part of the section. The length bytes
    // must already be in place, as the CRC covers them.
    const uint32_t crc = Crc32Mpeg2(destination + 1, end - 1, 0xFFFFFFFFu);
    destination[end] = static_cast<uint8_t>(crc >> 24);
    destination[end + 1] = static_cast<uint8_t>(crc >> 16);
    destination[end + 2] = static_cast<uint8_t>(crc >> 8);
    destination[end + 3] = static_cast<uint8_t>(crc);
    // This byte lies just past the returned size, so the buffer needs end + 5 bytes.
    destination[end + 4] = 0xFF;
    return end + 4;
}

uint8_t VideoStreamType(int32_t kind)
{
    switch (kind) {
    case 10:
        return 0x10;
    case 13:
    case 31:
        return 0x1B;
    case 15:
        return 0x90;
    case 17:
        return 0xEA;
    case 33:
        return 0x42;
    // A kind without its own case is announced as 0x02, so a new kind needs an entry here.
    default:
        return 0x02;
    }
}

// The stream type and registration format of an audio kind.
uint8_t AudioStreamType(int32_t kind, bool atsc, const char** registration)
{
    *registration = nullptr;
    switch (kind) {
    case 5:
        return 0x06;
    case 6:
    case 20:
        // With atsc set, the stream type alone marks the audio. Otherwise it goes out under the
        // general private type 0x06, and the registration tells a receiver what it is.
        if (atsc)
            return 0x81;
        *registration = "AC-3";
        return 0x06;
    case 7:
        *registration = "DTS1";
        return 0x06;
    case 8:
        *registration = "BSSD";
        return 0x06;
    case 11:
        return 0x11;
    case 12:
    case 32:
        return 0x0F;
    case 22:
        *registration = "HDMV";
        return 0x80;
    case 34:
        *registration = "DRA1";
        return 0x87;
    default:
        return 0x03;
    }
}

// Writes one stream entry of the PMT and returns its size: 5 bytes, plus 6 for a registration and
// 6 for a language. A null registration or a language of 0 leaves that descriptor out.
int32_t PutStreamEntry(uint8_t* at, uint8_t streamType, int32_t pid, const uint8_t* registration, int32_t language)
{
    int32_t n = 0;
    at[n++] = streamType;
    Put16(at + n, 0xE000 | (static_cast<uint32_t>(pid) & 0x1FFF));
    n += 2;
    const int32_t infoAt = n;
    n += 2;
    if (registration) {
        at[n++] = 0x05;
        at[n++] = 0x04;
        std::memcpy(at + n, registration, 4);
        n += 4;
    }
    if (language != 0) {
        // The language holds three characters in its low 24 bits, the first one highest: "eng" is
        // 0x656E67.
        at[n++] = 0x0A;
        at[n++] = 0x04;
        at[n++] = static_cast<uint8_t>(language >> 16);
        at[n++] = static_cast<uint8_t>(language >> 8);
        at[n++] = static_cast<uint8_t>(language);
        at[n++] = 0x00;
    }
    // The descriptor length is known only now. It excludes the five fixed bytes: with both
    // descriptors n is 17 and the length 12.
    Put16(at + infoAt, 0xF000 | static_cast<uint32_t>(n - infoAt - 2));
    return n;
}

// The `carry` bytes of a unit (its header, then its data; zeros without
// data) from `position` on.
void CopyPayload(uint8_t* payload, int32_t carry, int32_t position, const uint8_t* header, int32_t headerLength,
                 const uint8_t* data)
{
    // Takes at most two passes, the rest of the header and then data. With a 14-byte header,
    // position 0 and carry 184, it copies 14 header bytes and 170 data bytes. A null header is
    // never read as long as its length is 0.
    for (int32_t i = 0; i < carry;) {
        const int32_t at = position + i;
        if (at < headerLength) {
            const int32_t n = std::min(carry - i, headerLength - at);
            std::memcpy(payload + i, header + at, static_cast<size_t>(n));
            i += n;
        } else {
            const int32_t n = carry - i;
            if (data)
                std::memcpy(payload + i, data + (at - headerLength), static_cast<size_t>(n));
            else
                std::memset(payload + i, 0, static_cast<size_t>(n));
            i += n;
        }
    }
}

} // namespace

NoxTSPacketizer::NoxTSPacketizer(int32_t pid, bool sectionMode) : mPid(pid), mSectionMode(sectionMode) {}

void NoxTSPacketizer::SetPid(int32_t pid, bool sectionMode)
{
    // Repeating the current settings must not restart the counter, or receivers would see a
    // discontinuity on that PID.
    if (pid == mPid && sectionMode == mSectionMode)
        return;
    mPid = pid;
    mSectionMode = sectionMode;
    mContinuityCounter = 0;
}

void NoxTSPacketizer::SetPcr(const int64_t* base, int32_t extension)
{
    // Null switches the PCR off, stored as -1, because 0 is a valid base. The value stays set
    // until the next call, so later unit starts carry it again unless it is renewed or cleared.
    mPcrBase = base ? *base : -1;
    mPcrExtension = extension;
}

void NoxTSPacketizer::SetContinuityCounter(int32_t value) { mContinuityCounter = value & 0x0F; }

// Packs the 33-bit base, six reserved one bits and the 9-bit extension into six bytes. Base 90000
// with extension 0 gives 00 00 AF C8 7E 00.
void NoxTSPacketizer::WritePcr(uint8_t* at) const
{
    const int64_t base = mPcrBase;
    at[0] = static_cast<uint8_t>(base >> 25);
    at[1] = static_cast<uint8_t>(base >> 17);
    at[2] = static_cast<uint8_t>(base >> 9);
    at[3] = static_cast<uint8_t>(base >> 1);
    at[4] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | ((mPcrExtension >> 8) & 1));
    at[5] = static_cast<uint8_t>(mPcrExtension);
}

int32_t NoxTSPacketizer::Packetize(const uint8_t* data, uint8_t* packets, int32_t length, bool unitStart,
                                   int32_t* leftover)
{
    // Without a separate header the data is the whole unit, so any PES header or pointer field
    // must already be in it.
    return PacketizeUnit(nullptr, 0, data, packets, length, unitStart, leftover);
}

int32_t NoxTSPacketizer::PacketizePes(const uint8_t* data, uint8_t* packets, int32_t length, int32_t streamId,
                                      int64_t pts, int64_t dts)
{
    // Section mode is refused because it fills the last packet with 0xFF behind the payload, where
    // those bytes would read as PES data.
    if (length <= 0 || streamId < 0xBD || mSectionMode)
        return 0;
    // Nine fixed bytes and two timestamps of five bytes each.
    uint8_t header[19];
    const int32_t headerLength = WritePesHeader(header, streamId, length, pts, dts, 0);
    // No leftover pointer is passed, so the tail is always stuffed into a full packet and the unit
    // ends here.
    return PacketizeUnit(header, headerLength, data, packets, length, true, nullptr);
}

int32_t NoxTSPacketizer::PacketizeUnit(const uint8_t* header, int32_t headerLength, const uint8_t* data,
                                       uint8_t* packets, int32_t length, bool unitStart, int32_t* leftover)
{
    if (leftover)
        *leftover = 0;
    // An empty unit yields nothing unless a PCR is set; then one packet is made, whatever
    // unitStart says.
    if (length <= 0) {
        if (mPcrBase < 0)
            return 0;
        // An adaptation field alone, carrying the PCR; the counter stays.
        uint8_t* p = packets;
        p[0] = 0x47;
        p[1] = static_cast<uint8_t>((mPid >> 8) & 0x1F);
        p[2] = static_cast<uint8_t>(mPid);
        p[3] = static_cast<uint8_t>(0x20 | mContinuityCounter);
        // Counts the bytes after itself, up to the packet's end: one of flags, six of PCR and 176
        // of 0xFF.
        p[4] = 183;
        p[5] = 0x10;
        WritePcr(p + 6);
        std::memset(p + 12, 0xFF, kPacketSize - 12);
        return kPacketSize;
    }
    // The unit is the header followed by the data.
    int32_t remaining = headerLength + length;
    int32_t position = 0;
    int32_t written = 0;
    bool first = true;
    while (remaining > 0) {
        // Only the first packet of a unit start carries the PCR, which lowers its payload room
        // from 184 to 176 bytes.
        const bool pcr = first && unitStart && mPcrBase >= 0;
        int32_t adaptation = pcr ? kPcrAdaptationSize : 0;
        const int32_t capacity = kPayloadCapacity - adaptation;
        int32_t carry = capacity;
        bool fill = false;
        // A tail too short for the packet ends in one of three ways: section mode pads behind it,
        // a caller with a leftover pointer gets its size back with no packet written and the
        // counter untouched, and otherwise the adaptation field grows. A tail of 100 bytes gets 84
        // bytes of adaptation, with or without a PCR.
        if (remaining < capacity) {
            if (mSectionMode) {
                fill = true;
            } else if (leftover) {
                *leftover = remaining;
                return written;
            } else {
                adaptation += capacity - remaining;
            }
            carry = remaining;
        }
        uint8_t* p = packets + written;
        p[0] = 0x47;
        p[1] = static_cast<uint8_t>(((first && unitStart) ? 0x40 : 0) | ((mPid >> 8) & 0x1F));
        p[2] = static_cast<uint8_t>(mPid);
        p[3] = static_cast<uint8_t>((adaptation > 0 ? 0x30 : 0x10) | mContinuityCounter);
        if (adaptation > 0) {
            std::memset(p + kHeaderSize, 0xFF, static_cast<size_t>(adaptation));
            p[4] = static_cast<uint8_t>(adaptation - 1);
            // A tail of 183 bytes needs just one stuffing byte. That is the length byte itself,
            // with value 0, and no flags byte follows.
            if (adaptation > 1)
                p[5] = pcr ? 0x10 : 0x00;
            if (pcr)
                WritePcr(p + 6);
        }
        uint8_t* payload = p + kHeaderSize + adaptation;
        if (carry == kPayloadCapacity && position >= headerLength && data) {
            // A full packet of data, the common case: one copy of a fixed size.
            // Three lines ahead cover the next 184 bytes (prefetches do not fault).
            const uint8_t* from = data + (position - headerLength);
            __builtin_prefetch(from + kPrefetchDistance);
            __builtin_prefetch(from + kPrefetchDistance + 64);
            __builtin_prefetch(from + kPrefetchDistance + 128);
            std::memcpy(payload, from, kPayloadCapacity);
        } else {
            CopyPayload(payload, carry, position, header, headerLength, data);
        }
        if (fill)
            std::memset(payload + carry, 0xFF, static_cast<size_t>(capacity - carry));
        // Null packets carry no meaningful counter, so it stands still for their PID. Every packet
        // made in this loop has payload and moves it by one.
        if (mPid != kNullPid)
            mContinuityCounter = (mContinuityCounter + 1) % 16;
        position += carry;
        remaining -= carry;
        written += kPacketSize;
        first = false;
    }
    return written;
}

int32_t NoxTSPacketizer::WritePesHeader(uint8_t* destination, int32_t streamId, int32_t payloadLength, int64_t pts,
                                        int64_t dts, int32_t scramblingControl)
{
    // A timestamp of 0 or less counts as absent, and a DTS is written only when it precedes the
    // PTS. PTS 6000 with DTS 3000 takes 10 bytes; with both at 6000 only the PTS is written, in 5.
    const int32_t dataLength = (pts > 0 && dts > 0 && dts < pts) ? 10 : (pts > 0 ? 5 : 0);
    destination[0] = 0x00;
    destination[1] = 0x00;
    destination[2] = 0x01;
    destination[3] = static_cast<uint8_t>(streamId);
    const int64_t packetLength = static_cast<int64_t>(payloadLength) + 3 + dataLength;
    // The length counts what follows the field: three more header bytes, the timestamps and the
    // payload. 1000 bytes with a PTS give 1008. Past the limit 0 is written, which leaves the
    // length open.
    Put16(destination + 4, packetLength > kMaxPesPacketLength ? 0 : static_cast<uint32_t>(packetLength));
    destination[6] = static_cast<uint8_t>(0x80 | ((scramblingControl & 3) << 4));
    destination[7] = dataLength == 10 ? 0xC0 : (dataLength == 5 ? 0x80 : 0x00);
    destination[8] = static_cast<uint8_t>(dataLength);
    if (dataLength == 5)
        PutTimestamp(destination + 9, 0x20, pts);
    if (dataLength == 10) {
        // The prefix repeats which timestamps are present: 0x20 for a lone PTS, 0x30 for a PTS
        // that a DTS follows, 0x10 for that DTS.
        PutTimestamp(destination + 9, 0x30, pts);
        PutTimestamp(destination + 14, 0x10, dts);
    }
    return 9 + dataLength;
}

// The program given by number and PID always comes first, followed by the count entries of the
// list at four bytes each. The buffer needs 18 + 4 * count bytes, including the trailing 0xFF.
int32_t NoxTSPacketizer::WritePat(uint8_t* destination, uint16_t programNumber, int32_t pmtPid, int32_t count,
                                  const Program* programs)
{
    uint8_t* d = destination;
    PutSectionHeader(d, 0x00, 0x0001);
    Put16(d + 9, programNumber);
    Put16(d + 11, 0xE000 | (static_cast<uint32_t>(pmtPid) & 0x1FFF));
    int32_t end = 13;
    for (int32_t i = 0; i < count; ++i) {
        Put16(d + end, programs[i].programNumber);
        Put16(d + end + 2, 0xE000 | (static_cast<uint32_t>(programs[i].pmtPid) & 0x1FFF));
        end += 4;
    }
    return FinishSection(d, end);
}

int32_t NoxTSPacketizer::WritePmt(uint8_t* destination, uint16_t programNumber, int32_t pcrPid, int32_t videoCount,
                                  const VideoStream* video, int32_t audioCount, const AudioStream* audio, bool atsc,
                                  int32_t otherCount, const OtherStream* other)
{
    uint8_t* d = destination;
    PutSectionHeader(d, 0x02, programNumber);
    Put16(d + 9, 0xE000 | (static_cast<uint32_t>(pcrPid) & 0x1FFF));
    bool hdmv = false;
    // The whole audio list is scanned up front because the program descriptor precedes the stream
    // entries. One such kind is enough, and HDMV then wins over GA94 even with atsc set.
    for (int32_t i = 0; i < audioCount; ++i)
        hdmv = hdmv || audio[i].kind == 22 || audio[i].kind == 34;
    int32_t end = 13;
    if (hdmv || atsc) {
        d[end++] = 0x05;
        d[end++] = 0x04;
        PutFourCharacters(d + end, hdmv ? "HDMV" : "GA94");
        end += 4;
    }
    // The program info length is 6 with the registration descriptor and 0 without.
    Put16(d + 11, 0xF000 | static_cast<uint32_t>(end - 13));
    for (int32_t i = 0; i < videoCount; ++i)
        end += PutStreamEntry(d + end, VideoStreamType(video[i].kind), video[i].pid, nullptr, 0);
    for (int32_t i = 0; i < audioCount; ++i) {
        const char* registration = nullptr;
        const uint8_t type = AudioStreamType(audio[i].kind, atsc, &registration);
        end += PutStreamEntry(d + end, type, audio[i].pid, reinterpret_cast<const uint8_t*>(registration),
                              audio[i].language);
    }
    for (int32_t i = 0; i < otherCount; ++i) {
        uint8_t registration[4];
        const uint32_t format = static_cast<uint32_t>(other[i].formatIdentifier);
        // The identifier's highest byte goes first, so its characters appear in reading order; an
        // identifier of 0 means no registration.
        registration[0] = static_cast<uint8_t>(format >> 24);
        registration[1] = static_cast<uint8_t>(format >> 16);
        registration[2] = static_cast<uint8_t>(format >> 8);
        registration[3] = static_cast<uint8_t>(format);
        end += PutStreamEntry(d + end, static_cast<uint8_t>(other[i].streamType), other[i].pid,
                              format != 0 ? registration : nullptr, other[i].language);
    }
    return FinishSection(d, end);
}

int32_t NoxTSPacketizer::WritePmtOneVideo(uint8_t* destination, uint16_t programNumber, int32_t pcrPid,
                                          int32_t videoPid, int32_t videoKind, int32_t audioCount,
                                          const AudioStream* audio, bool atsc, int32_t otherCount,
                                          const OtherStream* other)
{
    const VideoStream video{videoPid, videoKind, 0};
    return WritePmt(destination, programNumber, pcrPid, 1, &video, audioCount, audio, atsc, otherCount, other);
}

int32_t NoxTSPacketizer::WriteSdt(uint8_t* destination, uint16_t transportStreamId, uint16_t originalNetworkId,
                                  const Service* services, int32_t count)
{
    // Without services no section is produced, and the returned size of 0 tells the caller so.
    if (count <= 0)
        return 0;
    count = std::min(count, kMaxServices);
    uint8_t* d = destination;
    PutSectionHeader(d, 0x42, transportStreamId);
    Put16(d + 9, originalNetworkId);
    d[11] = 0x00;
    int32_t end = 12;
    for (int32_t i = 0; i < count; ++i) {
        const Service& service = services[i];
        std::string provider = service.providerName.empty() ? "XYZ" : service.providerName;
        std::string name = service.serviceName;
        if (name.empty()) {
            char text[32];
            std::snprintf(text, sizeof text, "Service %d", service.serviceId);
            name = text;
        }
        // The descriptor's length must fit in one byte, and three bytes go to the service type and
        // the two name lengths. The provider is given up first: lengths 100 and 200 make 303, so
        // the provider is emptied and the name stays whole at 203. A name alone is cut at 252.
        if (provider.size() + name.size() + 3 > 255) {
            provider.clear();
            name.resize(std::min<size_t>(name.size(), 252));
        }
        const int32_t descriptorLength = static_cast<int32_t>(provider.size() + name.size() + 3);
        Put16(d + end, static_cast<uint32_t>(service.serviceId));
        d[end + 2] = 0x00;
        // The loop length adds the descriptor's tag and length bytes; the mask leaves the four
        // bits above it zero.
        Put16(d + end + 3, static_cast<uint32_t>(descriptorLength + 2) & 0x0FFF);
        end += 5;
        d[end++] = 0x48;
        d[end++] = static_cast<uint8_t>(descriptorLength);
        d[end++] = service.serviceType;
        d[end++] = static_cast<uint8_t>(provider.size());
        std::memcpy(d + end, provider.data(), provider.size());
        end += static_cast<int32_t>(provider.size());
        d[end++] = static_cast<uint8_t>(name.size());
        std::memcpy(d + end, name.data(), name.size());
        end += static_cast<int32_t>(name.size());
    }
    return FinishSection(d, end);
}

// An upper bound for the bare payload, not the exact size; the extra 189 covers a partly filled
// last packet and the rounding. 185 bytes need two packets, 376 bytes, and the result is 378.
int32_t NoxTSPacketizer::GetPacketizedSize(int32_t payloadSize) { return payloadSize * 188 / 184 + 189; }
