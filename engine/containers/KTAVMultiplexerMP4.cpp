// KTAVMultiplexerMP4: opening, the sample writers and finalisation.

#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVConstantsFileNames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <unistd.h>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/CMdatAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// Put in front of the messages that FinalizeAtoms logs for its single attempts, so they can be
// told from the messages for the whole step.
const char* const kFinalizeSignature = "KTAVResult KTAVMultiplexerMP4::FinalizeAtoms(const std::string &)";

// Exp-Golomb reader over the first bytes of a NAL unit's payload; reads
// past the end give zero bits.
class SliceHeaderBits {
public:
    SliceHeaderBits(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    // Takes the most significant bit of a byte first. Past the end it sets mOver as well as giving
    // 0, since a run of zero bits alone could not tell UE() that the data has ended.
    int Bit() {
        if (mBit >= mSize * 8) {
            mOver = true;
            return 0;
        }
        int b = (mData[mBit / 8] >> (7 - mBit % 8)) & 1;
        ++mBit;
        return b;
    }
    // Decodes one unsigned code: a run of zeros, a one, then as many further bits as there were
    // zeros. For the bits 00101 the loop counts two zeros and eats the one, the next two bits give
    // 1, and the result is (1 << 2) - 1 + 1 = 4. When the data ends inside a code a number still
    // comes back, so the caller has to ask Over() before using it.
    uint32_t UE() {
        int zeros = 0;
        while (Bit() == 0 && !mOver && zeros < 32) ++zeros;
        // This also keeps the shift at the end defined: 1u << 32 is not valid on a 32-bit value.
        if (zeros >= 32) {
            // No code is that long; the header is damaged.
            mOver = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < zeros; ++i) value = (value << 1) | static_cast<uint32_t>(Bit());
        return (1u << zeros) - 1 + value;
    }
    bool Over() const { return mOver; }

private:
    // Not owned: the NAL unit has to stay in memory for as long as the reader is used.
    const uint8_t* mData;
    size_t mSize;
    // Counted in bits from the start of the data: bit 10 is in byte 1, two places below its top
    // bit.
    size_t mBit = 0;
    bool mOver = false;
};

// MP4 stores sizes with the high byte first, whatever the order of the machine. 300 becomes 00 00
// 01 2C. The four bytes at the target must belong to the caller.
void PutBE32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// Start-code offsets of a normalised buffer (every start code 4 bytes).
void FindStartCodes(const uint8_t* data, uint32_t length, std::vector<uint32_t>& starts) {
    starts.clear();
    // The bound is written as i + 4 <= length so that a buffer shorter than four bytes, whose
    // length - 4 would wrap round as an unsigned number, gives an empty list.
    for (uint32_t i = 0; i + 4 <= length;) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1) {
            starts.push_back(i);
            i += 4;
        } else {
            ++i;
        }
    }
}

// Gives a plain pointer that the manager goes on owning. It can be null, so the callers test it
// before they log.
KTAVFileLogger* FileLogger() {
    return KTAVManager::GetInstance()->GetFileLogger().get();
}

// A read lock that failed or gave no RAM storage is reported and gives its
// error (ErrNullPointer for a missing storage); a good one gives Ok.
KTAVResult CheckReadLock(const KTAVResult& lockResult, const std::shared_ptr<KTAVBufferRAM>& ram) {
    if (lockResult.Succeeded() && ram) return KTAVResult(KTAVResult::Ok);
    KTAVAssertionFailed();
    return lockResult.Succeeded() ? KTAVResult(KTAVResult::ErrNullPointer) : lockResult;
}

}  // namespace

// Starts out as an H264 multiplexer. The track kinds 1 for video and 2 for audio are the same
// numbers WriteSampleBytes hands to the sample log.
KTAVMultiplexerMP4::KTAVMultiplexerMP4() : mVideoCodec(KTAVMakeFourCC("H264")) {
    mVideoTrack.SetTrackKind(1);
    mAudioTrack.SetTrackKind(2);
    Reset();
}

KTAVMultiplexerMP4::~KTAVMultiplexerMP4() {
    std::free(mScratch);
}

// Puts the state of one recording back to its start; the constructor and Close call it. The codec,
// the file and the path are left as they are.
void KTAVMultiplexerMP4::Reset() {
    mRecordingMark.store(0, std::memory_order_release);
    mLatestCaptureTime = -1;
    mVideoEdit = TrackEdit();
    mAudioEdit = TrackEdit();
    mRecordingStartVideo = 0;
    mRecordingStartAudio = 0;
    mWritePosition = 0;
    mMdatPayload = 0;
    // FinalizeAfterFailure cuts the file behind the last sample only while this count is 1.
    mWrapCount = 1;
    // Together with the 8-byte atom header this makes the 'free' atom in front of the media 16
    // bytes long, which is what WriteMdatHeader later writes over it.
    mHeaderReserve = 8;
    mInitialH264 = H264StreamInfo();
    mCurrentH264 = H264StreamInfo();
    mHEVCInfo.Reset();
    mSyncSamples.ClearChildren();
    mCompositionOffsets.ClearChildren();
    mVideoBuffersWritten = 0;
    mAudioBuffersWritten = 0;
    mFramesSinceI = 0;
    mLastITimestamp = KTAVTimestamp(0);
    mDoubleRate = false;
    mHasBFrames = false;
    mAudioConfiguration = AdtsHeader();
    mAudioPayloadBytes = 0;
    mAudioAdtsBytes = 0;
    mMovieTimeScale = 0;
    mVideoTimeScale = 0;
    mAudioTimeScale = 0;
    // The pointer is only forgotten here, not freed, so whoever calls Reset with scratch memory in
    // use has to free it first, as Close does.
    mScratch = nullptr;
    mScratchCapacity = 0;
    // 0 stands for "no room reserved". It cannot be a real place, since the 'ftyp' is at the start
    // of the file.
    mRoomStart = 0;
    mWriteFailed = false;
    mMoovComplete = false;
}

// Packs four characters with the first in the lowest byte, so "H264" becomes 0x34363248. A text of
// another length gives codec 0, with which WriteVideoBuffer answers ErrInvalidFormat.
void KTAVMultiplexerMP4::SetVideoCodec(const std::string& text) {
    if (text.size() != 4) {
        mVideoCodec = 0;
        return;
    }
    // The step through uint8_t keeps a character above 0x7F from being sign-extended over the
    // other three bytes.
    mVideoCodec = static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
                  static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
                  static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Undoes SetVideoCodec, lowest byte first. Codec 0 gives four spaces, so the text has four
// characters in both cases.
std::string KTAVMultiplexerMP4::GetVideoCodecText() const {
    std::string text(4, ' ');
    if (mVideoCodec == 0) return text;
    for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>((mVideoCodec >> (8 * i)) & 0xFF);
    return text;
}

// mFile is a weak pointer: the multiplexer does not keep the file alive, and a file its owner has
// let go counts as one that cannot be opened.
bool KTAVMultiplexerMP4::EnsureFileOpen() {
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) {
        KTAVAssertionFailed();
        return false;
    }
    return file->Create(false).Succeeded();
}

// The way to the file for samples and atoms that go through WriteAtom. With keepPosition the bytes
// go over something already in the file, such as the header of the media, and mWritePosition stays
// where the next sample belongs.
KTAVResult KTAVMultiplexerMP4::WriteBytes(const void* data, uint64_t size, bool keepPosition) {
    // The sample writers hold this mutex when they get here, so it has to be one that the same
    // thread can take again.
    CNoxThreadMutexLocker lock(mWriterMutex);
    if (!data) return KTAVResult(KTAVResult::ErrInvalidParameter);
    if (!EnsureFileOpen()) return KTAVResult(KTAVResult::ErrUnknown);
    KTAVFileInterfacePtr file = mFile.lock();
    size_t written = 0;
    KTAVResult result = file->Write(data, static_cast<size_t>(size), &written);
    // A write that stores fewer bytes than asked counts as failed even when the file reports
    // success.
    if (result.Succeeded() && written != size) result = KTAVResult(KTAVResult::ErrUnknown);
    // The file is full or broken: nothing more goes into it but its 'moov'.
    if (!result.Succeeded()) mWriteFailed = true;
    if (!keepPosition) {
        // The file moved by what it stored; a short write leaves the tables
        // pointing at what was written.
        mWritePosition += written;
    }
    return result;
}

