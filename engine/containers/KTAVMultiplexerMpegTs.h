#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/containers/NoxTSPacketizer.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The MPEG-TS multiplexer unit (filter type 11): H.264 access units on
// input pin 0 and ADTS frames on pin 1 become one PES packet each, cut into
// transport packets (video PID 100 carrying the PCR, audio PID 101), with a
// PAT and a PMT (program 2, PMT PID 50) every 500 ms of video time. The
// packets leave on output pin 0 as compressed buffers, each as large as what
// it carries: the packets are cut straight into it.
class KTAVMultiplexerMpegTs : public KTAVFilter {
public:
    // One elementary stream; a buffer's PES is written when the next buffer
    // of the stream arrives (or at Deinit). Its packets are cut at once,
    // straight from the buffer into the output that waits for that moment.
    class Track {
    public:
        void Init(int16_t pid, bool isAudio, const std::weak_ptr<KTAVMultiplexerMpegTs>& owner);
        void AddBuffer(const KTAVMediaBufferPtr& buffer, bool isPcrTrack);
        // Hands on the waiting packets.
        void FlushPES(bool isPcrTrack);
        // The buffer as the pending PES: its header, then the buffer's bytes.
        void AppendBuffer(const KTAVMediaBufferPtr& buffer, bool isPcrTrack);

        int16_t GetPid() const { return mPid; }
        int64_t GetPcrTime() const { return mPcrTime; }

    private:
        int16_t mPid = -1;
        bool mIsAudio = false;
        // The largest PES taken so far (grown as needed); beyond what the
        // packetizer can count, a buffer's bytes are dropped.
        int32_t mPesCapacity = 0;
        std::shared_ptr<KTAVCompressedData> mPackets;
        int64_t mPendingPts = -1;
        int64_t mPcrTime = -1;
        std::unique_ptr<NoxTSPacketizer> mPacketizer;
        CNoxThreadMutex mMutex{true};
        std::weak_ptr<KTAVMultiplexerMpegTs> mOwner;
    };

    static constexpr int16_t kVideoPid = 100;
    static constexpr int16_t kAudioPid = 101;
    static constexpr int32_t kPmtPid = 50;
    static constexpr uint16_t kProgramNumber = 2;

    explicit KTAVMultiplexerMpegTs(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVMultiplexerMpegTs() override;

    // Sets up both tracks, then the pins; Paused on success.
    KTAVResult Init() override;
    // Writes both tracks' pending PES, then releases the pins.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    // Called by the tracks: an output buffer of `capacity` bytes, write-locked
    // for the packets; then its delivery, a video PES after the table check.
    std::shared_ptr<KTAVCompressedData> NewOutput(int32_t capacity, std::shared_ptr<KTAVBufferRAM>* ram);
    void WritePackets(const std::shared_ptr<KTAVCompressedData>& packets, bool isVideo, int64_t pts);
    Track* GetTrack(int16_t pid);

private:
    void BuildTables();
    void EmitTablesIfDue(int64_t pts);

    CNoxThreadMutex mUnitMutex{true};
    bool mTablesBuilt = false;
    int64_t mNextTableTime = -1;
    uint8_t mPatPacket[NoxTSPacketizer::kPacketSize] = {};
    uint8_t mPmtPacket[NoxTSPacketizer::kPacketSize] = {};
    std::map<uint16_t, std::unique_ptr<Track>> mTracks;
};
