/*
 * Turns each incoming media buffer into transport packets straight away but sends them one buffer
 * late. InputMediaBufferReceived picks the track by pin, and AddBuffer first flushes the packets
 * left by the previous buffer, then cuts the new one into an output obtained from NewOutput.
 * Flushed packets go through WritePackets, where video also triggers the PAT and PMT. Locks are
 * taken in the order track mutex, then unit mutex. Tracks reach the multiplexer through a weak
 * pointer, so Deinit must run while a shared pointer to it still lives if the last packets are to
 * go out.
 */
#include "engine/containers/KTAVMultiplexerMpegTs.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUnitName = "KTAVMultiplexerMpegTs";
constexpr int32_t kPesHeaderRoom = 14;
constexpr int32_t kVideoPesCapacity = 819200;
constexpr int32_t kAudioPesCapacity = 204800;
constexpr int32_t kPesGrowth = 102400;
// The largest PES whose packets a signed 32-bit count describes.
constexpr int64_t kPesCapacityLimit = 11422703;
constexpr int32_t kVideoStreamId = 0xE0;
constexpr int32_t kAudioStreamId = 0xC1;
constexpr int64_t kPcrLead = 100000;
constexpr int64_t kPcrMinimumStep = 20;
constexpr int64_t kTableInterval = 500000;
constexpr int32_t kVideoKindH264 = 13;
constexpr int32_t kAudioKindAacAdts = 12;
constexpr int32_t kLanguageEnglish = 0x656E67;

// Truncates to whole ticks: 1000000 microseconds give 90000, and 19 give 171 / 100 = 1.
int64_t To90kHz(int64_t microseconds) { return microseconds * 9 / 100; }

// Room for the packets of a PES: one packet per 184 bytes, one more for the
// PCR's adaptation field and the rounding.
int32_t TsCapacityFor(int32_t pesLength) { return NoxTSPacketizer::GetPacketizedSize(pesLength) + 188; }

} // namespace

// Also serves to reset a track for another Init, so the pending state and the PCR go back to -1.
// The owner is held weakly because the multiplexer owns its tracks, and a shared pointer back
// would keep both alive forever.
void KTAVMultiplexerMpegTs::Track::Init(int16_t pid, bool isAudio, const std::weak_ptr<KTAVMultiplexerMpegTs>& owner)
{
    CNoxThreadMutexLocker lock(mMutex);
    mPid = pid;
    mIsAudio = isAudio;
    mOwner = owner;
    mPacketizer = std::make_unique<NoxTSPacketizer>(pid, false);
    mPesCapacity = isAudio ? kAudioPesCapacity : kVideoPesCapacity;
    mPackets.reset();
    mPendingPts = -1;
    mPcrTime = -1;
}

void KTAVMultiplexerMpegTs::Track::AddBuffer(const KTAVMediaBufferPtr& buffer, bool isPcrTrack)
{
    CNoxThreadMutexLocker lock(mMutex);
    // Must come before mPendingPts changes, since the waiting packets are delivered under their
    // own time. FlushPES locks mMutex again, so the mutex has to be recursive.
    FlushPES(isPcrTrack);
    const int64_t time = buffer->GetTimestamp().GetMicroseconds();
    mPendingPts = time;
    if (isPcrTrack) {
        // The PCR runs 100 ms ahead of the PTS and never stands still.
        const int64_t candidate = time - kPcrLead;
        // With times 200000, 233333 and 233333 the PCR time becomes 100000, 133333 and then
        // 133353, as a repeated time only adds the minimum step. A first buffer at time 0 has
        // candidate -100000, which does not exceed the initial -1, so the PCR time becomes 19.
        if (mPcrTime < candidate)
            mPcrTime = candidate;
        else
            mPcrTime += kPcrMinimumStep;
    }
    AppendBuffer(buffer, isPcrTrack);
}