// Serialize hands out a buffer that goes back through the atom's FreeBuffer, whether the write
// worked or not. An atom that cannot be serialized leaves the file untouched.
KTAVResult KTAVMultiplexerMP4::WriteAtom(CQtAtom& atom, bool keepPosition) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    KTAVResult result = atom.Serialize(&bytes, &size);
    if (!result.Succeeded()) return result;
    result = WriteBytes(bytes, size, keepPosition);
    atom.FreeBuffer(bytes);
    return result;
}

// Lays out the start of the file: 'ftyp', then the room for a later 'moov' if one is wanted, then
// a 16-byte 'free' atom, then the media. The sample writers append from there, and Close turns the
// 16 bytes into the 'mdat' header and adds the 'moov'.
KTAVResult KTAVMultiplexerMP4::Open(const KTAVFileInterfacePtr& file, const std::string& path,
                                    const KTAVTimeshiftSettings& settings) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    mFile = file;
    mPath = path;
    WriteExportLogHeader();
    if (!EnsureFileOpen()) return KTAVResult(KTAVResult::ErrInvalidFormat);
    mCreationTime = static_cast<uint32_t>(std::time(nullptr));
    mTimeshiftSettings = settings;
    // Selection 2 is video alone and 3 is audio alone; 1 records both. A file with both tracks
    // lists the audio brand beside its main one.
    const bool single = mTrackSelection == 2 || mTrackSelection == 3;
    CFtypAtom ftyp(mTrackSelection == 3 ? "M4A " : "M4V ", 1);
    if (!single) ftyp.AddCompatibleBrand("M4A ");
    ftyp.AddCompatibleBrand("mp42");
    ftyp.AddCompatibleBrand("isom");
    KTAVResult result = WriteAtom(ftyp, false);
    // Less than 8 bytes could not even hold the size and type of the 'free' atom, so such a room
    // is left out and mRoomStart stays 0.
    if (result.Succeeded() && mMoovRoom >= 8) {
        std::vector<uint8_t> room(mMoovRoom, 0);
        PutBE32(room.data(), mMoovRoom);
        std::memcpy(room.data() + 4, "free", 4);
        mRoomStart = mWritePosition;
        result = WriteBytes(room.data(), room.size(), false);
    }
    if (result.Succeeded()) {
        // 8 + 8 = 16 bytes: enough for a 'mdat' header with a 64-bit size, or for an 8-byte 'wide'
        // atom and an 8-byte 'mdat' header. The choice can wait until the payload's size is known.
        std::vector<uint8_t> freeAtom(8 + static_cast<size_t>(mHeaderReserve), 0);
        PutBE32(freeAtom.data(), static_cast<uint32_t>(freeAtom.size()));
        std::memcpy(freeAtom.data() + 4, "free", 4);
        result = WriteBytes(freeAtom.data(), freeAtom.size(), false);
        // The first byte of media. WriteMdatHeader counts back from here, and FinalizeAfterFailure
        // counts forward from it to the end of the last whole sample.
        mMediaStart = mWritePosition;
    }
    // A path that contains the tidebank part gets no sample log. A log that cannot be opened is
    // only reported; the recording goes on without it.
    if (result.Succeeded() && path.find(kKTAVTidebankFilePart) == std::string::npos) {
        mSampleLog.Open(path, mTrackSelection, mVideoCodec, mMediaStart).LogIfFailed("sample log of %s", path.c_str());
    }
    return result;
}

// Picks the writer by mVideoCodec, not by the type the buffer claims. After a stored picture it
// brings the latest capture time and the timeshift offset up to date and, once a 'moov' is in the
// file, has its tables follow the new media.
KTAVResult KTAVMultiplexerMP4::WriteVideoBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected) {
    // The format and sample bookkeeping change together with the bytes, so a
    // reader of the file being written never sees one without the other.
    CNoxThreadMutexLocker lock(mWriterMutex);
    if (!buffer) return KTAVResult(KTAVResult::ErrNullPointer);
    // After one failed write no further sample is taken, so the media data ends with the last
    // whole sample and can be cut there.
    if (mWriteFailed) return KTAVResult(KTAVResult::ErrInvalidState);
    const bool hevcCodec = mVideoCodec == KTAVMakeFourCC("H265") || mVideoCodec == KTAVMakeFourCC("HEVC");
    const int32_t expected = hevcCodec ? KTAVCompressedData::CodecTypeHEVC : KTAVCompressedData::CodecTypeH264;
    // A mismatch is only asserted: the buffer still goes to the parser of the codec that was set,
    // which accepts or refuses it. Buffers without a codec type are taken without the assertion.
    if (buffer->GetCodecType() != KTAVCompressedData::CodecTypeNone && buffer->GetCodecType() != expected) {
        KTAVAssertionFailed();
    }
    KTAVResult result(KTAVResult::ErrInvalidFormat);
    if (mVideoCodec == KTAVMakeFourCC("H264")) {
        result = WriteH264Buffer(buffer, projected);
    } else if (hevcCodec) {
        result = WriteHEVCBuffer(buffer, projected);
    } else {
        return result;
    }
    if (result.Succeeded()) {
        // Pictures arrive in decoding order, so a B picture can carry an earlier time than the one
        // before it; the maximum keeps this value from going back.
        mLatestCaptureTime = std::max(mLatestCaptureTime, buffer->GetTimestamp().GetMicroseconds());
        UpdateTimeshiftOffset();
        // The result is dropped on purpose of the flow here: TrimAtoms answers with an error when
        // its last run was less than a second ago, and that says nothing about the sample just
        // written.
        if (mMoovWritten) TrimAtoms(mMdatPayload);
    }
    return result;
}

// Beside a video track the capture time, the timeshift offset and the trimming are left to
// WriteVideoBuffer; only an audio-only recording does them here.
KTAVResult KTAVMultiplexerMP4::WriteAudioBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    if (mWriteFailed) return KTAVResult(KTAVResult::ErrInvalidState);
    KTAVResult result = WriteAACBuffer(buffer, projected);
    if (mTrackSelection == 3 && result.Succeeded()) {
        if (buffer) mLatestCaptureTime = std::max(mLatestCaptureTime, buffer->GetTimestamp().GetMicroseconds());
        UpdateTimeshiftOffset();
        if (mMoovWritten) TrimAtoms(mMdatPayload);
    }
    return result;
}

// Stores the bytes of a sample the caller has just entered in the track's tables. The order
// matters: AddSample records mWritePosition as the place of the sample, so it must run before the
// bytes move that position, while the size is added only once the bytes are in the file.
KTAVResult KTAVMultiplexerMP4::WriteSampleBytes(KTAV_MP4::MP4TrackMux& track, const uint8_t* data, uint64_t size,
                                                int addedSamples) {
    const uint64_t offset = mWritePosition;
    const bool video = &track == &mVideoTrack;
    KTAVResult result = mWriteFailed ? KTAVResult(KTAVResult::ErrInvalidState) : WriteBytes(data, size, false);
    if (!result.Succeeded()) {
        // The tables keep only samples whose bytes are all in the file.
        for (int i = 0; i < addedSamples; ++i) {
            // One entry comes off for each sample the caller added. Video loses its composition
            // offset too, because AddVideoPicture adds one with each sample and the two tables
            // must stay equally long.
            track.RemoveLastSample();
            if (video) mCompositionOffsets.RemoveLastSample();
        }
        return result;
    }
    // Counts only samples that were stored whole, so bytes of a sample cut short lie behind this
    // count.
    mMdatPayload += size;
    {
        CNoxThreadMutexLocker lock(track.fMutex);
        track.fTables.fSampleSizes.push_back(static_cast<uint32_t>(size));
    }
    // mPictureIsSync still belongs to this sample, because the writers store a picture's bytes
    // before they announce the next picture.
    mSampleLog.AddSample(video ? 1 : 2, offset, static_cast<uint32_t>(size), video && mPictureIsSync);
    return result;
}

