/*
 * Decodes intra slices with the front-end kernels and rebuilds each picture from the records on
 * the calling thread. A new picture gets a rig, which owns the picture and the ring, and a
 * reconstructor working on that picture; each slice then alternates between a kernel call and
 * emptying the ring until the kernel is done. The address one slice reached is carried over to
 * check that the next continues there and that a picture is complete before its bytes are kept.
 */
#include "tests/support/decoderkernels/h264front/CH2FrontIntraDecoder.h"

#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostRecordReconstructor.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include <memory>

namespace {

const H2IntraShuffleTable& Shuffles()
{
    static const H2IntraShuffleTable table = [] {
        H2IntraShuffleTable t;
        CH2HostIntraShuffleTable::Fill(t);
        return t;
    }();
    return table;
}

}  // namespace

bool CH2FrontIntraDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    mFrames.clear();
    mRecords.clear();
    mCalls = 0;
    std::unique_ptr<CH2FrontSliceRig> rig;
    std::unique_ptr<CH2HostRecordReconstructor> reconstructor;
    // Fields of the current pair whose first slice is still to come: the first field sets it to 2
    // and takes it to 1, the second takes it to 0, and the next field slice at macroblock 0 then
    // opens a new picture.
    int fieldsLeft = 0;
    int32_t reached = 0, pictureSize = 0;
    H2HostPictureShape shape;
    size_t index = 0;
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        if (mOptions.intraSlicesOnly && !slice.header.IsI())
            break;
        CH2HostSliceSetup::Options setup;
        setup.sliceTag = uint32_t(index & 15);
        H2HostPreparedSlice prepared;
        if (const H2HostResult result = CH2HostSliceSetup::Prepare(slice, setup, prepared); !result.IsOk()) {
            error = "slice " + std::to_string(index) + ": " + result.reason;
            return false;
        }
        const bool field = prepared.view != 0;
        const bool newPicture = slice.header.first_mb_in_slice == 0 && (!field || fieldsLeft == 0);
        // The null test covers a stream whose first slice does not start at macroblock 0: it gets
        // a rig, and the address check below then refuses it because reached is still 0.
        if (newPicture || rig == nullptr) {
            if (rig != nullptr) {
                if (reached != pictureSize) {
                    error = "a picture ended at macroblock " + std::to_string(reached);
                    return false;
                }
                mFrames.push_back(rig->Picture().FrameBytes());
            }
            // The reconstructor works on the old rig's picture, so it goes before the rig that
            // owns that picture.
            reconstructor.reset();
            rig = std::make_unique<CH2FrontSliceRig>(prepared.picWidthInMbs, slice.sps.FrameHeightInMbs(),
                                                     mOptions.ringCapacity);
            reconstructor =
                std::make_unique<CH2HostRecordReconstructor>(rig->Picture(), Shuffles(), mOptions.byteShuffles);
            fieldsLeft = field ? 2 : 0;
            shape = prepared.Shape();
        } else if (prepared.Shape() != shape) {
            error = "slice " + std::to_string(index) + ": " + H2HostPictureShape::kOther;
            return false;
        }
        if (!newPicture && !(field && slice.header.first_mb_in_slice == 0) && prepared.mbAddr != reached) {
            error = "slice " + std::to_string(index) + " starts at " + std::to_string(prepared.mbAddr) +
                    " after a slice that ended at " + std::to_string(reached);
            return false;
        }
        pictureSize = prepared.picSizeInMbs;
        if (field && slice.header.first_mb_in_slice == 0)
            --fieldsLeft;

        rig->Start(prepared);
        H2KernelContext& context = rig->Context();
        int32_t addr = prepared.mbAddr;  // of the next record to consume
        int32_t result;
        for (;;) {
            result = rig->Resume();
            ++mCalls;
            int consumed = 0;
            while (const H2MacroblockRecord* record = rig->Reader().Peek()) {
                reconstructor->Apply(*record, prepared.view, prepared.mbaff, addr);
                if (mOptions.keepRecords)
                    mRecords.push_back(CH2HostRingReader::RecordBytes(*record));
                addr = prepared.nextMbAddr[size_t(addr)];
                rig->Reader().Release();
                ++consumed;
            }
            if (result < 0 || !context.queueFull)
                break;
            // With nothing consumed the ring cannot gain room, and calling again would repeat the
            // same stop for ever.
            if (consumed == 0) {
                error = "the ring has no room for a record";
                return false;
            }
            context.queueFull = 0;
            context.mbAddr = result;
        }
        reached = result;
        // Negative results fail here as well, and so does a slice without progress: from 40 to an
        // end of 99, a result of 99 passes while 40 and -1 are refused.
        if (result <= prepared.mbAddr || result > prepared.endMbAddr) {
            error = "slice " + std::to_string(index) + " (first macroblock " + std::to_string(prepared.mbAddr) +
                    "): result " + std::to_string(result) + ", end " + std::to_string(prepared.endMbAddr);
            return false;
        }
        ++index;
    }
    if (rig != nullptr) {
        if (reached != pictureSize) {
            error = "the last picture ended at macroblock " + std::to_string(reached);
            return false;
        }
        mFrames.push_back(rig->Picture().FrameBytes());
    }
    return true;
}
