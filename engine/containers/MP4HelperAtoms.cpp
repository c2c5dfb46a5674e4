// MP4Helper: atoms in memory, track tables and movie properties.

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/MP4Helper.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

namespace {

// Packs the characters with the first one in the top byte, so T("moov") is 0x6D6F6F76. The cast
// through uint8_t matters for types starting with 0xA9: a signed char would be sign-extended and
// set bits outside its own byte. The array reference lets only four-character literals compile.
constexpr MP4_ATOM_TYPE T(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The size of a child at `child` inside a parent ending at `end`, or 0 when
// it is no valid child: under 8 bytes, or reaching past the end.
uint64_t ChildSizeWithin(const uint8_t* child, const uint8_t* end) {
    // The size and type fields need 8 bytes. The difference is signed, so a child pointer at or
    // behind the end also gives 0.
    if (end - child < 8) {
        return 0;
    }
    uint64_t size = CQtAtom::ReadUInt32(child);
    // A size field of 1 announces a 64-bit size behind the type. It may be read only when 16 bytes
    // are left, and a value under 16 would not even cover this longer header.
    if (size == 1) {
        if (end - child < 16) {
            return 0;
        }
        size = CQtAtom::ReadUInt64(child + 8);
        if (size < 16) {
            return 0;
        }
    }
    // The size is compared with the bytes left rather than added to the pointer, so a huge 64-bit
    // value cannot overflow the test. A size field of 0 is refused here too, which also keeps the
    // walkers from standing still on one child.
    if (size < 8 || size > static_cast<uint64_t>(end - child)) {
        return 0;
    }
    return size;
}

}  // namespace

// Takes the size field as it stands, with no bound. The caller must know that 8 bytes are
// readable, or 16 when the field is 1; ChildSizeWithin is the variant that checks against an end.
uint64_t MP4Helper::GetAtomSize(const uint8_t* atom) {
    if (!atom) {
        return 0;
    }
    uint32_t size = CQtAtom::ReadUInt32(atom);
    return size == 1 ? CQtAtom::ReadUInt64(atom + 8) : size;
}

MP4_ATOM_TYPE MP4Helper::GetAtomType(const uint8_t* atom) { return atom ? CQtAtom::ReadUInt32(atom + 4) : 0; }

// Decides by exclusion: a type that is not listed counts as a container. A leaf type missing from
// the list would have its payload walked as if it were child atoms.
bool MP4Helper::IsContainerAtom(MP4_ATOM_TYPE type) {
    static const MP4_ATOM_TYPE kLeaves[] = {
        T("avcC"), T("co64"), T("ctts"), T("data"), T("elst"), T("esds"), T("free"), T("ftyp"), T("hdlr"),
        T("hvcC"), T("mdat"), T("mdhd"), T("mvhd"), T("skip"), T("smhd"), T("stco"), T("stsc"), T("stss"),
        T("stsz"), T("stts"), T("tkhd"), T("urat"), T("url "), T("vmhd"), T("wide")};
    for (MP4_ATOM_TYPE leaf : kLeaves) {
        if (leaf == type) {
            return false;
        }
    }
    return true;
}

bool MP4Helper::IsContainerAtom(const uint8_t* atom) { return atom && IsContainerAtom(GetAtomType(atom)); }

// Gives the distance from the start of an atom with a 32-bit size to its first child or table
// entry. For 'meta' that is 8 bytes of size and type plus 4 of version and flags, so 12.
// GetChildAtom starts its walk there, so a wrong value makes it read children from the middle of
// other fields.
uint32_t MP4Helper::GetAtomHeaderSize(MP4_ATOM_TYPE type) {
    switch (type) {
    case T("meta"):
        return 12;
    case T("stts"):
    case T("stsc"):
    case T("stss"):
    case T("stco"):
    case T("co64"):
    case T("urat"):
        return 16;
    case T("stsz"):
    case T("vmhd"):
        return 20;
    case T("avc1"):
    case T("hev1"):
    case T("hvc1"):
        return 86;
    case T("mp4a"):
        return 36;
    case T("tkhd"):
        return 92;
    case T("load"):
        return 24;
    case T("hdlr"):
        return 32;  // version and flags, four type and flag words, an empty name
    case T("data"):
        return 16;
    case T("tref"):
        return 8;
    default:
        break;
    }
    static const MP4_ATOM_TYPE kPlain[] = {T("moov"), T("trak"), T("mdia"), T("minf"), T("dinf"), T("dref"),
                                           T("stbl"), T("stsd"), T("udta"), T("ilst"), T("covr"), T("desc"),
                                           T("keyw"), T("\xA9" "cmt"), T("\xA9" "day"), T("\xA9" "des"),
                                           T("\xA9" "nam"), T("\xA9" "snm"), T("VLMR")};
    bool plain = false;
    for (MP4_ATOM_TYPE p : kPlain) {
        plain = plain || p == type;
    }
    // A container with no known header size is reported and then treated as having a plain 8-byte
    // header. Leaves that are not in the switch, such as 'mdat', get 8 without a report.
    if (!plain && IsContainerAtom(type)) {
        KTAVAssertionFailed();
    }
    return 8;
}

uint32_t MP4Helper::GetAtomHeaderSize(const uint8_t* atom) { return atom ? GetAtomHeaderSize(GetAtomType(atom)) : 0; }

// Walks from the first child on every call, so a loop over all children costs quadratic time. The
// container's own size field is taken as the limit and must already be bounded; a child returned
// from here is, which keeps nested lookups inside the outermost atom.
MP4_ATOM_POINTER MP4Helper::GetChildAtom(MP4_ATOM_POINTER container, int index) {
    if (!container || index < 0 || !IsContainerAtom(GetAtomType(container))) {
        return nullptr;
    }
    uint64_t parentSize = GetAtomSize(container);
    if (parentSize < 8) {
        return nullptr;
    }
    uint64_t header = GetAtomHeaderSize(GetAtomType(container));
    // With the 64-bit size in use everything behind the type moves by 8 bytes: the first child of
    // such a 'moov' starts at 16 instead of 8.
    if (CQtAtom::ReadUInt32(container) == 1) {
        header += 8;  // behind the 64-bit size
    }
    if (header >= parentSize) {
        return nullptr;
    }
    const uint8_t* end = container + parentSize;
    uint8_t* child = container + header;
    for (int i = 0;; ++i) {
        uint64_t size = ChildSizeWithin(child, end);
        if (size == 0) {
            return nullptr;
        }
        if (i == index) {
            return child;
        }
        child += size;
        if (child >= end) {
            return nullptr;
        }
    }
}

MP4_ATOM_POINTER MP4Helper::FindChildAtom(MP4_ATOM_POINTER atom, MP4_ATOM_TYPE type) {
    if (!atom) {
        return nullptr;
    }
    // GetChildAtom cannot walk an 'stsd', because version, flags and entry count stand between its
    // 8-byte header and the first entry. That entry is therefore taken directly at offset 16 and
    // checked against the end of the 'stsd'.
    if (GetAtomType(atom) == T("stsd")) {
        uint64_t size = GetAtomSize(atom);
        if (size < 16 || CQtAtom::ReadUInt32(atom) == 1) {
            return nullptr;
        }
        uint8_t* entry = atom + 16;
        if (ChildSizeWithin(entry, atom + size) == 0) {
            return nullptr;
        }
        return GetAtomType(entry) == type ? entry : nullptr;
    }
    // The limit bounds the repeated walks of GetChildAtom. A match behind the hundredth child is
    // not found.
    for (int i = 0; i < 100; ++i) {
        MP4_ATOM_POINTER child = GetChildAtom(atom, i);
        if (!child) {
            return nullptr;
        }
        if (GetAtomType(child) == type) {
            return child;
        }
    }
    return nullptr;
}

MP4_ATOM_POINTER MP4Helper::FindChildAtom(MP4_ATOM_POINTER atom, const char* type) {
    return FindChildAtom(atom, CQtAtom::MakeType(type, false));
}

MP4_ATOM_POINTER MP4Helper::FindTrakAtom(MP4_ATOM_POINTER moov, bool video) {
    const MP4_ATOM_TYPE wanted = video ? T("vide") : T("soun");
    for (int i = 0;; ++i) {
        MP4_ATOM_POINTER child = GetChildAtom(moov, i);
        if (!child) {
            return nullptr;
        }
        if (GetAtomType(child) == 0) {
            KTAVAssertionFailed();
            continue;
        }
        if (GetAtomType(child) != T("trak")) {
            continue;
        }
        // FindChildAtom passes null through, so a 'trak' without 'mdia' ends up here as a missing
        // 'hdlr' and the search goes on with the next child.
        MP4_ATOM_POINTER hdlr = FindChildAtom(FindChildAtom(child, T("mdia")), T("hdlr"));
        if (!hdlr) {
            KTAVAssertionFailed();
            continue;
        }
        // The handler type lies behind the 8-byte header, version and flags, and one more 4-byte
        // field. It ends at byte 20, hence the size test before the read.
        if (GetAtomSize(hdlr) >= 20 && CQtAtom::ReadUInt32(hdlr + 16) == wanted) {
            return child;
        }
    }
}

MP4_ATOM_POINTER MP4Helper::FindStblAtom(MP4_ATOM_POINTER trak) {
    for (int i = 0;; ++i) {
        MP4_ATOM_POINTER child = GetChildAtom(trak, i);
        if (!child) {
            return nullptr;
        }
        // An 'mdia' that lacks 'minf' or 'stbl' does not end the search; later children are still
        // tried.
        if (GetAtomType(child) == T("mdia")) {
            MP4_ATOM_POINTER stbl = FindChildAtom(FindChildAtom(child, T("minf")), T("stbl"));
            if (stbl) {
                return stbl;
            }
        }
    }
}

// Tells how many bytes a table may grow into without moving what follows: a table of 100 bytes
// with a 'free' of 1024 behind it gives 1124. Without an end, the bytes behind the atom are read
// unchecked, so the caller must know that another atom header is there.
uint64_t MP4Helper::GetAtomSizeWithFree(const uint8_t* atom, const uint8_t* end) {
    if (!atom) {
        return 0;
    }
    uint64_t size = GetAtomSize(atom);
    if (size < 8 || (end && size > static_cast<uint64_t>(end - atom))) {
        return 0;
    }
    const uint8_t* next = atom + size;
    uint64_t freeSize = end ? ChildSizeWithin(next, end) : GetAtomSize(next);
    if (freeSize < 8 || GetAtomType(next) != T("free")) {
        return 0;
    }
    return size + freeSize;
}

// The order of loading matters: the chunk map needs the number of chunks, a constant sample size
// needs the chunk map, and the composition offsets need the number of samples. An error after the
// lock is taken leaves the track partly filled, so its tables must not be used then.
KTAVResult MP4Helper::ReadTablesFromStbl(MP4_ATOM_POINTER stbl, MP4TrackMux& track, int64_t fileSize,
                                         std::shared_ptr<const uint8_t> moov) {
    if (!stbl) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    MP4_ATOM_POINTER offsets = FindChildAtom(stbl, T("stco"));
    if (!offsets) {
        offsets = FindChildAtom(stbl, T("co64"));
    }
    if (!offsets) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer, "no chunk-offset table");
    }
    CNoxThreadMutexLocker lock(track.fMutex);
    MP4SampleTables& t = track.fTables;
    t.fTimeToSample = CSttsAtom::ReadEntries(FindChildAtom(stbl, T("stts")));
    if (t.fTimeToSample.size() != 1) {
        KTAVAssertionFailed();
    }
    // Cleared for every kind of track, so that loading into a used track does not keep old
    // entries.
    t.fSyncSamples.clear();
    if (track.GetTrackKind() == 1) {
        t.fSyncSamples = CStssAtom::ReadEntries(FindChildAtom(stbl, T("stss")));
        if (t.fSyncSamples.empty()) {
            KTAVAssertionFailed();
        }
    }
    t.fChunks = CStcoAtom::GetChunkOffsetList(offsets);
    // Entries from a chunk-offset table carry -1 as start time; here they all get 0.
    for (MP4ChunkEntry& chunk : t.fChunks) {
        chunk.fStartTime = 0;
    }
    MP4_ATOM_POINTER stsc = FindChildAtom(stbl, T("stsc"));
    t.fChunkMap = CStscAtom::ReadChunkMap(stsc, static_cast<uint32_t>(t.fChunks.size()));
    if (t.fChunkMap.empty()) {
        KTAVAssertionFailed();
    }
    // The sample count further down adds fSamplesPerChunk once per map entry, so it relies on the
    // map having one entry for each chunk after this call.
    CStscAtom::ExtendChunkMap(t.fChunkMap, static_cast<uint32_t>(t.fChunks.size()));
    MP4_ATOM_POINTER stsz = FindChildAtom(stbl, T("stsz"));
    t.fConstantSampleSize = static_cast<int32_t>(CStszAtom::GetConstantSampleSize(stsz));
    if (t.fConstantSampleSize != 0) {
        KTAVAssertionFailed();
        uint64_t count = 0;
        for (const MP4StscEntry& e : t.fChunkMap) {
            count += e.fSamplesPerChunk;
        }
        if (count > 0xFFFFFFFFull) {
            return KTAVResult(KTAVResult::ErrInvalidFormat, "more than 2^32 samples");
        }
        // Every sample lies in the file: the chunk map may not promise more
        // samples of that size than the file holds bytes.
        const uint64_t size = static_cast<uint32_t>(t.fConstantSampleSize);
        // Dividing the file size avoids the overflow that multiplying count and size could cause.
        // A file of 1000 bytes holds at most 2 samples of 400 bytes, so a map promising 3 is
        // refused. With an unknown file size any constant size is refused.
        if (fileSize < 0 || count > static_cast<uint64_t>(fileSize) / size) {
            return KTAVResult(KTAVResult::ErrInvalidFormat,
                              "the chunk map gives %llu samples of %llu bytes, more than a file of %lld bytes holds",
                              static_cast<unsigned long long>(count), static_cast<unsigned long long>(size),
                              static_cast<long long>(fileSize));
        }
        // Kept as the one size with its count, not one entry per sample.
        t.fSampleSizes =
            CStszAtom::MakeConstantSizes(static_cast<uint32_t>(count), static_cast<uint32_t>(t.fConstantSampleSize));
        // From here on the sizes are found in fSampleSizes alone, whichever way the file stored
        // them.
        t.fConstantSampleSize = 0;
    } else if (moov) {
        t.fSampleSizes = CStszAtom::ViewEntries(stsz, std::move(moov));
    } else {
        t.fSampleSizes = CStszAtom::ReadEntries(stsz);
    }
    // Composition offsets for every sample, kept as the stored runs (cut at
    // the samples there are).
    t.fCompositionOffsets.clear();
    if (MP4_ATOM_POINTER ctts = FindChildAtom(stbl, T("ctts"))) {
        const uint64_t size = GetAtomSize(ctts);
        // The stored count is cut to the 8-byte entries that fit the atom: one of 40 bytes holds
        // (40 - 16) / 8 = 3, whatever its count field says. Testing for 16 first keeps the
        // subtraction from wrapping.
        const uint64_t stored = size >= 16 ? std::min<uint64_t>(CQtAtom::ReadUInt32(ctts + 12), (size - 16) / 8) : 0;
        for (uint64_t i = 0; i < stored && t.fCompositionOffsets.size() < t.fSampleSizes.size(); ++i) {
            const uint32_t count = CQtAtom::ReadUInt32(ctts + 16 + 8 * i);
            const int32_t offset = static_cast<int32_t>(CQtAtom::ReadUInt32(ctts + 20 + 8 * i));
            // The last run is cut at the sample count: with 10 samples and runs of 6 and 9, the
            // second adds only 4.
            const uint64_t room = t.fSampleSizes.size() - t.fCompositionOffsets.size();
            t.fCompositionOffsets.Append(std::min<uint64_t>(count, room), offset);
        }
        // The offsets cover either every sample or none. A table that ends early is dropped whole,
        // so an index valid for the sizes is valid for a list that is not empty.
        if (t.fCompositionOffsets.size() != t.fSampleSizes.size()) t.fCompositionOffsets.clear();
    }
    // Checks the tables against each other while the track's mutex is still held.
    return track.ValidateTables(-1);
}