// Enters one picture in the video tables before its bytes are written. The composition offset is
// the distance between the picture's own time and the time it would have if pictures followed the
// last sync picture one frame duration apart.
KTAVResult KTAVMultiplexerMP4::AddVideoPicture(int sliceType, bool sync, KTAVTimestamp time,
                                               const KTAVDuration* projected, double frameDuration90k,
                                               int& picturesInBuffer) {
    // Audio and video lie mixed in the file, and a chunk must be one unbroken run of one track, so
    // the first video sample ends the audio chunk.
    mAudioTrack.CloseChunk();
    // The ring is checked only where a new chunk begins, and before mWritePosition is taken as the
    // place of the sample.
    if (mVideoTrack.fTables.fSamplesInOpenChunk == 0) CheckRing(projected);
    mVideoTrack.AddSample(mWritePosition, 1, KTAVTimestamp(projected ? projected->GetMicroseconds() : 0));
    ++picturesInBuffer;
    // Two pictures in one buffer are the two fields of a frame, so the track has twice as many
    // samples as frames.
    if (picturesInBuffer == 2) mDoubleRate = true;
    if (picturesInBuffer > 2) KTAVAssertionFailed();
    int64_t expected = 0;
    mPictureIsSync = sync;
    if (sync) {
        mVideoTrack.AddSyncSample();
        // A sync picture is the new zero point: its expected time is its own time, so its offset
        // is 0 before any later shift of the table.
        mLastITimestamp = time;
        mFramesSinceI = 0;
        expected = time.GetMicroseconds();
    } else {
        ++mFramesSinceI;
        // Frame durations count in 90 kHz ticks, and 9 ticks are 100 microseconds. At 25 frames a
        // second a frame has 3600 ticks, so the first picture after a sync picture is expected
        // 3600 * 100 / 9 = 40000 microseconds later.
        expected = mLastITimestamp.GetMicroseconds() +
                   static_cast<int64_t>(mFramesSinceI * frameDuration90k) * 100 / 9;
    }
    // At 25 frames a second, with a sync picture at 1000000 microseconds, the next picture in the
    // file is expected at 1040000. If it is shown at 1120000, it is 80000 late, which is 7200
    // ticks, and in a time scale of 25000 that is an offset of 2000, or two frames. A B picture
    // shown earlier than expected gets a negative offset, which InsertCompositionOffsets evens
    // out.
    const int64_t ticks = (time.GetMicroseconds() - expected) * 9 / 100;
    mCompositionOffsets.AddSample(1, static_cast<int32_t>(std::llround(mVideoTimeScale * static_cast<double>(ticks) / 90000.0)));
    // One B picture is enough for the whole recording to get a composition offset table when it is
    // finished.
    if (sliceType == 1) mHasBFrames = true;
    return KTAVResult(KTAVResult::Ok);
}

// Copies the source and widens three-byte start codes to four, so 00 00 01 67 becomes 00 00 00 01
// 67. That leaves room in front of each unit for a four-byte length. capacity goes in as the size
// of the destination and comes out as the bytes used; the result can be longer than the source, so
// it cannot be built in place.
bool KTAVMultiplexerMP4::NormalizeStartCodes(const uint8_t* source, uint32_t length, uint8_t* destination,
                                             uint32_t& capacity) {
    if (!source || !destination || capacity < length) return false;
    uint32_t out = 0;
    uint32_t i = 0;
    while (i + 3 <= length) {
        uint32_t code = 0;
        if (i + 4 <= length && source[i] == 0 && source[i + 1] == 0 && source[i + 2] == 0 && source[i + 3] == 1) {
            code = 4;
        } else if (source[i] == 0 && source[i + 1] == 0 && source[i + 2] == 1) {
            code = 3;
        }
        if (code == 0) {
            // Bytes before the first start code (there should be none).
            if (out >= capacity) return false;
            destination[out++] = source[i++];
            continue;
        }
        i += code;
        uint32_t end = i;
        // Runs to the next start code of either length. Testing for the four-byte form as well
        // keeps its first zero out of this unit.
        while (end + 3 <= length && !(source[end] == 0 && source[end + 1] == 0 &&
                                      (source[end + 2] == 1 || (end + 4 <= length && source[end + 2] == 0 && source[end + 3] == 1)))) {
            ++end;
        }
        // With no start code ahead the search stops two bytes early, since it looks at three at a
        // time; the unit gets those last bytes too.
        if (end + 3 > length) end = length;
        if (out + 4 + (end - i) > capacity) return false;
        destination[out++] = 0;
        destination[out++] = 0;
        destination[out++] = 0;
        destination[out++] = 1;
        std::memcpy(destination + out, source + i, end - i);
        out += end - i;
        i = end;
    }
    // Bytes are left here only when the source held no start code at all. They are copied as they
    // are, and CopyToScratch then refuses the buffer.
    while (i < length) {
        if (out >= capacity) return false;
        destination[out++] = source[i++];
    }
    capacity = out;
    return true;
}

// The buffer's NAL units copied into the scratch memory (grown to fit), each
// behind a four-byte start code whose place the caller later fills with the
// unit's length; starts gets where each start code begins.
KTAVResult KTAVMultiplexerMP4::CopyToScratch(const uint8_t* data, uint32_t dataSize, uint32_t& length,
                                             std::vector<uint32_t>& starts) {
    // The 100 spare bytes are for start codes that grow by one byte. Growing by 1124 saves a
    // reallocation for slightly larger buffers: after one of 50000 bytes the memory holds 51124,
    // which serves up to 51024.
    if (!mScratch || mScratchCapacity < dataSize + 100) {
        // The result goes into its own variable first: when realloc fails, the old block is still
        // valid and mScratch must keep pointing to it.
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(mScratch, dataSize + 1124));
        if (!grown) return KTAVResult(KTAVResult::ErrInsufficientMemory);
        mScratch = grown;
        mScratchCapacity = dataSize + 1124;
    }
    // Goes in as the room there is and comes back as the length of the copied data.
    length = mScratchCapacity;
    if (!NormalizeStartCodes(data, dataSize, mScratch, length)) return KTAVResult(KTAVResult::ErrInvalidFormat);
    FindStartCodes(mScratch, length, starts);
    // The first unit has to begin at 0. Bytes in front of it would have no length field and would
    // make the whole sample unreadable.
    if (starts.empty() || starts[0] != 0) return KTAVResult(KTAVResult::ErrInvalidFormat);
    return KTAVResult(KTAVResult::Ok);
}

