/*
 * Keeps a journal of a recording and reads it back. Open writes a header, the Add methods build
 * fixed-size records sealed with a CRC, and Append collects them in mPending until Flush passes
 * them to the file. Close writes out what is pending and keeps the log on disk, while Remove drops
 * it and deletes the log. Read needs no open log and accepts records up to the first that is
 * short, damaged or of unknown kind.
 */
#include "engine/containers/MP4SampleLog.h"

#include <atomic>
#include <cstring>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/testing/MP4SampleLogTesting.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/base/NoxCrc.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_MP4 {

namespace {

// Read compares all eight bytes, so a log with any other value here is refused as
// ErrInvalidFormat.
constexpr char kMagic[8] = {'P', 'T', 'B', 'L', 0, 0, 0, 1};
// 24 bytes: magic at 0, track selection at 8, codec at 12, media offset at 16. Record n, counted
// from 0, starts at 24 + 20 * n.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;
constexpr size_t kRecordSize = 20;
// Shares byte 0 with the track number of sample records, so it must differ from 1 and 2.
constexpr uint8_t kAudioRecord = 0x41;

// In microseconds.
std::atomic<int64_t> sFlushInterval{1000000};

// Record: kind or track (1), flags (1), offset (8), size (4), spare (2), CRC (4).
void Seal(uint8_t* record) { CQtAtom::WriteUInt32(record + 16, Crc32Mpeg2(record, 16, 0xFFFFFFFFu)); }
// The seed is not zero, so a record of nothing but zero bytes does not pass.
bool Sealed(const uint8_t* record) { return CQtAtom::ReadUInt32(record + 16) == Crc32Mpeg2(record, 16, 0xFFFFFFFFu); }

}  // namespace

MP4SampleLog::~MP4SampleLog() { Close(); }

std::string MP4SampleLog::GetLogPath(const std::string& path) { return path + ".tables"; }

KTAVResult MP4SampleLog::Open(const std::string& path, int32_t trackSelection, uint32_t videoCodec,
                              uint64_t mediaStart) {
    // A log still open gets its pending records under its old path before the path changes.
    Close();
    mLogPath = GetLogPath(path);
    mFile = std::fopen(mLogPath.c_str(), "wb");
    if (!mFile) return KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, 8);
    CQtAtom::WriteUInt32(header + 8, static_cast<uint32_t>(trackSelection));
    CQtAtom::WriteUInt32(header + 12, videoCodec);
    CQtAtom::WriteUInt64(header + 16, mediaStart);
    mPending.assign(header, header + kHeaderSize);
    // Forced, so that the header is in the file before any sample is logged.
    Flush(true);
    return KTAVResult(KTAVResult::Ok);
}

// Without an open log the record is dropped silently, so callers need not check IsOpen first.
void MP4SampleLog::Append(const uint8_t* record) {
    if (!mFile) return;
    mPending.insert(mPending.end(), record, record + kRecordSize);
    Flush(false);
}

void MP4SampleLog::AddAudioConfiguration(const AdtsHeader& header) {
    uint8_t record[kRecordSize] = {};
    // Bytes not set here stay zero; the CRC covers them as well.
    record[0] = kAudioRecord;
    record[2] = header.fAudioObjectType;
    record[3] = header.fSamplingFrequencyIndex;
    record[4] = header.fChannelConfiguration;
    record[5] = header.fMpegVersion;
    Seal(record);
    Append(record);
}

void MP4SampleLog::AddSample(uint8_t track, uint64_t offset, uint32_t size, bool sync) {
    uint8_t record[kRecordSize] = {};
    // Must be 1 or 2: Read stops at any other kind and would lose the records behind it too.
    record[0] = track;
    record[1] = sync ? 1 : 0;
    CQtAtom::WriteUInt64(record + 2, offset);
    CQtAtom::WriteUInt32(record + 10, size);
    Seal(record);
    Append(record);
}

void MP4SampleLog::Flush(bool force) {
    if (!mFile || mPending.empty()) return;
    const int64_t now = KTAVTimestamp::MonotonicMicroseconds();
    // No timer runs; the age is checked only when Flush is called. With the last flush at 5000000,
    // a call at 5400000 keeps the records and one at 6000000 writes them.
    if (!force && now - mLastFlush < sFlushInterval.load()) return;
    std::fwrite(mPending.data(), 1, mPending.size(), mFile);
    // Moves the bytes out of the process's own buffer, so they outlive the process.
    std::fflush(mFile);
    mPending.clear();
    mLastFlush = now;
}

void MP4SampleLog::Close() {
    if (!mFile) return;
    // Must come before fclose, as Flush does nothing without a file.
    Flush(true);
    std::fclose(mFile);
    mFile = nullptr;
}

// mLogPath survives Close, so the log can be deleted after it was closed as well.
void MP4SampleLog::Remove() {
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    mPending.clear();
    if (!mLogPath.empty()) NoxFile_Delete(mLogPath);
}

KTAVResult MP4SampleLog::Read(const std::string& path, Contents& contents) {
    FILE* f = std::fopen(GetLogPath(path).c_str(), "rb");
    if (!f) return KTAVResult(KTAVResult::ErrNotFound);
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, f) != kHeaderSize || std::memcmp(header, kMagic, 8) != 0) {
        std::fclose(f);
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    // Reset only after the header was accepted; on an error the caller's contents stay untouched.
    contents = Contents();
    contents.trackSelection = static_cast<int32_t>(CQtAtom::ReadUInt32(header + 8));
    contents.videoCodec = CQtAtom::ReadUInt32(header + 12);
    contents.mediaStart = CQtAtom::ReadUInt64(header + 16);
    uint8_t record[kRecordSize];
    // A log cut off in the middle of a record still gives Ok with the records before it.
    while (std::fread(record, 1, kRecordSize, f) == kRecordSize && Sealed(record)) {
        if (record[0] == kAudioRecord) {
            AdtsHeader& a = contents.audioConfiguration;
            // A later audio record replaces an earlier one entirely.
            a = AdtsHeader();
            a.fValid = 1;
            a.fAudioObjectType = record[2];
            a.fSamplingFrequencyIndex = record[3];
            a.fChannelConfiguration = record[4];
            a.fMpegVersion = record[5];
            // Not stored in the log: 7 bytes is the length of an ADTS header without a CRC.
            a.fHeaderLength = 7;
        } else if (record[0] == 1 || record[0] == 2) {
            contents.samples.push_back(
                Sample{record[0], record[1] != 0, CQtAtom::ReadUInt64(record + 2), CQtAtom::ReadUInt32(record + 10)});
        } else {
            break;
        }
    }
    std::fclose(f);
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_MP4

// A negative value restores one second; 0 makes each appended record go to the file at once.
void MP4SampleLogSetFlushIntervalForTesting(int64_t microseconds) {
    KTAV_MP4::sFlushInterval.store(microseconds < 0 ? 1000000 : microseconds);
}
