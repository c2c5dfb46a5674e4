/*
 * Treats an arbitrary byte buffer as an MP4 atom, runs atom readers, classes and table writers
 * over it, and reports broken expectations through a callback. Run first makes the size field
 * agree with the buffer, since many of the atom functions get a bare pointer and have that field
 * as their only bound. Readers and Objects then work from the buffer itself, while Writers changes
 * copies and compares them with the untouched original.
 */
#include "tests/support/containers/CTestMP4AtomExercise.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CDataAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CHev1Atom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/CUratAtom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Chunk counts and constant-size sample counts come from the bytes; bounded so
// that one input cannot ask for gigabytes.
constexpr uint32_t kMaxExpandedEntries = 1u << 16;

class Exercise {
public:
    Exercise(uint8_t* atom, size_t size, CTestMP4AtomExercise::FailFunction fail)
        : mAtom(atom), mSize(static_cast<uint32_t>(size)), mFail(fail) {}

    void Check(bool ok, const char* what) const {
        if (!ok)
            mFail(what);
    }

    // The readers over the buffer itself.
    void Readers() const {
        const uint32_t n = mSize;
        // Entries start at byte 16, after header, version with flags and count, so 40 bytes hold
        // at most 3 entries of 8 however large the count field is. 'stsz' has one more field, the
        // constant size, and starts at 20.
        Check(CSttsAtom::ReadEntries(mAtom).size() <= (n >= 16 ? (n - 16) / 8 : 0), "stts entries inside the size");
        Check(CSttsAtom::GetSampleDelta(mAtom, 0) >= -1, "stts delta");
        Check(CStscAtom::ReadEntries(mAtom).size() <= (n >= 16 ? (n - 16) / 12 : 0), "stsc entries inside the size");
        Check(CStszAtom::ReadEntries(mAtom).size() <= (n >= 20 ? (n - 20) / 4 : 0), "stsz entries inside the size");
        Check(CStssAtom::ReadEntries(mAtom).size() <= (n >= 16 ? (n - 16) / 4 : 0), "stss entries inside the size");
        Check(CStcoAtom::GetChunkOffsetList(mAtom).size() <= (n >= 16 ? (n - 16) / 4 : 0),
              "chunk offsets inside the size");

        const uint32_t chunkCount = ChunkCount();
        auto map = CStscAtom::ReadChunkMap(mAtom, chunkCount);
        Check(map.size() <= chunkCount, "chunk map within the chunk count");
        for (size_t i = 0; i < map.size(); ++i)
            Check(map[i].fFirstChunk == i + 1, "chunk map one entry per chunk");
        if (CStscAtom::ExtendChunkMap(map, chunkCount))
            Check(map.size() == chunkCount, "extended map as long as the chunk count");
        (void)CStscAtom::CountSamples(map);
        const uint32_t constant = CStszAtom::GetConstantSampleSize(mAtom);
        const uint32_t sampleCount = n >= 20 ? CQtAtom::ReadUInt32(mAtom + 16) : 0;
        // The count field can claim up to 2^32 - 1 samples in a 20-byte atom, so the list is cut
        // at 65536.
        const auto sizes = CStszAtom::MakeConstantSizes(std::min(sampleCount, kMaxExpandedEntries), constant);
        // A constant size of 0 says that the sizes are listed one by one, so nothing is to be made
        // from it.
        Check(constant != 0 || sizes.empty(), "constant sizes of size 0");

        const AdtsHeader aac = CEsdsAtom::ReadAACInfo(mAtom);
        Check(aac.fValid <= 1 && aac.fFrameLength == 0, "esds record");
        (void)CMvhdAtom::GetDurationSeconds(mAtom);
        (void)CMvhdAtom::GetTimeScale(mAtom);
        double width = 0;
        double height = 0;
        (void)CTkhdAtom::GetDimensions(mAtom, width, height);
        uint16_t entryWidth = 0;
        uint16_t entryHeight = 0;
        // Width and height end at byte 36: 8 of header, 8 of sample entry, 16 reserved and 2 each.
        Check(CHev1Atom::GetDimensions(mAtom, entryWidth, entryHeight) == (n >= 36), "hev1 dimensions");
        Check(CDataAtom::GetText(mAtom).size() == CDataAtom::GetValueSize(mAtom), "data text length");
        (void)CDataAtom::GetSignedInteger(mAtom);
        (void)CDataAtom::GetUnsignedInteger(mAtom);
        (void)CDataAtom::GetFloat(mAtom);
        Check(CUratAtom::GetRating(mAtom) == 0 || n == 16, "urat of 16 bytes");
    }