// Turns one buffer of H264 with start codes into one sample, or two for a field pair, with lengths
// in place of the start codes. An audio-only recording takes video with Ok and stores nothing.
KTAVResult KTAVMultiplexerMP4::WriteH264Buffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected) {
    if (mTrackSelection == 3) return KTAVResult(KTAVResult::Ok);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult lockResult(KTAVResult::Ok);
    // Holds the buffer until the method returns; the data pointer below is used until the copy
    // into the scratch memory is done.
    KTAVMediaBufferReadLock readLock(buffer, &ram, &lockResult);
    if (const KTAVResult locked = CheckReadLock(lockResult, ram); !locked.Succeeded()) return locked;
    const uint8_t* data = static_cast<const uint8_t*>(ram->GetData());
    const uint32_t dataSize = static_cast<uint32_t>(ram->GetSize());
    // The parser works on mCurrentH264 itself, so the format before this buffer has to be kept
    // aside for the comparison.
    const H264StreamInfo old = mCurrentH264;
    // Five bytes are a four-byte start code and the one-byte NAL header. A buffer that holds
    // parameter sets but no slice is refused as well, as it has no picture to store.
    if (!data || dataSize < 5 || H264ParseAnnexB(data, static_cast<int32_t>(dataSize), mCurrentH264) != 0 ||
        !(mCurrentH264.nalTypesSeen & kH264SeenSlice)) {
        // The next good buffer then differs from this empty format, goes through the change below
        // and gets the track's first format back.
        mCurrentH264 = H264StreamInfo();
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    const KTAVTimestamp time = buffer->GetTimestamp();
    mVideoTrack.fLastSampleTime = time.GetMicroseconds();
    // A negative time means that the track has no sample yet.
    if (mVideoTrack.fFirstSampleTime < 0) mVideoTrack.fFirstSampleTime = time.GetMicroseconds();

    // The first buffer of a recording comes through here too, since it is compared with an empty
    // format; that is how mInitialH264 gets its values.
    if (old.width != mCurrentH264.width || old.height != mCurrentH264.height ||
        old.frameDuration != mCurrentH264.frameDuration || old.sampleAspect != mCurrentH264.sampleAspect) {
        const bool initialComplete = IsValid(mInitialH264);
        // The track's timing is not closed into a segment here and its count
        // since the last delta change stays: the single time-to-sample entry
        // takes that count, and reset it would cover only the pictures after
        // the change. The initial timing is kept anyway (below).
        mDoubleRate = false;
        KTAVFileLogger* log = FileLogger();
        const std::string stamp = time.ToString();
        if (log) {
            log->Log(2, "%s", "");
            log->Log(1, "      %12s VIDEO: FORMAT CHANGE -> %s (pixel aspect ratio %.f)", stamp.c_str(),
                     H264DescribeStream(mCurrentH264).c_str(), mCurrentH264.sampleAspect);
            log->Log(2, "%s", std::string(68, '-').c_str());
            log->Log(2, "%s", "");
        }
        if (initialComplete) {
            // The track keeps the first format's timing, so its table of
            // sample durations stays one run.
            mCurrentH264.width = mInitialH264.width;
            mCurrentH264.height = mInitialH264.height;
            mCurrentH264.sampleAspect = mInitialH264.sampleAspect;
            mCurrentH264.frameDuration = mInitialH264.frameDuration;
            if (log) {
                log->Log(1, "      %12s VIDEO: FORMAT CHANGE IGNORED -> USING INITIAL FORMAT -> %s (pixel aspect ratio %.f)",
                         stamp.c_str(), H264DescribeStream(mCurrentH264).c_str(), mCurrentH264.sampleAspect);
            }
        } else {
            // As long as no complete format is known, the latest one becomes the initial format.
            mInitialH264 = mCurrentH264;
        }
    }
    if (H264GetFrameStructure(mCurrentH264) == 1) mDoubleRate = true;
    // Has to come before the pictures are added: AddVideoPicture works out composition offsets in
    // the video time scale.
    UpdateTimeScales();

    uint32_t length = 0;
    std::vector<uint32_t> starts;
    const KTAVResult copied = CopyToScratch(data, dataSize, length, starts);
    if (!copied.Succeeded()) return copied;

    // Every NAL unit gets its own length; a picture (or each field of a
    // field pair) is one sample.
    const double frameDuration90k = mCurrentH264.frameDuration;
    int pictures = 0;
    // The first sample begins with the buffer, not with the first slice, so parameter sets and
    // other units in front of the picture are stored with it.
    uint32_t sampleStart = 0;
    bool pending = false;
    KTAVResult result(KTAVResult::Ok);
    for (size_t n = 0; n < starts.size(); ++n) {
        const uint32_t c = starts[n];
        const uint32_t end = n + 1 < starts.size() ? starts[n + 1] : length;
        const uint8_t* nal = mScratch + c + 4;
        const size_t nalSize = end - c - 4;
        // The low five bits of the first byte are the NAL unit type. A unit without content counts
        // as type 0 and starts no picture.
        const int type = nalSize > 0 ? (nal[0] & 0x1F) : 0;
        bool newPicture = false;
        int sliceType = 0;
        // Types 1 and 5 are slices, the latter of an IDR picture, and 2 is the first partition of
        // a divided slice. The slice header starts right behind the one-byte NAL header.
        if ((type == 1 || type == 2 || type == 5) && nalSize > 1) {
            SliceHeaderBits bits(nal + 1, nalSize - 1);
            const uint32_t firstMb = bits.UE();
            sliceType = static_cast<int>(bits.UE() % 5);
            // A slice that begins with macroblock 0 opens a picture; the other slices of the same
            // picture have a higher number and stay in the sample.
            newPicture = firstMb == 0 && !bits.Over();
        }
        if (newPicture && pending) {
            // The next field begins: the sample so far ends here.
            result = WriteSampleBytes(mVideoTrack, mScratch + sampleStart, c - sampleStart);
            if (!result.Succeeded()) return result;
            sampleStart = c;
            pending = false;
        }
        if (newPicture) {
            AddVideoPicture(sliceType, sliceType == 2, time, projected, frameDuration90k, pictures);
            pending = true;
        }
        // Overwrites the start code with the length of the unit behind it, the form MP4 samples
        // use. The places of the start codes were collected beforehand, so this does not disturb
        // the walk. It comes after the write above, which ends just before this unit.
        PutBE32(mScratch + c, static_cast<uint32_t>(nalSize));
    }
    if (!pending) {
        // No slice: nothing that could be a sample.
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    // The last picture takes everything up to the end of the buffer, including units that follow
    // its slices.
    result = WriteSampleBytes(mVideoTrack, mScratch + sampleStart, length - sampleStart);
    if (result.Succeeded()) ++mVideoBuffersWritten;
    return result;
}

// The HEVC counterpart of WriteH264Buffer: the whole buffer becomes a single sample, so nothing is
// written until the lengths of all its units are in place.
KTAVResult KTAVMultiplexerMP4::WriteHEVCBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected) {
    if (mTrackSelection == 3) return KTAVResult(KTAVResult::Ok);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult lockResult(KTAVResult::Ok);
    KTAVMediaBufferReadLock readLock(buffer, &ram, &lockResult);
    if (const KTAVResult locked = CheckReadLock(lockResult, ram); !locked.Succeeded()) return locked;
    const uint8_t* data = static_cast<const uint8_t*>(ram->GetData());
    const uint32_t dataSize = static_cast<uint32_t>(ram->GetSize());
    // The format has to be complete before a picture is taken, since the frame duration and the
    // time scale come from it.
    if (!data || dataSize < 5 || mHEVCInfo.ParseAnnexB(data, static_cast<int32_t>(dataSize)) != 0 ||
        !mHEVCInfo.HasCompleteFormat()) {
        mHEVCInfo.Reset();
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    const KTAVTimestamp time = buffer->GetTimestamp();
    mVideoTrack.fLastSampleTime = time.GetMicroseconds();
    if (mVideoTrack.fFirstSampleTime < 0) mVideoTrack.fFirstSampleTime = time.GetMicroseconds();
    mDoubleRate = mHEVCInfo.GetScanType() == 0;
    UpdateTimeScales();
    uint32_t length = 0;
    std::vector<uint32_t> starts;
    const KTAVResult copied = CopyToScratch(data, dataSize, length, starts);
    if (!copied.Succeeded()) return copied;
    const double frameDuration90k = mHEVCInfo.GetFrameDuration90kHz();
    int pictures = 0;
    for (size_t n = 0; n < starts.size(); ++n) {
        const uint32_t c = starts[n];
        const uint32_t end = n + 1 < starts.size() ? starts[n + 1] : length;
        const uint8_t* nal = mScratch + c + 4;
        const size_t nalSize = end - c - 4;
        // Two bytes of NAL header and the first byte of the slice header, which is read as nal[2].
        if (nalSize >= 3) {
            const int type = (nal[0] >> 1) & 0x3F;
            // Types below 32 carry picture data, and the top bit of the slice header marks the
            // first slice segment of a picture. Further segments of the picture do not count as a
            // new one.
            if (type < 32 && (nal[2] & 0x80)) {
                // One picture a buffer: a second stays inside the one sample
                // the buffer becomes (a sample of its own here would leave the
                // track a sample without its size).
                if (pictures >= 1) {
                    KTAVAssertionFailed();
                } else {
                    // Types 16 to 23 are the random access pictures, where decoding can begin, and
                    // go into the table of sync samples.
                    AddVideoPicture(mHEVCInfo.HasBSlices() ? 1 : 0, type >= 16 && type <= 23, time, projected,
                                    frameDuration90k, pictures);
                }
            }
        }
        PutBE32(mScratch + c, static_cast<uint32_t>(nalSize));
    }
    if (pictures == 0) return KTAVResult(KTAVResult::ErrInvalidFormat);
    // Two pictures in a buffer are not field pairs here: the rate stays.
    mDoubleRate = mHEVCInfo.GetScanType() == 0;
    // Tells WriteSampleBytes how many table entries to take back if the write fails.
    KTAVResult result = WriteSampleBytes(mVideoTrack, mScratch, length, std::max(pictures, 1));
    if (result.Succeeded()) ++mVideoBuffersWritten;
    return result;
}

// Cuts a buffer into its ADTS frames and stores each as a sample without its header. The values of
// the first header are kept for the description of the track. A video-only recording takes audio
// with Ok and stores nothing.
KTAVResult KTAVMultiplexerMP4::WriteAACBuffer(const KTAVCompressedDataPtr& buffer, const KTAVDuration* projected) {
    if (mTrackSelection == 2) return KTAVResult(KTAVResult::Ok);
    if (!buffer) return KTAVResult(KTAVResult::ErrNullPointer);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult lockResult(KTAVResult::Ok);
    KTAVMediaBufferReadLock readLock(buffer, &ram, &lockResult);
    if (const KTAVResult locked = CheckReadLock(lockResult, ram); !locked.Succeeded()) return locked;
    const uint8_t* data = static_cast<const uint8_t*>(ram->GetData());
    const uint64_t dataSize = static_cast<uint64_t>(ram->GetSize());
    const KTAVTimestamp time = buffer->GetTimestamp();
    mAudioTrack.fLastSampleTime = time.GetMicroseconds();
    if (mAudioTrack.fFirstSampleTime < 0) mAudioTrack.fFirstSampleTime = time.GetMicroseconds();
    if (KTAVFileInterfacePtr file = mFile.lock()) file->SetContext(mAudioTrack.fLastSampleTime);
    // What an empty buffer, or one whose first header cannot be read, returns.
    KTAVResult result(KTAVResult::ErrNotInitialized);
    uint64_t offset = 0;
    int frames = 0;
    while (data && offset < dataSize) {
        AdtsHeader header;
        if (!ParseAdtsHeader(header, data + offset, static_cast<uint32_t>(dataSize - offset)).Succeeded()) {
            KTAVAssertionFailed();
            // Frames stored before the unreadable bytes stay, and the buffer still counts as
            // written, because result holds the outcome of the last frame.
            break;
        }
        // The first test also keeps the payload below from wrapping round to a huge size, as the
        // lengths are subtracted from each other.
        if (header.fFrameLength < header.fHeaderLength || offset + header.fFrameLength > dataSize) {
            // A frame that does not fit the buffer cannot be stored.
            return KTAVResult(KTAVResult::ErrInvalidFormat);
        }
        // Has to come before UpdateTimeScales, which takes the audio time scale from this header.
        // Later headers do not change it, so the track keeps one configuration.
        if (!mAudioConfiguration.fValid) {
            mAudioConfiguration = header;
            mSampleLog.AddAudioConfiguration(header);
        }
        // With audio alone each frame becomes a chunk of its own, which gives the ring check a
        // chunk border before every frame. With video the frames share a chunk until the next
        // picture closes it.
        if (mTrackSelection == 3) {
            mAudioTrack.CloseChunk();
            CheckRing(projected);
        } else {
            mVideoTrack.CloseChunk();
        }
        UpdateTimeScales();
        mAudioTrack.AddSample(mWritePosition, 1, KTAVTimestamp(projected ? projected->GetMicroseconds() : 0));
        // A frame of 371 bytes with a 7-byte header gives a sample of 364 bytes: the decoder gets
        // those values from the track's description instead.
        const uint64_t payload = header.fFrameLength - header.fHeaderLength;
        result = WriteSampleBytes(mAudioTrack, data + offset + header.fHeaderLength, payload);
        if (!result.Succeeded()) break;
        mAudioPayloadBytes += payload;
        mAudioAdtsBytes += header.fFrameLength;
        offset += header.fFrameLength;
        ++frames;
    }
    if (result.Succeeded() && frames > 0) {
        ++mAudioBuffersWritten;
        return KTAVResult(KTAVResult::Ok);
    }
    return result;
}

// Sets each time scale once, as soon as its format is known. Later calls leave it alone, since
// composition offsets already stored are counted in it.
void KTAVMultiplexerMP4::UpdateTimeScales() {
    if (mAudioTimeScale == 0 && mAudioConfiguration.fValid) {
        mAudioTimeScale = static_cast<uint32_t>(AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex));
    }
    const double fd = VideoFrameDuration90k();
    if (mVideoTimeScale == 0 && fd > 0) {
        // A stream's timing can claim any rate; the track's time scale stays
        // a positive 32-bit count, even doubled.
        constexpr double kMaxScale = std::numeric_limits<int32_t>::max() / 2;
        // Gives a frame a length of about 1000 units: 3600 ticks make 1000 / 0.04 = 25000, and
        // 3003 ticks make 29970. The 0.5 rounds to the nearest whole number when the value is cut
        // to an integer.
        const double scale = std::clamp(1000.0 / (fd / 90000.0) + 0.5, 1.0, kMaxScale);
        mVideoTimeScale = (mDoubleRate ? 2 : 1) * static_cast<int32_t>(scale);
    }
    // The movie's own scale follows the video whenever there is a video track, and the audio
    // sample rate otherwise.
    mMovieTimeScale = mTrackSelection == 3 ? static_cast<int32_t>(mAudioTimeScale) : mVideoTimeScale;
}

bool KTAVMultiplexerMP4::HasVideoFormat() const {
    if (mVideoCodec == KTAVMakeFourCC("H264")) return IsValid(mCurrentH264);
    return mHEVCInfo.HasCompleteFormat();
}

// Gives 0 while the format is unknown. Callers that divide by it or derive table entries from it
// test for a value above 0.
double KTAVMultiplexerMP4::VideoFrameDuration90k() const {
    if (mVideoCodec == KTAVMakeFourCC("H264")) return IsValid(mCurrentH264) ? mCurrentH264.frameDuration : 0;
    return mHEVCInfo.HasCompleteFormat() ? mHEVCInfo.GetFrameDuration90kHz() : 0;
}

// Finishes the recording in up to two ways: first a 'moov' behind the media, then, if that fails,
// one in the room reserved at the start. The sample log is removed only when one of them worked or
// nothing was recorded; otherwise it stays for the recovery.
void KTAVMultiplexerMP4::Close(const std::string& thumbnailPath) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    // Chunks still open are closed before the tables go into a 'moov'.
    if (mTrackSelection != 3) mVideoTrack.CloseChunk();
    if (mTrackSelection != 2) mAudioTrack.CloseChunk();
    if (mVideoBuffersWritten > 0 || mAudioBuffersWritten > 0) {
        bool finished = false;
        // After a failed write there is no point in appending a 'moov' behind the media, so this
        // way is skipped.
        if (!mWriteFailed) {
            // A thumbnail that could not be stored still leaves a whole file.
            finished = FinalizeAtoms(thumbnailPath).Succeeded() || mMoovComplete;
            if (!finished && !mWriteFailed) KTAVAssertionFailed();
        }
        // Also entered after a failed write without a reserved room: there is no place for a
        // 'moov' then, but the incomplete last sample is still cut off.
        if (!finished && (mWriteFailed || mRoomStart > 0)) finished = FinalizeAfterFailure(thumbnailPath).Succeeded();
        if (finished) {
            mSampleLog.Remove();
        } else {
            mSampleLog.Close();
            if (mWriteFailed) {
                if (KTAVFileLogger* log = FileLogger()) {
                    log->Log(0, "The 'moov' of %s could not be written: the file keeps its sample log for the recovery",
                             mPath.c_str());
                }
            }
        }
    } else {
        // Nothing to finish later; a file of nothing but its reserved room
        // goes back to its 'ftyp', like any empty recording.
        if (mRoomStart > 0) {
            if (KTAVFileInterfacePtr file = mFile.lock()) {
                file->Seek(0, 1);
                if (::truncate(file->GetPath().c_str(), static_cast<off_t>(mRoomStart)) != 0) {
                    KTAVResult(KTAVResult::ErrUnknown).Log("Couldn't cut the empty recording %s", mPath.c_str());
                }
            }
        }
        mSampleLog.Remove();
    }
    // Before Reset, which sets the pointer to null.
    std::free(mScratch);
    Reset();
}

