/*
 * Opens an MP4 file, keeps a copy of its 'moov' in memory and takes from it the codec formats,
 * sample tables and edits of at most one video and one audio track. InitTimeshiftBufferInterface
 * prepares the read buffer, then Open runs ReadTables, on which positioning and reading depend.
 * Reads go through the inherited interface and then through ReadPresented, which moves timestamps
 * from media time to the time of the edit. mMutex guards the file and the loading of its tables,
 * and failed allocations come back as results.
 */
#include "engine/containers/KTAVDemultiplexerMP4.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/MP4Helper.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// Packs four characters with the first in the highest byte, the order in which an atom type is
// read from a file: T("avc1") is 0x61766331. The array length of 5 includes the terminating zero,
// so a literal of another length does not compile.
constexpr uint32_t T(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The first sample entry of an 'stsd' (only that one counts).
MP4_ATOM_POINTER FirstEntry(MP4_ATOM_POINTER stsd) {
    // The types are tried in this order and the first hit wins; an 'stsd' with none of them gives
    // null, which the callers treat as an unsupported format.
    for (uint32_t type : {T("avc1"), T("hvc1"), T("hev1"), T("mp4a")}) {
        if (MP4_ATOM_POINTER entry = KTAV_MP4::MP4Helper::FindChildAtom(stsd, type)) return entry;
    }
    return nullptr;
}

// Runs one call of the demultiplexer; an allocation that fails inside it is
// its refusal, not an exception for the caller.
template <class Call>
KTAVResult RefusingWithoutMemory(const char* what, Call call) {
    // Only std::bad_alloc is turned into a result; other exceptions pass through to the caller.
    // The locks taken inside the call are released while the stack unwinds.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory, "%s: not enough memory", what);
    }
}

// Maps the colour_primaries code of the H.264 and H.265 stream headers to the number of the
// matching BT recommendation. Codes 5 and 6 are the two BT.601 variants; a code not listed, such
// as 2 for unspecified, gives 0.
int32_t ColorValueFromPrimaries(int code) {
    if (code == 5 || code == 6) return 601;
    if (code == 9) return 2020;
    if (code == 1) return 709;
    return 0;
}

}  // namespace

// The track kinds are 1 for video, 2 for audio and 0 for a track that is absent or left out.
// ReadTables sets them again for the file it reads.
KTAVDemultiplexerMP4::KTAVDemultiplexerMP4() {
    mVideoTrack.SetTrackKind(1);
    mAudioTrack.SetTrackKind(2);
}

std::shared_ptr<KTAVDemultiplexerMP4> KTAVDemultiplexerMP4::Create() {
    // ReadTables calls shared_from_this(), which works only once a shared_ptr owns the object.
    return std::shared_ptr<KTAVDemultiplexerMP4>(new KTAVDemultiplexerMP4());
}

KTAVDemultiplexerMP4::~KTAVDemultiplexerMP4() {
    KTAVDemultiplexerMP4::Close();
    KTAVTimeshiftBufferInterface::DeinitTimeshiftBufferInterface();
}

KTAVResult KTAVDemultiplexerMP4::Open(const std::string& path, bool readWrite) {
    // ReadTables locks mMutex again on the same thread, and InitOrRefuse already holds it when it
    // calls this method, so the mutex has to be recursive.
    CNoxThreadMutexLocker lock(mMutex);
    KTAVResult result = KTAVFile::Open(path, readWrite);
    if (result.Succeeded()) result = RefusingWithoutMemory("reading the tables", [this] { return ReadTables(); });
    if (result.Succeeded()) {
        // ReadTables may have set the kind to 0; such a track has no tables to position in.
        if (mVideoTrack.GetTrackKind() == 1) mVideoTrack.ResetPosition();
        if (mAudioTrack.GetTrackKind() == 2) mAudioTrack.ResetPosition();
    }
    return result;
}

