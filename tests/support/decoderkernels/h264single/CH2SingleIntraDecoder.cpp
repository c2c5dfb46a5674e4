/*
 * Turns a parsed stream into finished frames by running one kernel call per slice, in stream
 * order. Decode prepares each slice, decides whether it opens a picture, fills a context over the
 * picture and neighbour arrays that the slices of a picture share, and hands it to RunEntry or to
 * the caller's own kernel. The address each kernel returns is carried to the next slice, which has
 * to start there. A frame is pushed only once a later slice opens a new picture or the loop ends.
 */
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include "portable-core/decoderkernels/h264single/H2_SINGLE.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

CH2SingleIntraDecoder::CH2SingleIntraDecoder() : CH2SingleIntraDecoder(Options()) {}

CH2SingleIntraDecoder::CH2SingleIntraDecoder(const Options& options)
    : mOptions(options), mTables(options.sharedTables, options.sharedShuffles)
{
}

CH2SingleIntraDecoder::~CH2SingleIntraDecoder() = default;

// The kind is used directly as an index with no range check, so the table order has to match the
// values of H2KernelKind. A missing entry would still compile and leave a null pointer at the end.
int32_t CH2SingleIntraDecoder::RunEntry(H2KernelKind kind, H2SliceContext* context)
{
    using Entry = int32_t (*)(H2SliceContext*);
    static constexpr Entry kEntries[kH2KernelKindCount] = {
        H2Single_CavlcIEntry,      H2Single_CavlcPEntry,      H2Single_CavlcBSpatialEntry,
        H2Single_CavlcBTemporalEntry, H2Single_CabacIEntry,   H2Single_CabacPEntry,
        H2Single_CabacBSpatialEntry, H2Single_CabacBTemporalEntry, H2Single_CavlcIMbaffEntry,
        H2Single_CavlcPMbaffEntry, H2Single_CavlcBSpatialMbaffEntry, H2Single_CavlcBTemporalMbaffEntry,
        H2Single_CabacIMbaffEntry, H2Single_CabacPMbaffEntry, H2Single_CabacBSpatialMbaffEntry,
        H2Single_CabacBTemporalMbaffEntry,
    };
    return kEntries[int(kind)](context);
}

// An empty stream gives true and no frames. On false, mFrames still holds the frames completed
// before the failure.
bool CH2SingleIntraDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    mFrames.clear();
    std::unique_ptr<CH2HostPicture> picture;
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
    auto sliceTables = std::make_unique<H2SliceTables>();
    int fieldsLeft = 0;
    int32_t reached = 0, pictureSize = 0;
    H2HostPictureShape shape;
    size_t index = 0;  // of the slice, in decoding order
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        // Leaves the loop rather than the function, so the picture in hand still goes through the
        // final check and is pushed. If it is short of its size at that point, the decode ends
        // false.
        if (mOptions.intraSlicesOnly && !slice.header.IsI())
            break;
        CH2HostSliceSetup::Options setup;
        setup.byteShuffles = mOptions.byteShuffles;
        // The index runs on across pictures, so tags cycle through 0 to 15 over the stream: slice
        // 17 gets tag 1.
        setup.sliceTag = uint32_t(index & 15);
        H2HostPreparedSlice prepared;
        if (const H2HostResult result = CH2HostSliceSetup::Prepare(slice, setup, prepared); !result.IsOk()) {
            error = "slice " + std::to_string(index) + ": " + result.reason;
            return false;
        }
        const bool field = prepared.view != 0;
        const bool newPicture = slice.header.first_mb_in_slice == 0 && (!field || fieldsLeft == 0);
        // The null test covers a stream whose first slice is not at macroblock 0. It gets a
        // picture here, but reached is still 0, so the address check below refuses it.
        if (newPicture || picture == nullptr) {
            if (picture != nullptr) {
                if (reached != pictureSize) {
                    error = "a picture ended at macroblock " + std::to_string(reached);
                    return false;
                }
                mFrames.push_back(picture->FrameBytes());
            }
            const int width = prepared.picWidthInMbs;
            // The height is that of the whole frame even for a field slice, because both fields
            // decode into one picture.
            const int frameHeight = slice.sps.FrameHeightInMbs();
            picture = std::make_unique<CH2HostPicture>(width, frameHeight);
            arrays = std::make_unique<CH2HostNeighbourArrays>(width, picture->MbStride());
            fieldsLeft = field ? 2 : 0;
            shape = prepared.Shape();
        } else if (prepared.Shape() != shape) {
            error = "slice " + std::to_string(index) + ": " + H2HostPictureShape::kOther;
            return false;
        }
        // A slice that opens a second field is exempt, since its addresses start over while
        // reached still holds the end of the first field.
        if (!newPicture && !(field && slice.header.first_mb_in_slice == 0) && prepared.mbAddr != reached) {
            error = "slice " + std::to_string(index) + " starts at " + std::to_string(prepared.mbAddr) +
                    " after a slice that ended at " + std::to_string(reached);
            return false;
        }
        pictureSize = prepared.picSizeInMbs;
        // Field pictures start at 2: the first field's opening slice leaves 1, so the next opening
        // field slice joins the same picture and leaves 0, and the one after that opens a new
        // picture.
        if (field && slice.header.first_mb_in_slice == 0)
            --fieldsLeft;
        CH2HostSliceSetup::FillSliceTables(prepared, *sliceTables);
        H2BitReader reader;
        H2SliceContext context;
        CH2HostSliceSetup::FillContext(prepared, DecodeTables(), *sliceTables, Shuffles(), *picture, *arrays, reader,
                                       context);
        const int32_t status =
            mOptions.kernel ? mOptions.kernel(prepared.kind, &context) : RunEntry(prepared.kind, &context);
        reached = status;
        // A good status is the address after the last decoded macroblock. For a slice from 40 with
        // end 99, 41 to 99 pass, while 40 (no progress), a negative code or 100 fails.
        if (status <= prepared.mbAddr || status > prepared.endMbAddr) {
            error = "slice " + std::to_string(index) + " (" +
                    std::string(H2KernelKindName(prepared.kind)) + ", first macroblock " +
                    std::to_string(prepared.mbAddr) + "): status " + std::to_string(status) + ", end " +
                    std::to_string(prepared.endMbAddr);
            return false;
        }
        ++index;
    }
    if (picture != nullptr) {
        if (reached != pictureSize) {
            error = "the last picture ended at macroblock " + std::to_string(reached);
            return false;
        }
        mFrames.push_back(picture->FrameBytes());
    }
    return true;
}