// The normal end of a recording. The order is fixed: the 'mdat' header first, because
// WriteMoovPlaceHolder looks for that atom to find the end of the media; then the 'moov', its
// trimming, the composition offsets and last the metadata.
KTAVResult KTAVMultiplexerMP4::FinalizeAtoms(const std::string& thumbnailPath) {
    KTAVResult result(KTAVResult::ErrNotInitialized);
    if (!EnsureFileOpen()) {
        if (KTAVFileLogger* log = FileLogger()) log->Log(0, "Couldn't open recording file for finalization");
        return result;
    }
    result = WriteMdatHeader();
    result.LogIfFailed("Couldn't write mdat atom during finalization");
    const bool mdatWritten = result.Succeeded();
    // A recording that never got audio is finished with its video alone:
    // waiting for an audio format, every 'moov' attempt would fail and the
    // file would not play at all.
    if (mTrackSelection == 1 && !mAudioConfiguration.fValid && mVideoBuffersWritten > 0) {
        if (KTAVFileLogger* log = FileLogger()) {
            log->Log(0, "No audio was received: the recording is finished as video only");
        }
        mTrackSelection = 2;
    }
    KTAVDuration endTime = GetFinalEndTime();
    if (mdatWritten) {
        result = KTAVResult(KTAVResult::ErrInvalidState);
        // Each attempt builds the 'moov' for an end time two seconds later, which gives the tables
        // more room; the sixth works with ten seconds more than the first. An attempt starts at
        // the same place in the file as the one before it.
        for (int attempt = 0; attempt < 6; ++attempt) {
            KTAVResult r = WriteMoovPlaceHolder(endTime);
            r.LogIfFailed("%s Couldn't write moov placeholder during finalization", kFinalizeSignature);
            if (r.Succeeded()) {
                // A trim within the last second would make this one wait and
                // the attempt fail.
                mLastAtomUpdate = KTAVTimestamp(-1);
                r = TrimAtoms(mMdatPayload);
                r.LogIfFailed("%s Couldn't trim atoms during finalization", kFinalizeSignature);
            }
            if (r.Succeeded() && mHasBFrames && mTrackSelection != 3) {
                // After the trimming, because the table goes behind the time-to-sample table and
                // the free space the trimming leaves there.
                r = WriteCompositionOffsets();
                r.LogIfFailed("%s Couldn't write composition offsets during finalization", kFinalizeSignature);
            }
            if (r.Succeeded()) {
                // From here on the file can be played. Close looks at this flag, so a failure in
                // the metadata step below does not send it into the fallback.
                mMoovComplete = true;
                WriteSummary();
                result = r;
                break;
            }
            endTime += KTAVDuration::OneSecond() * 2;
        }
    }
    result.LogIfFailed("Couldn't write 'moov' atom during finalization");
    if (result.Succeeded()) {
        if (!thumbnailPath.empty() && !NoxFile_Exists(thumbnailPath)) KTAVAssertionFailed();
        if (KTAVFileInterfacePtr file = mFile.lock()) {
            result = KTAV_MP4::MP4Helper::UpdateUdtaAtom(file, thumbnailPath, mTrackSelection != 3, mTrackSelection != 2);
            result.LogIfFailed("Couldn't write 'moov' atom during finalization");
        }
    }
    return result;
}