void KTAVMultiplexerMpegTs::Track::AppendBuffer(const KTAVMediaBufferPtr& buffer, bool isPcrTrack)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult lockResult(KTAVResult::Ok);
    KTAVMediaBufferReadLock lock(buffer, &ram, &lockResult);
    // A buffer that cannot be read, or whose bytes are dropped, leaves a PES
    // of its header alone.
    const uint8_t* data = lockResult.Succeeded() && ram ? ram->GetData() : nullptr;
    int64_t length = data ? ram->GetSize() : 0;
    // mPesCapacity is a limit only; nothing of that size is allocated here. A video buffer of
    // 900000 bytes needs 900014, so the limit rises from 819200 to 1002414.
    if (kPesHeaderRoom + length > mPesCapacity) {
        const int64_t wanted = std::max<int64_t>(kPesHeaderRoom + length + kPesGrowth,
                                                 mIsAudio ? kAudioPesCapacity : kVideoPesCapacity);
        // The growth margin counts in this test, so a buffer that exceeds the current capacity is
        // kept only up to 11422703 - 102400 - 14 = 11320289 bytes.
        if (wanted > kPesCapacityLimit) {
            KTAVAssertionFailed();
            length = 0;
        } else {
            mPesCapacity = static_cast<int32_t>(wanted);
        }
    }
    // An empty buffer takes the same path as an unreadable one, so the choice below between the
    // two packetizer calls depends on data alone.
    if (length <= 0)
        data = nullptr;
    const int32_t payload = static_cast<int32_t>(std::max<int64_t>(length, 0));
    const int64_t pts = To90kHz(mPendingPts);
    const int32_t streamId = mIsAudio ? kAudioStreamId : kVideoStreamId;
    uint8_t header[19];
    const int32_t headerLength = NoxTSPacketizer::WritePesHeader(header, streamId, payload, pts, 0, 0);
    // A PES header with only a PTS takes 9 + 5 = 14 bytes. The capacity test above has already
    // counted on that length.
    if (headerLength != kPesHeaderRoom)
        KTAVAssertionFailed();
    if (isPcrTrack) {
        // In the first 100 ms the lead would give a negative PCR, written as
        // a wrapped 33-bit clock far ahead of the stream: start it at 0.
        const int64_t base = std::max<int64_t>(0, To90kHz(mPcrTime));
        mPacketizer->SetPcr(&base, 0);
    }
    auto owner = mOwner.lock();
    // On this return and the next, mPackets stays null while mPendingPts is set; the next FlushPES
    // then just clears the pending time.
    if (!owner) {
        KTAVAssertionFailed();
        return;
    }
    std::shared_ptr<KTAVBufferRAM> out;
    mPackets = owner->NewOutput(TsCapacityFor(headerLength + payload), &out);
    if (!mPackets)
        return;
    // The packetizer puts the same header in front of the data itself.
    const int32_t written = data ? mPacketizer->PacketizePes(data, out->GetData(), payload, streamId, pts, 0)
                                 : mPacketizer->Packetize(header, out->GetData(), headerLength, true, nullptr);
    // The output was sized for the worst case, so its size is cut to the bytes written. The write
    // lock taken in NewOutput ends here, before the packets can be delivered.
    out->SetSize(written);
    mPackets->UnlockWrite();
}

// A pending time of -1 means nothing waits, which makes a second flush harmless. Both fields are
// cleared whether or not the packets could be delivered, so no packets go out twice.
void KTAVMultiplexerMpegTs::Track::FlushPES(bool)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (mPendingPts == -1)
        return;
    if (mPackets) {
        if (auto owner = mOwner.lock())
            owner->WritePackets(mPackets, !mIsAudio, mPendingPts);
        else
            KTAVAssertionFailed();
    }
    mPackets.reset();
    mPendingPts = -1;
}