KTAVResult KTAVDemultiplexerMP4::Close() {
    CNoxThreadMutexLocker lock(mMutex);
    // Makes a repeated Close harmless: the destructor also comes here after
    // DeinitTimeshiftBufferInterface has closed the file.
    if (!IsOpen()) return KTAVResult(KTAVResult::OkNoDataChanged);
    // Gives up this object's share of the block. mMoov points into it and has to be cleared along
    // with it; the track tables may hold shares of their own until the next ReadTables replaces
    // them.
    mMoovBlock.reset();
    mMoov = nullptr;
    return KTAVFile::Close();
}

KTAVResult KTAVDemultiplexerMP4::InitTimeshiftBufferInterface(const std::string& path) {
    return RefusingWithoutMemory("opening", [this, &path] { return InitOrRefuse(path); });
}

KTAVResult KTAVDemultiplexerMP4::InitOrRefuse(const std::string& path) {
    // The read buffer is set up under the interface's own lock before this
    // one is taken: reads take the two the other way round.
    KTAVResult result = KTAVTimeshiftBufferInterface::InitTimeshiftBufferInterface(path);
    CNoxThreadMutexLocker lock(mMutex);
    if (result.Succeeded()) {
        result = Open(path, false);
        result.LogIfFailed("Open(%s)", NoxFile_GetFileName(path).c_str());
    }
    SetOpen(result.Succeeded());
    // Also closes a file that Open did open but whose tables were then refused.
    if (!result.Succeeded()) DeinitTimeshiftBufferInterface();
    return result;
}

void KTAVDemultiplexerMP4::DeinitTimeshiftBufferInterface() {
    {
        CNoxThreadMutexLocker lock(mMutex);
        SetOpen(false);
        Close().LogIfFailed("CloseFile()");
    }
    // Outside this lock, as in Init: reads take the interface's lock first.
    KTAVTimeshiftBufferInterface::DeinitTimeshiftBufferInterface();
}

// The result points into this object: an H264StreamInfo or an HEVCStreamInfo, depending on the
// FourCC. It must not outlive the demultiplexer, and the next ReadTables may overwrite what it
// points to. GetCodecInfoSize tests the same codes and has to be changed together with this
// method.
const void* KTAVDemultiplexerMP4::GetCodecInfo() const {
    if (mVideoFormat.mFourCC == KTAVMakeFourCC("H264")) return &mH264Info;
    if (mVideoFormat.mFourCC == KTAVMakeFourCC("HEVC")) return &mHEVCInfo;
    return nullptr;
}

size_t KTAVDemultiplexerMP4::GetCodecInfoSize() const {
    if (mVideoFormat.mFourCC == KTAVMakeFourCC("H264")) return sizeof(mH264Info);
    if (mVideoFormat.mFourCC == KTAVMakeFourCC("HEVC")) return sizeof(mHEVCInfo);
    return 0;
}

KTAVResult KTAVDemultiplexerMP4::ReadData(uint64_t offset, uint8_t* destination, uint64_t size) {
    return RefusingWithoutMemory("ReadData", [&] { return ReadFromFile(offset, destination, size); });
}

KTAVResult KTAVDemultiplexerMP4::ReadFromFile(uint64_t offset, uint8_t* destination, uint64_t size) {
    // Seek and Read share one file position, so both run under a single lock; a seek from another
    // thread between them would make the read return the wrong bytes.
    CNoxThreadMutexLocker lock(mMutex);
    KTAVResult result = Seek(static_cast<int64_t>(offset), 0);
    if (!result.Succeeded()) return result;
    size_t read = 0;
    return Read(destination, static_cast<size_t>(size), &read);
}