KTAVResult MP4Helper::GetMovieDuration(MP4_ATOM_POINTER moov, double& seconds) {
    if (!moov) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    seconds = CMvhdAtom::GetDurationSeconds(FindChildAtom(moov, T("mvhd")));
    // A duration of 0 counts as a failure, although it has been written to the output by then.
    return seconds > 0 ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrUnknown);
}

KTAVResult MP4Helper::GetVideoSize(MP4_ATOM_POINTER moov, int32_t& width, int32_t& height) {
    if (!moov) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    double w = 0;
    double h = 0;
    CTkhdAtom::GetDimensions(FindChildAtom(FindTrakAtom(moov, true), T("tkhd")), w, h);
    // The fraction is cut off, so 1279.5 becomes 1279. The outputs are overwritten on failure too,
    // and the call fails only when both are 0.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return (width != 0 || height != 0) ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrUnknown);
}

KTAVResult MP4Helper::GetSampleRate(MP4_ATOM_POINTER moov, double& rate, bool video) {
    rate = 0;
    if (!moov) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    MP4_ATOM_POINTER trak = FindTrakAtom(moov, video);
    MP4_ATOM_POINTER mdia = FindChildAtom(trak, T("mdia"));
    MP4_ATOM_POINTER mdhd = FindChildAtom(mdia, T("mdhd"));
    // A missing 'mdhd' has size 0 and so leads to a time scale of 0, which is refused before the
    // division.
    uint32_t timeScale = GetAtomSize(mdhd) >= 24 ? CQtAtom::ReadUInt32(mdhd + 20) : 0;
    int64_t delta = CSttsAtom::GetSampleDelta(FindChildAtom(FindStblAtom(trak), T("stts")), 0);
    if (timeScale == 0 || delta <= 0) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    // Only the first sample's duration counts: 90000 / 3000 gives 30 video frames per second,
    // 48000 / 1024 gives 46.875 audio frames.
    rate = static_cast<double>(timeScale) / static_cast<double>(delta);
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_MP4