// The length of the track that sets the pace: what was accumulated before, plus the samples since
// then times their duration. 250 pictures of 3600 ticks are 250 * 40000 microseconds, or 10
// seconds. Audio frames hold 1024 samples, so at 48000 Hz one counts 21333 microseconds.
KTAVDuration KTAVMultiplexerMP4::GetFinalEndTime() const {
    if (mTrackSelection != 3) {
        return mVideoTrack.fAccumulatedDuration +
               KTAVDuration(static_cast<int64_t>(VideoFrameDuration90k()) * 100 / 9 *
                            static_cast<int64_t>(mVideoTrack.fSamplesSinceDeltaChange));
    }
    const int32_t rate = AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex);
    // An unknown sample rate adds nothing instead of dividing by zero.
    return mAudioTrack.fAccumulatedDuration +
           KTAVDuration((rate > 0 ? 1024000000 / rate : 0) * static_cast<int64_t>(mAudioTrack.fSampleCount));
}

// Writes at a fixed place without touching mWritePosition or mWriteFailed, which suits the
// fallback: it works on a file whose appending has already failed.
KTAVResult KTAVMultiplexerMP4::WriteAt(uint64_t position, const void* data, size_t size) {
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) return KTAVResult(KTAVResult::ErrNullPointer);
    KTAVResult result = file->Seek(static_cast<int64_t>(position), 0);
    size_t written = 0;
    if (result.Succeeded()) result = file->Write(data, size, &written);
    if (result.Succeeded() && written != size) result = KTAVResult(KTAVResult::ErrUnknown);
    return result;
}

// Does in memory what FinalizeAtoms does step by step in the file: build for an end time, trim
// both tracks, insert the composition offsets. The final size is known before a byte is written,
// so the caller can check it against the room.
KTAVResult KTAVMultiplexerMP4::BuildFinalMoov(KTAVDuration endTime, std::vector<uint8_t>& bytes) {
    CQtAtom moov("moov");
    KTAVResult result = BuildMoov(endTime, moov);
    if (!result.Succeeded()) return result;
    uint8_t* serialized = nullptr;
    uint32_t size = 0;
    result = moov.Serialize(&serialized, &size);
    if (!result.Succeeded()) return result;
    // Replaces the content, so a further attempt with a later end time starts from a new 'moov'.
    bytes.assign(serialized, serialized + size);
    moov.FreeBuffer(serialized);
    // The trimming works from the track objects, so their sample durations have to be current
    // before it runs.
    UpdateSampleDeltas();
    for (KTAV_MP4::MP4TrackMux* track : {&mVideoTrack, &mAudioTrack}) {
        const bool video = track == &mVideoTrack;
        if ((video && mTrackSelection == 3) || (!video && mTrackSelection == 2) || !track->HasTables()) continue;
        MP4_ATOM_POINTER trak = KTAV_MP4::MP4Helper::FindTrakAtom(bytes.data(), video);
        result = trak ? KTAV_MP4::MP4HelperTrimming::TrimTrakAtom(trak, *track) : KTAVResult(KTAVResult::ErrNotFound);
        if (!result.Succeeded()) return result;
    }
    if (mHasBFrames && mTrackSelection != 3) result = InsertCompositionOffsets(bytes);
    return result;
}

namespace {

// The 'moov' cut to size bytes by the room its 'udta' keeps for metadata: the
// 'free' that ends its 'meta', the 'udta' and the 'moov' lose the excess.
// False when that room is too small or not where it is expected.
bool ShrinkUserDataRoom(std::vector<uint8_t>& moov, uint64_t size) {
    if (moov.size() <= size) return true;
    const uint64_t excess = moov.size() - size;
    uint8_t* base = moov.data();
    uint8_t* end = base + moov.size();
    uint8_t* udta = KTAV_MP4::MP4Helper::FindChildAtom(base, "udta");
    // Each of the nested atoms has to end exactly where the 'moov' ends; otherwise cutting the
    // tail would take bytes of something else.
    if (!udta || udta + CQtAtom::ReadUInt32(udta) != end) return false;
    uint8_t* meta = KTAV_MP4::MP4Helper::FindChildAtom(udta, "meta");
    if (!meta || meta + CQtAtom::ReadUInt32(meta) != end) return false;
    // 'meta' is a full atom: its children follow version and flags.
    uint8_t* last = nullptr;
    uint8_t* child = meta + 12;
    while (child + 8 <= end) {
        const uint32_t childSize = CQtAtom::ReadUInt32(child);
        // A size below the 8-byte header would keep the walk on one spot or lead it into the
        // middle of an atom.
        if (childSize < 8) return false;
        last = child;
        child += childSize;
    }
    if (!last || child != end || std::memcmp(last + 4, "free", 4) != 0) return false;
    // The 8 bytes on top leave the 'free' atom its own header after the cut.
    if (CQtAtom::ReadUInt32(last) < excess + 8) return false;
    for (uint8_t* atom : {base, udta, meta, last}) {
        CQtAtom::WriteUInt32(atom, CQtAtom::ReadUInt32(atom) - static_cast<uint32_t>(excess));
    }
    moov.resize(static_cast<size_t>(size));
    return true;
}

}  // namespace

