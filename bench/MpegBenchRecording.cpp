/*
 * Runs the video host over a stream once with a kernel that stores each slice call and returns
 * without decoding. During the run, buffers are identified by the host's plane pointers and noted
 * as indexes and offsets. When the host is done, Record allocates its own frame buffers and points
 * the stored setups and slices at memory the recording owns. This has to come last, because the
 * vectors still grow while the host runs.
 */
#include "MpegBenchRecording.h"

#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCapture.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"
#include "tests/support/decoderkernels/mpegvideohost/IMpegSliceKernel.h"

#include <algorithm>
#include <cstring>

namespace {

// Records the calls instead of decoding; each new picture's setup with its tables.
class CRecordingKernel : public IMpegSliceKernel {
public:
    explicit CRecordingKernel(MpegBenchRecording& out) : mOut(out) {}
    // A new picture starts when the plane or the structure changes, or when the row does not
    // increase: rows 1, 2, 3 and then 1 in the same buffer give two pictures. A repeated row also
    // starts a new entry.
    uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& call) override
    {
        if (mOut.pictures.empty() || s.picturePlanes[0] != mLastPlane || s.pictureStructure != mLastStructure ||
            call.sliceVerticalPosition <= mLastRow) {
            MpegBenchRecording::Picture p;
            p.setup = s;
            p.modes.assign(s.macroblockModes, s.macroblockModes + 512);
            // An absent table leaves the vector empty, which Record later turns back into a null
            // pointer.
            if (s.qvMpeg1MacroblockModes)
                p.qvMpeg1Modes.assign(s.qvMpeg1MacroblockModes, s.qvMpeg1MacroblockModes + 512);
            for (int l = 0; l < 2; ++l) {
                std::memcpy(p.lists[size_t(l)].data(), s.blockLists[l], sizeof p.lists[0]);
                if (s.qvMpeg1BlockLists[l])
                    std::memcpy(p.qvMpeg1Lists[size_t(l)].data(), s.qvMpeg1BlockLists[l], sizeof p.qvMpeg1Lists[0]);
            }
            std::memcpy(p.weights.data(), s.weightingMatrices, 256);
            // Must come before the reference search, so that a reference into the buffer now being
            // written, such as the first field of the same frame, is found too.
            p.frame = BufferOf(s.picturePlanes[0], s);
            for (int d = 0; d < 2; ++d)
                for (int f = 0; f < 2; ++f)
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t* r = s.referencePlanes[d][f][c];
                        p.references[d][f][c] = -1;
                        for (size_t k = 0; r && k < mBases.size(); ++k) {
                            const ptrdiff_t offset = r - mBases[k][c];
                            // A reference may start at the buffer's first line or up to one pitch
                            // below it. With a pitch of 720, offset 0 is the first line and 720
                            // the second, where the other field begins. Null or unmatched pointers
                            // keep the index -1.
                            if (offset >= 0 && offset <= (c ? s.chromaPitch : s.lumaPitch)) {
                                p.references[d][f][c] = int(k);
                                p.offsets[d][f][c] = offset;
                            }
                        }
                    }
            mOut.pictures.push_back(std::move(p));
        }
        mLastPlane = s.picturePlanes[0];
        mLastStructure = s.pictureStructure;
        mLastRow = call.sliceVerticalPosition;
        // The picture is stored as an index, since pointers into the vector would break when it
        // grows. The copied call still holds the host's data pointer until Record replaces it.
        mOut.slices.push_back({mOut.pictures.size() - 1, CMpegSliceCapture::CopyOfSlice(call.data, 1024), call});
        return 0x40000000u;  // nothing decoded, in both units' words
    }

private:
    // Finds a buffer by its first plane and adds it when new. Entries are never removed, so an
    // index stays valid for the whole recording.
    int BufferOf(const uint8_t* plane, const MpegPictureSetup& s)
    {
        for (size_t k = 0; k < mBases.size(); ++k)
            if (mBases[k][0] == plane)
                return int(k);
        mBases.push_back({s.picturePlanes[0], s.picturePlanes[1], s.picturePlanes[2]});
        return int(mBases.size() - 1);
    }

    MpegBenchRecording& mOut;
    std::vector<std::array<const uint8_t*, 3>> mBases;
    const uint8_t* mLastPlane = nullptr;
    int mLastStructure = 0;
    int32_t mLastRow = 0;
};

}  // namespace

std::unique_ptr<MpegBenchRecording> MpegBenchRecording::Record(std::vector<uint8_t> stream)
{
    auto r = std::make_unique<MpegBenchRecording>();
    r->stream = std::move(stream);
    CRecordingKernel kernel(*r);
    CMpegVideoHost host(kernel);
    host.Decode(r->stream);
    r->displayed = int(host.Frames().size());
    int buffers = 0;
    for (const auto& p : r->pictures)
        buffers = std::max(buffers, p.frame + 1);
    // All buffers take the first picture's dimensions; the check also protects the access to
    // pictures[0].
    if (!r->pictures.empty())
        for (int k = 0; k < buffers; ++k)
            r->frames.push_back(
                std::make_unique<CMpegFrameBuffer>(r->pictures[0].setup.mbWidth, r->pictures[0].setup.mbHeight, 1, 1));
    // The recording's own setups: its frame buffers and its copies of the tables.
    for (auto& p : r->pictures) {
        for (int c = 0; c < 3; ++c)
            p.setup.picturePlanes[c] = r->frames[size_t(p.frame)]->Plane(c);
        // Turns index and offset back into a pointer. Offsets and pitches are the host's, so the
        // new buffers need the same row pitch.
        for (int d = 0; d < 2; ++d)
            for (int f = 0; f < 2; ++f)
                for (int c = 0; c < 3; ++c)
                    p.setup.referencePlanes[d][f][c] =
                        p.references[d][f][c] < 0
                            ? nullptr
                            : r->frames[size_t(p.references[d][f][c])]->Plane(c) + p.offsets[d][f][c];
        p.setup.macroblockModes = p.modes.data();
        p.setup.qvMpeg1MacroblockModes = p.qvMpeg1Modes.empty() ? nullptr : p.qvMpeg1Modes.data();
        // Lists and weights lie inside the Picture itself, so adding, copying or moving pictures
        // after this point would leave these pointers stale.
        p.setup.blockLists[0] = p.lists[0].data();
        p.setup.blockLists[1] = p.lists[1].data();
        p.setup.qvMpeg1BlockLists[0] = p.qvMpeg1Lists[0].data();
        p.setup.qvMpeg1BlockLists[1] = p.qvMpeg1Lists[1].data();
        p.setup.weightingMatrices = p.weights.data();
    }
    for (auto& slice : r->slices)
        slice.call.data = slice.bytes.data();
    return r;
}