// Both HEVC entry types lead to one FourCC, so later code need not tell them apart. On failure
// fourCC keeps the caller's value.
KTAVResult KTAVDemultiplexerMP4::DetectVideoCodec(MP4_ATOM_POINTER stsd, uint32_t& fourCC) {
    const MP4_ATOM_POINTER entry = FirstEntry(stsd);
    const uint32_t type = entry ? KTAV_MP4::MP4Helper::GetAtomType(entry) : 0;
    if (type == T("avc1")) {
        fourCC = KTAVMakeFourCC("H264");
    } else if (type == T("hvc1") || type == T("hev1")) {
        fourCC = KTAVMakeFourCC("HEVC");
    } else {
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    return KTAVResult(KTAVResult::Ok);
}

namespace {

// The configuration child of the first sample entry when the entry is of one
// of the types; null otherwise.
MP4_ATOM_POINTER ConfigAtom(MP4_ATOM_POINTER stsd, std::initializer_list<uint32_t> entries, uint32_t child) {
    // The entry's type is checked before its children are searched, so a configuration atom counts
    // only inside an entry of the codec it belongs to.
    const MP4_ATOM_POINTER entry = FirstEntry(stsd);
    if (!entry) return nullptr;
    const uint32_t type = KTAV_MP4::MP4Helper::GetAtomType(entry);
    bool known = false;
    for (uint32_t e : entries) known = known || e == type;
    return known ? KTAV_MP4::MP4Helper::FindChildAtom(entry, child) : nullptr;
}

using Payload = std::unique_ptr<uint8_t, decltype(&std::free)>;

}  // namespace

KTAVResult KTAVDemultiplexerMP4::ReadVideoFormatAVC(MP4_ATOM_POINTER stsd, H264StreamInfo& outAVCInfo) {
    const MP4_ATOM_POINTER avcC = ConfigAtom(stsd, {T("avc1")}, T("avcC"));
    if (!avcC) return KTAVResult(KTAVResult::ErrNotFound);
    // A record larger than the copy takes counts as none: no parameter sets.
    uint32_t size = 0;
    // The copy belongs to this function and is released with std::free on every return path;
    // delete would not match its allocation.
    const Payload payload(CAvccAtom::CopyPayload(avcC, &size), &std::free);
    // Cleared before parsing, so parameter sets seen in an earlier file cannot pass the check
    // below.
    outAVCInfo = H264StreamInfo();
    if (payload) H264ParseAvcC(payload.get(), static_cast<int32_t>(size), outAVCInfo);
    // Both bits are needed: a record with an SPS but no PPS, or the reverse, is refused as
    // ErrInvalidFormat, since a decoder cannot start from one alone.
    KTAVResult result = (outAVCInfo.nalTypesSeen & kH264SeenSPS) && (outAVCInfo.nalTypesSeen & kH264SeenPPS)
                            ? KTAVResult(KTAVResult::Ok)
                            : KTAVResult(KTAVResult::ErrInvalidFormat);
    result.LogIfFailed("outAVCInfo.IsValid()");
    return result;
}

KTAVResult KTAVDemultiplexerMP4::ReadVideoFormatHEVC(MP4_ATOM_POINTER stsd, HEVCStreamInfo& outHEVCInfo) {
    // Streams of type 'hev1' may also carry parameter sets inside their samples; only those in
    // 'hvcC' are looked at here.
    const MP4_ATOM_POINTER hvcC = ConfigAtom(stsd, {T("hvc1"), T("hev1")}, T("hvcC"));
    if (!hvcC) return KTAVResult(KTAVResult::ErrNotFound);
    uint32_t size = 0;
    const Payload payload(CHvccAtom::CopyPayload(hvcC, &size), &std::free);
    if (payload) outHEVCInfo.LoadHvcC(payload.get(), static_cast<int32_t>(size));
    KTAVResult result = outHEVCInfo.HasCompleteFormat() ? KTAVResult(KTAVResult::Ok)
                                                        : KTAVResult(KTAVResult::ErrInvalidFormat);
    result.LogIfFailed("outHEVCInfo.IsValid()");
    return result;
}

// Starts from a default header and fills it only from the 'esds' of an 'mp4a' entry. A missing
// entry, another type or a missing 'esds' therefore all end in the same fValid test, with no error
// paths of their own.
KTAVResult KTAVDemultiplexerMP4::ReadAudioFormatAAC(MP4_ATOM_POINTER stsd, AdtsHeader& outAACInfo) {
    outAACInfo = AdtsHeader();
    const MP4_ATOM_POINTER entry = FirstEntry(stsd);
    if (entry && KTAV_MP4::MP4Helper::GetAtomType(entry) == T("mp4a")) {
        const MP4_ATOM_POINTER esds = KTAV_MP4::MP4Helper::FindChildAtom(entry, T("esds"));
        if (esds) outAACInfo = CEsdsAtom::ReadAACInfo(esds);
    }
    KTAVResult result = outAACInfo.fValid ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrInvalidFormat);
    result.LogIfFailed("outAACInfo.fValid");
    return result;
}