    // Atom objects rebuilt from the bytes and the configuration records copied
    // out of them.
    void Objects() const {
        CTkhdAtom tkhd(mAtom);
        Bytes first = Serialize(tkhd);
        // 92 bytes is a version 0 'tkhd': a 20-byte input grows to 92, a 100-byte one keeps 100.
        const size_t kept = std::max<uint32_t>(mSize, 92);
        Check(first.size() == kept, "tkhd rebuilt with its size, at least its own layout");
        // Reading a shorter block again could run past its end, so the second round needs the
        // first check to hold.
        if (first.size() == kept) {
            CTkhdAtom again(first.data());
            Check(Serialize(again) == first, "tkhd rebuilt twice alike");
        }
        CQtAtom plain(static_cast<const uint8_t*>(mAtom));
        Check(Serialize(plain).size() == std::max<uint32_t>(mSize, 8), "atom rebuilt from its header");

        uint32_t length = 0;
        uint8_t* payload = CAvccAtom::CopyPayload(mAtom, &length);
        // The limit counts the whole atom: at 10240 bytes the copy holds 10232, one byte more
        // gives null.
        Check((payload != nullptr) == (mSize <= 10240), "copied payload within its limit");
        if (payload != nullptr) {
            Check(length == mSize - 8 && std::memcmp(payload, mAtom + 8, length) == 0, "copied payload");
            auto info = std::make_unique<H264StreamInfo>();
            // The same payload goes to both parsers whatever the atom's type. 0 means the record
            // was accepted, and an accepted one must be writable again.
            if (H264ParseAvcC(payload, static_cast<int32_t>(length), *info) == 0) {
                CAvccAtom avcC(*info);
                Check(!Serialize(avcC).empty(), "avcC of a parsed record");
            }
            HEVCStreamInfo hevc;
            if (hevc.LoadHvcC(payload, static_cast<int32_t>(length)) == 0) {
                CHvccAtom hvcC(hevc);
                Check(!Serialize(hvcC).empty(), "hvcC of a loaded record");
            }
            std::free(payload);
        }
        uint8_t* entry = CHev1Atom::CopyPayload(mAtom, &length);
        std::free(entry);
    }

    // The patchers and the in-place writers, on copies, with the whole buffer
    // and a room from the input as rooms.
    void Writers() const {
        Bytes patched(mAtom, mAtom + mSize);
        // 1e12 seconds, and -2.0 at the largest time scale, lie outside what a 32-bit field can
        // hold; the patchers may change durations but not the size.
        CMvhdAtom::SetDuration(patched.data(), 60000, 1.5);
        CTkhdAtom::SetDuration(patched.data(), 1e12);
        CMdhdAtom::SetDuration(patched.data(), 0xFFFFFFFF, -2.0);
        Check(CQtAtom::ReadUInt32(patched.data()) == mSize, "patchers keep the size field");

        // The second room comes from the last two bytes and falls in 1..mSize: with 40 bytes and a
        // tail of 261 it is 1 + 21 = 22. Below 10 bytes those two would overlap the header, so the
        // tail is 0 and the room 1.
        const uint32_t tail = mSize >= 10 ? CQtAtom::ReadUInt16(mAtom + mSize - 2) : 0;
        const uint32_t rooms[] = {mSize, 1 + tail % mSize};
        for (const uint32_t room : rooms) {
            // Each writer gets entries read from the original, not from the copy it is changing;
            // the second lambda reads both back for comparison.
            Table("stts", room, [](uint8_t* a, const uint8_t* from, uint32_t r, bool dry) {
                return CSttsAtom::SetDeltaList(a, CSttsAtom::ReadEntries(from), r, dry);
            }, [](const uint8_t* a, const uint8_t* from) {
                const auto written = CSttsAtom::ReadEntries(a);
                const auto read = CSttsAtom::ReadEntries(from);
                return written.size() == read.size() &&
                       std::equal(written.begin(), written.end(), read.begin(), [](const auto& x, const auto& y) {
                           return x.fSampleCount == y.fSampleCount && x.fSampleDelta == y.fSampleDelta;
                       });
            });
            Table("stsz", room, [](uint8_t* a, const uint8_t* from, uint32_t r, bool dry) {
                return CStszAtom::SetSampleSizeList(a, CStszAtom::ReadEntries(from), r, dry);
            }, [](const uint8_t* a, const uint8_t* from) {
                // A written list gives sizes one by one, so the constant size must read 0 even if
                // the input had another.
                return CStszAtom::ReadEntries(a) == CStszAtom::ReadEntries(from) &&
                       CStszAtom::GetConstantSampleSize(a) == 0;
            });
            Table("stss", room, [](uint8_t* a, const uint8_t* from, uint32_t r, bool dry) {
                return CStssAtom::SetSyncSampleList(a, CStssAtom::ReadEntries(from), r, dry);
            }, [](const uint8_t* a, const uint8_t* from) {
                return CStssAtom::ReadEntries(a) == CStssAtom::ReadEntries(from);
            });
            Table("stco", room, [](uint8_t* a, const uint8_t* from, uint32_t r, bool dry) {
                return CStcoAtom::SetChunkOffsetList(a, CStcoAtom::GetChunkOffsetList(from), r, dry);
            }, [](const uint8_t* a, const uint8_t* from) {
                const auto written = CStcoAtom::GetChunkOffsetList(a);
                const auto read = CStcoAtom::GetChunkOffsetList(from);
                return written.size() == read.size() &&
                       std::equal(written.begin(), written.end(), read.begin(),
                                  [](const auto& x, const auto& y) { return x.fFileOffset == y.fFileOffset; });
            });
            const uint32_t chunkCount = ChunkCount();
            Table("stsc", room, [chunkCount](uint8_t* a, const uint8_t* from, uint32_t r, bool dry) {
                return CStscAtom::SetItemList(a, CStscAtom::ReadChunkMap(from, chunkCount), r, dry);
            }, [chunkCount](const uint8_t* a, const uint8_t* from) {
                // The writer is given the expanded map, so the count is compared with that and not
                // with the input's own entries.
                return CStscAtom::ReadEntries(a).size() == CStscAtom::ReadChunkMap(from, chunkCount).size();
            });

            // Falls in 8..mSize + 7, so it can exceed the whole buffer: with 40 bytes and a field
            // of 100 it is 28, which fits the room of 40 and not one of 22.
            const uint32_t required = 8 + (mSize > 12 ? CQtAtom::ReadUInt32(mAtom + 8) % mSize : 0);
            for (const bool dry : {true, false}) {
                Bytes copy(mAtom, mAtom + mSize);
                const KTAVResult fitted = CQtAtom::ResizeInPlace(copy.data(), required, room, dry);
                Check(fitted.Succeeded() == (required <= room), "resize succeeds when the room holds it");
                // The size field is written even where the room is smaller.
                const uint32_t reach = std::max<uint32_t>(room, 4);
                Check(std::equal(copy.begin() + reach, copy.end(), mAtom + reach), "resize stays inside its room");
                if (dry) {
                    Check(std::equal(copy.begin(), copy.end(), mAtom), "a dry resize writes nothing");
                } else if (!fitted.Succeeded()) {
                    Check(CQtAtom::ReadUInt32(copy.data()) == required &&
                              std::equal(copy.begin() + 4, copy.end(), mAtom + 4),
                          "a refused resize writes only the size field");
                }
            }
        }
    }

private:
    // Up to 255 chunks are added from byte 4, so the count can exceed what the table lists: 3
    // offsets and a byte of 5 give 8.
    uint32_t ChunkCount() const {
        return std::min<uint32_t>(static_cast<uint32_t>(CStcoAtom::GetChunkOffsetList(mAtom).size()) +
                                      (mSize > 4 ? mAtom[4] : 0),
                                  kMaxExpandedEntries);
    }