// The fallback when no 'moov' could be put behind the media: cut off what follows the last whole
// sample, build the 'moov' in memory and write it into the room in front. Without such a room only
// the cut is done and ErrNotFound comes back.
KTAVResult KTAVMultiplexerMP4::FinalizeAfterFailure(const std::string& thumbnailPath) {
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) return KTAVResult(KTAVResult::ErrNullPointer);
    // Bytes of a sample cut short, or of a 'moov' that did not fit behind
    // the media, would follow the media data: the file ends with its last
    // whole sample. Shrinking a file needs no room on the disk.
    const uint64_t end = mMediaStart + mMdatPayload;
    file->Seek(0, 1);
    if (mWrapCount == 1 && ::truncate(file->GetPath().c_str(), static_cast<off_t>(end)) != 0) {
        KTAVResult(KTAVResult::ErrUnknown).Log("Couldn't cut %s behind its last sample", mPath.c_str());
    }
    if (mRoomStart == 0) return KTAVResult(KTAVResult::ErrNotFound);
    // Audio that never came would make BuildMoov fail in each attempt, as in FinalizeAtoms.
    if (mTrackSelection == 1 && !mAudioConfiguration.fValid && mVideoBuffersWritten > 0) mTrackSelection = 2;
    std::vector<uint8_t> moov;
    KTAVDuration endTime = GetFinalEndTime();
    KTAVResult result(KTAVResult::ErrInvalidState);
    for (int attempt = 0; attempt < 6 && !result.Succeeded(); ++attempt) {
        result = BuildFinalMoov(endTime, moov);
        endTime += KTAVDuration::OneSecond() * 2;
    }
    if (!result.Succeeded()) return result;
    // What does not fit comes out of the room the 'udta' keeps for metadata.
    if (moov.size() > mMoovRoom) ShrinkUserDataRoom(moov, mMoovRoom);
    const uint64_t size = moov.size();
    // Either the 'moov' fills the room exactly or at least 8 bytes remain for a 'free' atom behind
    // it. In a room of 65536 bytes, sizes of 65536 and 65528 fit, but 65530 does not, as 6 bytes
    // cannot be an atom.
    if (size != mMoovRoom && size + 8 > mMoovRoom) {
        if (KTAVFileLogger* log = FileLogger()) {
            log->Log(0, "The 'moov' of %s needs %llu bytes, more than the %u reserved at its start", mPath.c_str(),
                     static_cast<unsigned long long>(size), mMoovRoom);
        }
        return KTAVResult(KTAVResult::ErrInsufficientMemory);
    }
    // The room stays one 'free' atom until the last step: a file cut off on
    // the way still holds what the recovery expects.
    result = WriteAt(mRoomStart + 8, moov.data() + 8, static_cast<size_t>(size - 8));
    // The rest of the room becomes a 'free' atom of its own, so the walk from atom to atom still
    // arrives at the media.
    if (result.Succeeded() && size < mMoovRoom) {
        uint8_t rest[8] = {0, 0, 0, 0, 'f', 'r', 'e', 'e'};
        PutBE32(rest, static_cast<uint32_t>(mMoovRoom - size));
        result = WriteAt(mRoomStart + size, rest, sizeof(rest));
    }
    if (result.Succeeded()) result = WriteMdatHeader();
    // Only now do the size and type of the 'moov' replace those of the 'free' atom, and the tables
    // behind them become visible.
    if (result.Succeeded()) result = WriteAt(mRoomStart, moov.data(), 8);
    file->Seek(0, 1);
    if (!result.Succeeded()) {
        if (KTAVFileLogger* log = FileLogger()) {
            log->Log(0, "The 'moov' of %s could not be written into the room at its start", mPath.c_str());
        }
        return result;
    }
    mMoovWritten = true;
    mMoovComplete = true;
    if (KTAVFileLogger* log = FileLogger()) {
        log->Log(1, "The 'moov' of %s went into the room at its start after a failed write", mPath.c_str());
    }
    // The file is already complete here; a failure is logged and does not change the result.
    KTAV_MP4::MP4Helper::UpdateUdtaAtom(file, thumbnailPath, mTrackSelection != 3, mTrackSelection != 2)
        .LogIfFailed("Couldn't write the 'udta' of %s", mPath.c_str());
    WriteSummary();
    return result;
}

// Reads the finished 'moov' back, puts the table in and writes it to the same place. It may grow
// there because it is the last atom in the file, right behind the media.
KTAVResult KTAVMultiplexerMP4::WriteCompositionOffsets() {
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) return KTAVResult(KTAVResult::ErrNullPointer);
    int64_t position = -1;
    uint64_t size = 0;
    uint8_t* moov = KTAV_MP4::MP4Helper::ReadMoovAtom(file, &position, &size);
    if (!moov) return KTAVResult(KTAVResult::ErrUnknown);
    std::vector<uint8_t> grown(moov, moov + size);
    std::free(moov);
    KTAVResult result = InsertCompositionOffsets(grown);
    // An unchanged size means that no table was inserted and the file can stay as it is.
    if (!result.Succeeded() || grown.size() == size) return result;
    result = file->Seek(position, 0);
    if (result.Succeeded()) {
        size_t written = 0;
        result = file->Write(grown.data(), grown.size(), &written);
        if (result.Succeeded() && written != grown.size()) result = KTAVResult(KTAVResult::ErrUnknown);
    }
    return result;
}