// Replaces everything known about the previous file: the 'moov' copy, duration, track kinds,
// formats, tables and edits. The order matters: formats and tables are read from mMoov, and
// whether a track counts as present is settled only after its tables have been checked.
KTAVResult KTAVDemultiplexerMP4::ReadTables() {
    CNoxThreadMutexLocker lock(mMutex);
    if (!IsOpen()) return KTAVResult(KTAVResult::ErrNullPointer);
    // The tables of a file read before let go of its 'moov' copy first.
    for (KTAV_MP4::MP4TrackMux* track : {&mVideoTrack, &mAudioTrack}) {
        CNoxThreadMutexLocker trackLock(track->fMutex);
        track->fTables = MP4SampleTables();
    }
    mMoovBlock.reset();
    mMoov = nullptr;
    // The raw pointer is handed to a shared_ptr that frees it with std::free. It is shared because
    // ReadTablesFromStbl receives it below along with the tables; mMoov is just a view for atom
    // lookups.
    if (uint8_t* moov = KTAV_MP4::MP4Helper::ReadMoovAtom(shared_from_this())) mMoovBlock.reset(moov, &std::free);
    mMoov = mMoovBlock.get();
    if (!mMoov) {
        int64_t moovSize = 0;
        // Reached only when no copy was made. The atom is located once more to tell a 'moov' over
        // the size limit from one that is missing or unreadable, which ends as ErrUnknown.
        if (KTAV_MP4::MP4Helper::GetPositionOfAtom(shared_from_this(), CQtAtom::MakeType("moov", false), &moovSize) >= 0 &&
            static_cast<uint64_t>(moovSize) > KTAV_MP4::MP4Helper::kMaxMoovSize) {
            // Refused with its reason: an unknown error told the user nothing.
            return KTAVResult(KTAVResult::ErrInsufficientMemory, "a 'moov' of %lld bytes, more than the %llu read",
                              static_cast<long long>(moovSize),
                              static_cast<unsigned long long>(KTAV_MP4::MP4Helper::kMaxMoovSize));
        }
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    mDuration = KTAVDuration(0);
    if (MP4_ATOM_POINTER mvhd = KTAV_MP4::MP4Helper::FindChildAtom(mMoov, T("mvhd"))) {
        // In version 0 the duration ends at byte 28: 8 of header, 4 of version and flags, then 4
        // each for creation time, modification time, time scale and duration. A shorter atom or a
        // time scale of 0 leaves the duration at 0.
        if (KTAV_MP4::MP4Helper::GetAtomSize(mvhd) >= 28 && CMvhdAtom::GetTimeScale(mvhd) > 0) {
            // Seconds become microseconds, with the fraction cut off: 2.5 s gives 2500000.
            mDuration = KTAVDuration(static_cast<int64_t>(CMvhdAtom::GetDurationSeconds(mvhd) * 1000000.0));
        }
    }
    int64_t fileSize = -1;
    GetSize(&fileSize);
    const MP4_ATOM_POINTER videoTrak = KTAV_MP4::MP4Helper::FindTrakAtom(mMoov, true);
    const MP4_ATOM_POINTER audioTrak = KTAV_MP4::MP4Helper::FindTrakAtom(mMoov, false);
    // Set anew for each file, so a track absent from this one does not keep its kind from the
    // constructor or from an earlier file.
    mVideoTrack.SetTrackKind(videoTrak ? 1 : 0);
    mAudioTrack.SetTrackKind(audioTrak ? 2 : 0);
    struct Listed {
        MP4_ATOM_POINTER trak;
        KTAV_MP4::MP4TrackMux* track;
        bool video;
    };
    const Listed listed[] = {{videoTrak, &mVideoTrack, true}, {audioTrak, &mAudioTrack, false}};
    // A track without a sample table, or whose tables hold no sample in a
    // chunk (an empty chunk-offset table, say), is left out: reported as a
    // track, every read of it would fail.
    auto leaveOut = [](KTAV_MP4::MP4TrackMux& track) {
        CNoxThreadMutexLocker trackLock(track.fMutex);
        track.SetTrackKind(0);
        track.fTables = MP4SampleTables();
    };
    for (const Listed& l : listed) {
        if (!l.trak) continue;
        MP4_ATOM_POINTER stbl = KTAV_MP4::MP4Helper::FindStblAtom(l.trak);
        if (!stbl) {
            leaveOut(*l.track);
            continue;
        }
        if (MP4_ATOM_POINTER stsd = KTAV_MP4::MP4Helper::FindChildAtom(stbl, T("stsd"))) {
            if (l.video) {
                uint32_t fourCC = 0;
                KTAVResult r = DetectVideoCodec(stsd, fourCC);
                // An unknown video codec or an unusable configuration refuses the whole file, even
                // if its audio could be read. Only a track without samples is dropped quietly.
                if (!r.Succeeded()) return r;
                double rate = 0;
                int colorCode = 0;
                int width = 0;
                int height = 0;
                if (fourCC == KTAVMakeFourCC("H264")) {
                    r = ReadVideoFormatAVC(stsd, mH264Info);
                    if (!r.Succeeded()) return r;
                    width = mH264Info.width;
                    height = mH264Info.height;
                    // frameDuration counts ticks of a 90 kHz clock: 3600 gives 25 pictures per
                    // second, 3003 gives about 29.97. A value of 0 gives rate 0, which leads to
                    // the fallback below.
                    rate = mH264Info.frameDuration > 0 ? 90000.0 / mH264Info.frameDuration : 0;
                    colorCode = mH264Info.sps.vui.colour_primaries;
                } else {
                    r = ReadVideoFormatHEVC(stsd, mHEVCInfo);
                    if (!r.Succeeded()) return r;
                    mHEVCInfo.GetResolution(width, height);
                    mHEVCInfo.GetFrameRate(rate);
                    mHEVCInfo.GetColorPrimaries(colorCode);
                }
                if (rate <= 0) {
                    // A stream without timing information: the track's own rate.
                    KTAV_MP4::MP4Helper::GetSampleRate(mMoov, rate, true);
                }
                mVideoFormat = KTAVVideoFormat();
                mVideoFormat.mFourCC = fourCC;
                mVideoFormat.mBitsPerPixel = 24;
                mVideoFormat.mStride = 0;
                mVideoFormat.mWidth = width;
                mVideoFormat.mHeight = height;
                mVideoFormat.mFrameRate = rate;
                mVideoFormat.mColorValue = ColorValueFromPrimaries(colorCode);
                mVideoFormat.mFullRange = false;
            } else {
                AdtsHeader aac;
                KTAVResult r = ReadAudioFormatAAC(stsd, aac);
                if (!r.Succeeded()) return r;
                // The header holds codes, not quantities. By the AAC tables, frequency index 4
                // stands for 44100 Hz and channel configuration 7 for eight channels.
                mAudioFormat = KTAVAudioFormat(static_cast<uint32_t>(AacSampleRateFromIndex(aac.fSamplingFrequencyIndex)),
                                               AacChannelCountFromConfig(aac.fChannelConfiguration),
                                               KTAVAudioSampleTypeFloat, 0, false);
            }
        }
        KTAVResult r = KTAV_MP4::MP4Helper::ReadTablesFromStbl(stbl, *l.track, fileSize, mMoovBlock);
        if (r.Succeeded()) r = l.track->ValidateTables(fileSize);
        // Sample times come from the tables in the track's own time scale.
        MP4_ATOM_POINTER mdia = KTAV_MP4::MP4Helper::FindChildAtom(l.trak, T("mdia"));
        MP4_ATOM_POINTER mdhd = KTAV_MP4::MP4Helper::FindChildAtom(mdia, T("mdhd"));
        const uint64_t mdhdSize = KTAV_MP4::MP4Helper::GetAtomSize(mdhd);
        if (mdhd && mdhdSize >= 32) {
            // Byte 8 is the version. Version 1 widens the creation and modification times from 4
            // to 8 bytes, which moves the time scale from 8 + 4 + 4 + 4 = 20 to 8 + 4 + 8 + 8 =
            // 28. The whole atom then takes 44 bytes instead of 32; a version 1 atom shorter than
            // that gives a time scale of 0.
            const bool wide = mdhd[8] == 1;
            l.track->fTables.fMediaTimeScale =
                wide ? (mdhdSize >= 44 ? CQtAtom::ReadUInt32(mdhd + 28) : 0) : CQtAtom::ReadUInt32(mdhd + 20);
        }
        // Judges the result of reading and validating the tables; the time scale step in between
        // does not change r.
        if (!r.Succeeded()) {
            r.LogIfFailed("Couldn't read tables from 'stbl' atom");
            return r;
        }
        if (!l.track->HasTables()) leaveOut(*l.track);
    }
    // Opened with Ok, a file without a readable track would play nothing: a
    // failure reported as success.
    if (!HasVideoTrack() && !HasAudioTrack()) return KTAVResult(KTAVResult::ErrInvalidFormat, "no readable track");
    // Back to the defaults, so an edit of an earlier file does not survive when GetTrackEdit finds
    // none in this one.
    mVideoEdit = Edit();
    mAudioEdit = Edit();
    for (const bool video : {true, false}) {
        Edit& edit = video ? mVideoEdit : mAudioEdit;
        int64_t start = 0;
        int64_t duration = 0;
        if (KTAV_MP4::MP4Helper::GetTrackEdit(mMoov, video, start, duration)) edit = Edit{start, duration};
    }
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVDemultiplexerMP4::SetPosition(KTAVTimestamp& position) {
    return RefusingWithoutMemory("SetPosition", [&] { return Position(position); });
}

// Takes a position in presented time and hands back the one actually reached. With a video track
// its edit decides the shift for both tracks; the audio edit counts only in a file without video.
// A negative edit duration means that there is no edit, and the interface then works in media time
// directly.
KTAVResult KTAVDemultiplexerMP4::Position(KTAVTimestamp& position) {
    const Edit edit = HasVideoTrack() ? mVideoEdit : mAudioEdit;
    if (!mPresentsEdits.load() || edit.duration < 0) return KTAVTimeshiftBufferInterface::SetPosition(position);
    // The start reads from the file's first (key) picture on, so nothing
    // presented is skipped; later positions go where the tracks' positioning
    // takes them.
    if (position.GetMicroseconds() <= 0) {
        if (HasVideoTrack()) mVideoTrack.ResetPosition();
        if (HasAudioTrack()) mAudioTrack.ResetPosition();
        position = KTAVTimestamp(0);
        return KTAVResult(KTAVResult::Ok);
    }
    // Presented time plus the edit's start is media time. With a start of 80000, a request for
    // 1000000 looks for 1080000; if the interface settles on 1040000, the caller gets 960000 back.
    KTAVTimestamp media(position.GetMicroseconds() + edit.start);
    const KTAVResult result = KTAVTimeshiftBufferInterface::SetPosition(media);
    position = KTAVTimestamp(media.GetMicroseconds() - edit.start);
    return result;
}

// Turns a buffer's media time into presented time, and passes failures and files without an edit
// through unchanged.
KTAVResult KTAVDemultiplexerMP4::ReadPresented(const Edit& edit, KTAVResult result, KTAVMediaBufferPtr& buffer) const {
    if (!result.Succeeded() || !buffer || !mPresentsEdits.load() || edit.duration < 0) return result;
    // Samples before the edit's start get a negative time and are still delivered, since later
    // pictures may need them for decoding: with a start of 80000, a sample at 40000 comes out at
    // -40000.
    const int64_t time = buffer->GetTimestamp().GetMicroseconds() - edit.start;
    // The end is exclusive. With a start of 80000 and a duration of 5000000, a sample at 5080000
    // is already past it; the buffer is dropped and the caller sees the end of the data.
    if (time >= edit.duration) {
        buffer.reset();
        return KTAVResult(KTAVResult::ErrNoData);
    }
    buffer->SetTimestamp(KTAVTimestamp(time));
    return result;
}

KTAVResult KTAVDemultiplexerMP4::ReadVideo(KTAVMediaBufferPtr& buffer) {
    return RefusingWithoutMemory("ReadVideo", [&] {
        // ReadPresented takes buffer by reference, so it sees what the inner read stored, whatever
        // order the arguments are evaluated in. The qualified name reaches the inherited read; an
        // unqualified call would come back here.
        return ReadPresented(mVideoEdit, KTAVTimeshiftBufferInterface::ReadVideo(buffer), buffer);
    });
}

KTAVResult KTAVDemultiplexerMP4::ReadAudio(KTAVMediaBufferPtr& buffer) {
    return RefusingWithoutMemory("ReadAudio", [&] {
        return ReadPresented(mAudioEdit, KTAVTimeshiftBufferInterface::ReadAudio(buffer), buffer);
    });
}

KTAVResult KTAVDemultiplexerMP4::DumpTrack(KTAV_MP4::MP4Track& track, const std::string& outputPath) {
    return RefusingWithoutMemory("DumpTrack", [&] { return Dump(track, outputPath); });
}

// Writes the bytes of the track's samples one after another, without container or timing. The
// samples come from ReadVideo or ReadAudio, chosen by the track's kind, so track has to be this
// object's own track: another one would be rewound but not read.
KTAVResult KTAVDemultiplexerMP4::Dump(KTAV_MP4::MP4Track& track, const std::string& outputPath) {
    if (!IsOpen()) return KTAVResult(KTAVResult::ErrNullPointer);
    const std::string directory = NoxFile_GetDirectory(outputPath);
    // A bare file name has an empty directory part and goes to the current directory, so there is
    // nothing to check.
    if (!directory.empty() && !NoxFile_DirectoryExists(directory)) return KTAVResult(KTAVResult::ErrInvalidPath);
    std::unique_ptr<FILE, int (*)(FILE*)> file(PlatformFOpen(outputPath, "w"), &std::fclose);
    FILE* out = file.get();
    if (!out) return KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    track.ResetPosition();
    const bool video = track.GetTrackKind() == 1;
    KTAVResult result(KTAVResult::Ok);
    while (true) {
        KTAVMediaBufferPtr buffer;
        result = video ? ReadVideo(buffer) : ReadAudio(buffer);
        // A failed read is the only way out of the loop, so the method returns that read's code
        // even after a complete dump, for example ErrNoData at the end of an edit.
        if (!result.Succeeded()) break;
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVResult lockResult(KTAVResult::Ok);
        // The read lock lasts for one pass of the loop and is released before the next sample is
        // read.
        KTAVMediaBufferReadLock lock(buffer, &ram, &lockResult);
        // A sample whose memory cannot be locked is skipped, and the dump goes on with the next
        // one.
        if (lockResult.Succeeded() && ram) {
            std::fwrite(ram->GetData(), 1, static_cast<size_t>(buffer->GetDataSize()), out);
        }
    }
    file.reset();
    // Leaves the track at its start; the position it had before the dump is not restored.
    track.ResetPosition();
    return result;
}