KTAVMultiplexerMpegTs::KTAVMultiplexerMpegTs(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter(kUnitName, KTAVFilter::GetPropertyList(), descriptor, 2, 1)
{
}

KTAVMultiplexerMpegTs::~KTAVMultiplexerMpegTs()
{
    if (IsInitialized()) {
        try {
            // The call is qualified because virtual dispatch no longer reaches a derived class
            // here. Exceptions are swallowed since one that left a destructor would end the
            // program.
            KTAVMultiplexerMpegTs::Deinit();
        } catch (...) {
        }
    }
}

KTAVMultiplexerMpegTs::Track* KTAVMultiplexerMpegTs::GetTrack(int16_t pid)
{
    // Uses find, as operator[] would add an empty track for an unknown PID. The key -1 becomes
    // 65535, which Init never adds, so it yields null.
    auto found = mTracks.find(static_cast<uint16_t>(pid));
    return found == mTracks.end() ? nullptr : found->second.get();
}

KTAVResult KTAVMultiplexerMpegTs::Init()
{
    // The tracks get their owner and packetizers before the base class sets up the pins, so they
    // are ready for the first buffer. Existing Track objects are reused when Init runs again.
    auto self = std::dynamic_pointer_cast<KTAVMultiplexerMpegTs>(GetSelf());
    for (const auto& [pid, isAudio] : {std::pair<int16_t, bool>{kAudioPid, true}, {kVideoPid, false}}) {
        auto& track = mTracks[static_cast<uint16_t>(pid)];
        if (!track)
            track = std::make_unique<Track>();
        track->Init(pid, isAudio, self);
    }
    KTAVResult result = KTAVFilter::Init();
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVMultiplexerMpegTs::Deinit()
{
    // The last buffer of each stream still waits in its PES: written while
    // the output still takes buffers, after new ones are refused (left
    // there, each stream would lose its last access unit).
    if (IsInitialized()) {
        StoreUnitState(KTAVUnitStatePaused);
        if (Track* video = GetTrack(kVideoPid))
            video->FlushPES(true);
        if (Track* audio = GetTrack(kAudioPid))
            audio->FlushPES(false);
    }
    // The tracks stay in mTracks, emptied by the flushes above; a later Init resets them.
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

KTAVResult KTAVMultiplexerMpegTs::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                           KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult(KTAVResult::ErrNotInitialized);
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult(KTAVResult::ErrInvalidState);
    // Pin 0 is video and pin 1 audio. For another pin, or a null buffer, nothing is done and the
    // result is still Ok. The video track alone carries the PCR.
    const int16_t key = pinIndex == 1 ? kAudioPid : (pinIndex == 0 ? kVideoPid : -1);
    Track* track = GetTrack(key);
    if (track && buffer)
        track->AddBuffer(buffer, key == kVideoPid);
    return KTAVResult(KTAVResult::Ok);
}

void KTAVMultiplexerMpegTs::BuildTables()
{
    std::memset(mPatPacket, 0, sizeof mPatPacket);
    std::memset(mPmtPacket, 0, sizeof mPmtPacket);
    // The bytes are the sync byte 0x47, the payload start flag with the high PID bits, the low PID
    // byte, and 0x10 for payload only with continuity counter 0. kPmtPid (50) fits in the low
    // byte; a PID above 255 would also need bits in the second byte.
    const uint8_t patHeader[4] = {0x47, 0x40, 0x00, 0x10};
    const uint8_t pmtHeader[4] = {0x47, 0x40, static_cast<uint8_t>(kPmtPid), 0x10};
    std::memcpy(mPatPacket, patHeader, 4);
    std::memcpy(mPmtPacket, pmtHeader, 4);
    NoxTSPacketizer::WritePat(mPatPacket + 4, kProgramNumber, kPmtPid, 0, nullptr);
    const NoxTSPacketizer::AudioStream audio{kAudioPid, kAudioKindAacAdts, kLanguageEnglish};
    NoxTSPacketizer::WritePmtOneVideo(mPmtPacket + 4, kProgramNumber, kVideoPid, kVideoPid, kVideoKindH264, 1, &audio,
                                      false, 0, nullptr);
    mTablesBuilt = true;
}

void KTAVMultiplexerMpegTs::EmitTablesIfDue(int64_t pts)
{
    if (!mTablesBuilt)
        BuildTables();
    // The first video PES gets tables at once. Starting at 0, the next time is 500000: a PES at
    // exactly 500000 sends none, one at 533333 does, and the next time becomes 1000000. Stepping
    // from the schedule instead of from pts avoids drift. After a long jump forward, each video
    // PES sends tables until the schedule has caught up.
    if (mNextTableTime != -1 && pts <= mNextTableTime)
        return;
    // A buffer of its own per emission: a receiver may still hold the last.
    std::shared_ptr<KTAVBufferRAM> ram;
    if (auto tables = NewOutput(2 * NoxTSPacketizer::kPacketSize, &ram)) {
        std::memcpy(ram->GetData(), mPatPacket, NoxTSPacketizer::kPacketSize);
        std::memcpy(ram->GetData() + NoxTSPacketizer::kPacketSize, mPmtPacket, NoxTSPacketizer::kPacketSize);
        tables->UnlockWrite();
        WriteBufferToOutputPin(0, tables);
    }
    // Steps the 4-bit continuity counter in the stored packets after they were copied, so the
    // first emission carries 0. It wraps from 15 to 0, that is from 0x1F to 0x10.
    for (uint8_t* packet : {mPatPacket, mPmtPacket})
        packet[3] = static_cast<uint8_t>(0x10 | ((packet[3] + 1) & 0x0F));
    if (mNextTableTime == -1)
        mNextTableTime = pts;
    mNextTableTime += kTableInterval;
}

// The buffer comes back write-locked, and the caller must call UnlockWrite before delivering it. A
// null result means there is nothing to unlock or send.
std::shared_ptr<KTAVCompressedData> KTAVMultiplexerMpegTs::NewOutput(int32_t capacity,
                                                                     std::shared_ptr<KTAVBufferRAM>* ram)
{
    auto buffer = KTAVCompressedData::GetDataBuffer(GetFriendlyName(), static_cast<uint32_t>(capacity), nullptr);
    if (!buffer || !buffer->LockWrite(ram).Succeeded() || !*ram || !(*ram)->GetData()) {
        KTAVAssertionFailed();
        return nullptr;
    }
    return buffer;
}

void KTAVMultiplexerMpegTs::WritePackets(const std::shared_ptr<KTAVCompressedData>& packets, bool isVideo,
                                         int64_t pts)
{
    // Both tracks deliver to the same output pin, possibly from different threads. Holding the
    // mutex across both writes keeps audio packets from slipping between the tables and their
    // video PES.
    CNoxThreadMutexLocker lock(mUnitMutex);
    if (isVideo)
        EmitTablesIfDue(pts);
    if (packets->GetDataSize() > 0)
        WriteBufferToOutputPin(0, packets);
}