// Works on a 'moov' in memory, so both ways of finishing can use it. The media does not move: the
// 'moov' lies either behind it or in a room of fixed size, so the chunk offsets stay right.
KTAVResult KTAVMultiplexerMP4::InsertCompositionOffsets(std::vector<uint8_t>& moov) {
    int32_t minimum = 0;
    int32_t maximum = 0;
    mCompositionOffsets.GetOffsetRange(minimum, maximum);
    if (minimum > maximum) return KTAVResult(KTAVResult::Ok);
    // Players take only offsets of zero or more: the whole table moves up.
    if (minimum < 0) mCompositionOffsets.ShiftOffsets(-minimum);
    uint8_t* ctts = nullptr;
    uint32_t cttsSize = 0;
    KTAVResult result = mCompositionOffsets.Serialize(&ctts, &cttsSize);
    if (!result.Succeeded()) return result;
    // Atom sizes are 32 bits wide here, so the grown 'moov' has to stay below that limit.
    if (moov.size() >= 0xFFFFFFFFu - cttsSize) {
        mCompositionOffsets.FreeBuffer(ctts);
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    // The table goes behind 'stts' and its room; every atom on the way down
    // grows by its size.
    MP4_ATOM_POINTER base = moov.data();
    MP4_ATOM_POINTER trak = KTAV_MP4::MP4Helper::FindTrakAtom(base, true);
    MP4_ATOM_POINTER mdia = KTAV_MP4::MP4Helper::FindChildAtom(trak, "mdia");
    MP4_ATOM_POINTER minf = KTAV_MP4::MP4Helper::FindChildAtom(mdia, "minf");
    MP4_ATOM_POINTER stbl = KTAV_MP4::MP4Helper::FindChildAtom(minf, "stbl");
    MP4_ATOM_POINTER stts = KTAV_MP4::MP4Helper::FindChildAtom(stbl, "stts");
    if (!stts) {
        mCompositionOffsets.FreeBuffer(ctts);
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    uint64_t behind = KTAV_MP4::MP4Helper::GetAtomSizeWithFree(stts, stbl + KTAV_MP4::MP4Helper::GetAtomSize(stbl));
    // Without a size that includes free space the table goes directly behind 'stts'.
    if (behind == 0) behind = KTAV_MP4::MP4Helper::GetAtomSize(stts);
    const size_t insert = static_cast<size_t>(stts - base) + static_cast<size_t>(behind);
    std::vector<uint8_t> grown(moov.begin(), moov.begin() + static_cast<std::ptrdiff_t>(insert));
    grown.insert(grown.end(), ctts, ctts + cttsSize);
    grown.insert(grown.end(), moov.begin() + static_cast<std::ptrdiff_t>(insert), moov.end());
    for (MP4_ATOM_POINTER atom : {base, trak, mdia, minf, stbl}) {
        // The atoms were found in the old buffer, and their distance from its start gives the
        // place in the new one. That holds because all five begin before the inserted bytes.
        uint8_t* at = grown.data() + (atom - base);
        CQtAtom::WriteUInt32(at, CQtAtom::ReadUInt32(at) + cttsSize);
    }
    mCompositionOffsets.FreeBuffer(ctts);
    moov.swap(grown);
    return result;
}

// Turns the 16 bytes reserved in front of the media into its header, now that the payload's size
// is known. Both forms fill them exactly: one 'mdat' header with a 64-bit size, or a 'wide' atom
// of 8 bytes and a short header.
KTAVResult KTAVMultiplexerMP4::WriteMdatHeader() {
    if (!EnsureFileOpen()) return KTAVResult(KTAVResult::ErrUnknown);
    KTAVFileInterfacePtr file = mFile.lock();
    // The 16 bytes in front of the media (a reserved room is another
    // 'free' before them).
    const int64_t position = mMediaStart >= 16 ? static_cast<int64_t>(mMediaStart) - 16
                                               : KTAV_MP4::MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("free", false));
    if (position < 0) return KTAVResult(KTAVResult::ErrNotFound);
    KTAVResult result = file->Seek(position, 0);
    if (!result.Succeeded()) return result;
    CMdatAtom mdat(mMdatPayload);
    if (mdat.IsLarge()) {
        const uint64_t saved = mWritePosition;
        result = WriteAtom(mdat, false);
        // This header lies in front of the media, so the position for appending goes back to where
        // it was.
        mWritePosition = saved;
        return result;
    }
    CQtAtom wide("wide");
    result = WriteAtom(wide, true);
    if (result.Succeeded()) result = WriteAtom(mdat, true);
    return result;
}

// Describes the tracks and has the helper build the atom tree for the given end time. Audio that
// was selected but never arrived gives ErrNoData, which is why the finishing methods switch to
// video only before they call this.
KTAVResult KTAVMultiplexerMP4::BuildMoov(KTAVDuration endTime, CQtAtom& moov) {
    if (!EnsureFileOpen()) return KTAVResult(KTAVResult::ErrNotInitialized);
    if (mTrackSelection != 2 && !mAudioConfiguration.fValid) return KTAVResult(KTAVResult::ErrNoData);
    UpdateTimeScales();
    const double seconds = static_cast<double>(endTime.GetMicroseconds()) / 1e6;
    const bool h264 = mVideoCodec == KTAVMakeFourCC("H264");
    KTAV_MP4::MP4TrackDescription video(static_cast<int32_t>(mCreationTime), static_cast<uint32_t>(mMovieTimeScale),
                                        static_cast<uint32_t>(mVideoTimeScale), h264 ? &mCurrentH264 : nullptr,
                                        h264 ? nullptr : &mHEVCInfo, seconds, nullptr);
    KTAV_MP4::MP4TrackDescription audio(static_cast<int32_t>(mCreationTime), static_cast<uint32_t>(mMovieTimeScale),
                                        mAudioTimeScale, nullptr, nullptr, seconds, &mAudioConfiguration);
    // The edit as given: its owner knows what the track holds (the end time
    // here is one for both tracks, and grows when the room is too small).
    auto applyEdit = [](KTAV_MP4::MP4TrackDescription& description, const TrackEdit& edit) {
        // A negative duration stands for "no edit", and the description keeps its own values.
        if (edit.duration.GetMicroseconds() < 0) return;
        description.fEditStart = static_cast<double>(edit.start.GetMicroseconds()) / 1e6;
        description.fEditDuration = static_cast<double>(edit.duration.GetMicroseconds()) / 1e6;
    };
    applyEdit(video, mVideoEdit);
    applyEdit(audio, mAudioEdit);
    KTAV_MP4::MP4TrackDescription none;
    // A track that is not selected keeps its object untouched and is handed to the helper as an
    // empty description.
    if (mTrackSelection != 3) {
        KTAVResult r = mVideoTrack.SetDescription(video);
        if (!r.Succeeded()) return r;
    }
    if (mTrackSelection != 2) {
        KTAVResult r = mAudioTrack.SetDescription(audio);
        if (!r.Succeeded()) return r;
    }
    return KTAV_MP4::MP4Helper::BuildMoovAtom(moov, mTrackSelection != 3 ? video : none,
                                              mTrackSelection != 2 ? audio : none,
                                              static_cast<int64_t>(std::max(mWritePosition, mRingEnd)));
}

// Remembers which part of a track is to be played; BuildMoov puts it into the description. A
// negative start becomes 0, while a negative duration is kept, as it means that there is no edit.
void KTAVMultiplexerMP4::SetTrackEdit(bool video, KTAVDuration start, KTAVDuration duration) {
    CNoxThreadMutexLocker lock(mWriterMutex);
    TrackEdit& edit = video ? mVideoEdit : mAudioEdit;
    edit.start = KTAVDuration(std::max<int64_t>(start.GetMicroseconds(), 0));
    edit.duration = duration;
}

// Writes a 'moov' with room in its tables right behind the 'mdat'; TrimAtoms then fits the tables
// to the samples. It needs the 'mdat' header in the file, because it finds the end of the media by
// it.
KTAVResult KTAVMultiplexerMP4::WriteMoovPlaceHolder(KTAVDuration endTime) {
    if (endTime.GetMicroseconds() <= 1000) KTAVAssertionFailed();
    CQtAtom moov("moov");
    KTAVResult result = BuildMoov(endTime, moov);
    if (!result.Succeeded()) return result;
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    int64_t mdatSize = 0;
    const int64_t mdat = KTAV_MP4::MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("mdat", false), &mdatSize);
    if (mdat < 0) return KTAVResult(KTAVResult::ErrNotFound);
    // The size in the file includes the header, which is 16 bytes with a 64-bit size and 8
    // otherwise.
    const uint64_t header = CMdatAtom(mMdatPayload).IsLarge() ? 16 : 8;
    if (static_cast<uint64_t>(mdatSize) != mMdatPayload + header) KTAVAssertionFailed();
    result = file->Seek(mdat + mdatSize, 0);
    if (!result.Succeeded()) return result;
    // Back to the end of the media: after a failed attempt the position is behind the earlier
    // 'moov', which the new one has to replace.
    mWritePosition = static_cast<uint64_t>(mdat + mdatSize);
    result = WriteAtom(moov, false);
    if (result.Succeeded()) mMoovWritten = true;
    return result;
}

// Brings the tables of the 'moov' in the file up to date with the tracks, at most about once a
// second. The writers call it after their samples, so a file still being recorded can be read up
// to a recent point.
KTAVResult KTAVMultiplexerMP4::TrimAtoms(uint64_t mdatPayload) {
    const KTAVTimestamp now = KTAVTimestamp(KTAVTimestamp::MonotonicMicroseconds());
    if (!mMoovWritten ||
        (mLastAtomUpdate.GetMicroseconds() >= 0 && mLastAtomUpdate.GetMicroseconds() + 1000000 >= now.GetMicroseconds())) {
        return KTAVResult(KTAVResult::ErrNotInitialized);
    }
    KTAVFileInterfacePtr file = mFile.lock();
    if (!file) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    UpdateSampleDeltas();
    KTAVResult result = KTAV_MP4::MP4HelperTrimming::TrimAtomSizes(file, mVideoTrack, mAudioTrack,
                                                                    static_cast<int64_t>(mdatPayload));
    // Set after a failure too, so a trim that does not work is not tried again with each sample.
    mLastAtomUpdate = now;
    return result;
}

// Gives both tracks the duration of one sample in their own time scale. Video at 3600 ticks and a
// scale of 25000 gets 25000 * 3600 / 90000 = 1000.
void KTAVMultiplexerMP4::UpdateSampleDeltas() {
    const double fd = VideoFrameDuration90k();
    if (fd > 0) mVideoTrack.SetSampleDelta(static_cast<int32_t>(std::llround(mVideoTimeScale * fd / 90000.0)));
    if (mAudioConfiguration.fValid) {
        const int32_t rate = AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex);
        if (rate > 0) {
            // 92160000 is 1024 samples times 90000, so the inner division gives a frame's length
            // in 90 kHz ticks. At 48000 Hz that is 1920, and 48000 * 1920 / 90000 = 1024 units.
            mAudioTrack.SetSampleDelta(static_cast<int32_t>(
                std::llround(mAudioTimeScale * (92160000.0 / rate) / 90000.0)));
        }
    }
}
