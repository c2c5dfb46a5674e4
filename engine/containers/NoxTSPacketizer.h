#pragma once

#include <cstdint>
#include <string>

// Cuts the units of one PID (PES packets or PSI sections) into 188-byte
// transport packets, with the PID's continuity counter and, when set, a PCR
// in the first packet of a unit. The static writers build PES headers and
// the PAT, PMT and SDT sections with their CRC. Nothing validates the
// destination: the caller gives room for GetPacketizedSize bytes, or for a
// whole section plus one byte.
class NoxTSPacketizer {
public:
    static constexpr int kPacketSize = 188;

    // A program of the PAT after the first.
    struct Program {
        uint16_t programNumber;
        int32_t pmtPid;
    };
    // Video stream of the PMT (the third value is not read).
    struct VideoStream {
        int32_t pid;
        int32_t kind;
        int32_t unused;
    };
    // language: three characters, the first in bits 23-16; 0 for none.
    struct AudioStream {
        int32_t pid;
        int32_t kind;
        int32_t language;
    };
    // streamType in the low byte; formatIdentifier 0 for no registration.
    struct OtherStream {
        int32_t pid;
        int32_t streamType;
        int32_t language;
        int32_t formatIdentifier;
    };
    struct Service {
        int32_t serviceId;
        uint8_t serviceType;
        std::string providerName;
        std::string serviceName;
    };

    // Continuity counter 0, no PCR.
    NoxTSPacketizer(int32_t pid, bool sectionMode);
    virtual ~NoxTSPacketizer() = default;

    // Restarts the counter when the PID or the mode changes.
    virtual void SetPid(int32_t pid, bool sectionMode);
    virtual int32_t GetPid() const { return mPid; }
    // A base of -1 removes the PCR; it stays for later units until changed.
    virtual void SetPcr(const int64_t* base, int32_t extension);
    virtual void SetContinuityCounter(int32_t value);
    virtual int32_t GetContinuityCounter() const { return mContinuityCounter; }
    // Bytes written (a multiple of 188). Null data packetizes zero bytes;
    // with a leftover pointer a short last packet is left to the next call.
    virtual int32_t Packetize(const uint8_t* data, uint8_t* packets, int32_t length, bool unitStart,
                              int32_t* leftover);
    // One PES packet (header in front of the data); 0 for no data, a stream
    // id below 0xBD or section mode.
    virtual int32_t PacketizePes(const uint8_t* data, uint8_t* packets, int32_t length, int32_t streamId,
                                 int64_t pts, int64_t dts);

    // The header length: 9, 14 (PTS) or 19 (PTS and DTS).
    static int32_t WritePesHeader(uint8_t* destination, int32_t streamId, int32_t payloadLength, int64_t pts,
                                  int64_t dts, int32_t scramblingControl);
    static int32_t WritePat(uint8_t* destination, uint16_t programNumber, int32_t pmtPid, int32_t count,
                            const Program* programs);
    static int32_t WritePmt(uint8_t* destination, uint16_t programNumber, int32_t pcrPid, int32_t videoCount,
                            const VideoStream* video, int32_t audioCount, const AudioStream* audio, bool atsc,
                            int32_t otherCount, const OtherStream* other);
    static int32_t WritePmtOneVideo(uint8_t* destination, uint16_t programNumber, int32_t pcrPid, int32_t videoPid,
                                    int32_t videoKind, int32_t audioCount, const AudioStream* audio, bool atsc,
                                    int32_t otherCount, const OtherStream* other);
    // At most 40 services; nothing for a count below 1.
    static int32_t WriteSdt(uint8_t* destination, uint16_t transportStreamId, uint16_t originalNetworkId,
                            const Service* services, int32_t count);
    // Upper bound of the transport bytes of a payload.
    static int32_t GetPacketizedSize(int32_t payloadSize);

private:
    int32_t PacketizeUnit(const uint8_t* header, int32_t headerLength, const uint8_t* data, uint8_t* packets,
                          int32_t length, bool unitStart, int32_t* leftover);
    void WritePcr(uint8_t* at) const;

    int32_t mPid;
    int32_t mContinuityCounter = 0;
    int64_t mPcrBase = -1;
    int32_t mPcrExtension = 0;
    bool mSectionMode;
};