    // A failed Serialize comes back as an empty vector, which the callers' size and content checks
    // then report. The bytes are copied because the block goes back to the atom.
    static Bytes Serialize(CQtAtom& atom) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        if (!atom.Serialize(&block, &size).Succeeded())
            return {};
        Bytes bytes(block, block + size);
        atom.FreeBuffer(block);
        return bytes;
    }

    // A writer as a dry run and for real into a copy of the buffer; what it
    // may change and what it must read back.
    template <class Write, class ReadsBack>
    void Table(const char* name, uint32_t room, Write write, ReadsBack readsBack) const {
        Bytes dry(mAtom, mAtom + mSize);
        // The dry run has to foretell the real one's result code without touching a byte.
        const KTAVResult fits = write(dry.data(), mAtom, room, true);
        Check(std::equal(dry.begin(), dry.end(), mAtom), name);
        Bytes real(mAtom, mAtom + mSize);
        const KTAVResult written = write(real.data(), mAtom, room, false);
        Check(fits.GetCode() == written.GetCode(), name);
        Check(std::equal(real.begin() + room, real.end(), mAtom + room), name);
        if (!written.Succeeded()) {
            // Unlike a refused ResizeInPlace, a refused table writer must leave even the size
            // field alone.
            Check(std::equal(real.begin(), real.end(), mAtom), name);
            return;
        }
        const uint32_t sizeField = CQtAtom::ReadUInt32(real.data());
        Check(sizeField >= 8 && sizeField <= room, name);
        Check(readsBack(real.data(), mAtom), name);
    }

    uint8_t* mAtom;
    uint32_t mSize;
    CTestMP4AtomExercise::FailFunction mFail;
};

}  // namespace

void CTestMP4AtomExercise::Run(uint8_t* atom, size_t size, FailFunction fail) {
    // Under 8 bytes there is no room for an atom header, and above 2^32 - 1 the size does not fit
    // its field. The lower bound also keeps the modulo by mSize away from zero.
    if (atom == nullptr || size < 8 || size > std::numeric_limits<uint32_t>::max())
        return;
    // This overwrites the first four bytes of the caller's own buffer.
    CQtAtom::WriteUInt32(atom, static_cast<uint32_t>(size));
    Exercise exercise(atom, size, fail);
    exercise.Readers();
    exercise.Objects();
    exercise.Writers();
}
