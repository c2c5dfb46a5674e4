/*
 * Runs the slices of a stream through the front-end kernels into two rings and rebuilds the
 * pictures from those rings, inside a callback that CH2SingleDecoder calls per slice. The rig
 * holds the rings and the kernel context, and its back-end parameter block is completed here from
 * the job's picture, weights and tables. The rings are emptied by the back-end kernels, on this
 * thread or a second one, or by the host's record reconstructor. A slice passes only if the
 * macroblock ring is empty and its consumer stopped at the address the front end returned.
 */
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"

#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"
#include "portable-core/decoderkernels/h264common/H2BackFrameBuffers.h"
#include "portable-core/decoderkernels/h264common/H2BackPicture.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264front/CH2PictureDeblocker.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDeblockSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostRecordReconstructor.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// The kinds come in groups of four in the order I, P, spatial B, temporal B, so the low two bits
// tell the slice type whatever the entropy coder or MBAFF: kind 6 gives 2 and is B, kind 5 gives 1
// and is not.
bool IsB(H2KernelKind kind) { return (static_cast<int>(kind) & 3) >= 2; }

struct alignas(16) Scratch {
    int16_t weightRound[8];
    uint8_t rest[H2BackParams::kH2BackScratchBytes - 16];
};

// The back end's view of the picture: its three plane sets over the
// structure views of the host's picture.
struct BackPicture {
    H2BackPicture picture = {};
    H2BackFrameBuffers buffers = {};

    // The picture points at the buffers member of the same object, so a copied BackPicture would
    // still point into the original; it is built in place and must outlive the kernel calls of its
    // slice.
    explicit BackPicture(CH2HostPicture& host)
    {
        picture.frameBuffers = &buffers;
        CH2HostDeblockSetup::SetPlaneSets(host, buffers);
    }
};

}  // namespace

bool CH2FrontBackDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    mFrames.clear();
    mTwoStageSlices = 0;
    mFrontCalls = 0;
    mFiltered = 0;
    std::string sliceError;
    Scratch scratch = {};
    for (int16_t& round : scratch.weightRound)
        round = 1;

    std::unique_ptr<CH2FrontSliceRig> rigStore;
    CH2SingleDecoder::Options options;
    options.byteShuffles = mOptions.byteShuffles;
    options.slice = [&](const CH2SingleDecoder::SliceJob& job) -> int32_t {
        const H2HostPreparedSlice& prepared = job.prepared;
        ++mTwoStageSlices;
        // One rig (and its rings) for every slice; Start resets the rings.
        if (rigStore == nullptr)
            rigStore = std::make_unique<CH2FrontSliceRig>(job.picture, mOptions.ringCapacity, mOptions.motionCapacity);
        else
            rigStore->SetPicture(job.picture);
        CH2FrontSliceRig& rig = *rigStore;
        // Picture, references and co-located source have to be set before Start, which carries
        // them into the slice tables and the kernel context.
        rig.SetReferences(job.tables.mRefLists[0], job.tables.mRefLists[1]);
        // B slices' direct modes read the host's co-located picture.
        rig.SetColocated(IsB(prepared.kind) ? &job.tables : nullptr);
        rig.Start(prepared);

        const int n0 = prepared.numRefIdxL0ActiveMinus1 + 1;
        H2WeightEntry weights[3];
        for (int k = 0; k < 3; ++k)
            weights[k] = job.context.mWeightEntries[k];
        // Outside MBAFF frames the back end and the reconstructor read set 0;
        // a field picture's weights are those of its own structure.
        if (!prepared.mbaff)
            weights[0] = job.context.mWeightEntries[prepared.view];

        BackPicture back(job.picture);
        H2BackParams& params = rig.BackParams();
        for (int k = 0; k < 3; ++k)
            params.weightSets[k] = weights[k];
        params.picture = &back.picture;
        params.intraShuffleTable = reinterpret_cast<const uint8_t*>(job.context.mIntraShuffles);
        params.nextMbAddr = prepared.nextMbAddr.data();
        params.scratch = reinterpret_cast<uint8_t*>(&scratch);
        params.pictureFlags = (prepared.view != 0 ? kH2BackPictureField : 0u) |
                              (prepared.view == 2 ? kH2BackPictureBottom : 0u) |
                              (mOptions.byteShuffles ? kH2BackPictureShuffle : 0u);
        params.widthInMbs = prepared.picWidthInMbs;
        params.refCountL0 = n0;
        params.startMbAddr = prepared.mbAddr;
        params.endMbAddr = prepared.endMbAddr;
        // What the back end answered in the rig's last slice.
        params.ringEmpty = 0;
        params.stopMbAddr = 0;
        std::memcpy(params.lumaPredFns, kH2LowpassLuma, 2 * sizeof kH2LowpassLuma[0]);
        std::memcpy(params.chromaPredFns, kH2LowpassChroma, 2 * sizeof kH2LowpassChroma[0]);
        // B slices take the kernels that average two lists' blocks.
        const H2BackEntryFn backKernel =
            IsB(prepared.kind) ? (prepared.mbaff ? VU_H2Back_ReconInterAvg_MbaffEntry : VU_H2Back_ReconInterAvgEntry)
                               : (prepared.mbaff ? VU_H2Back_ReconInter_MbaffEntry : VU_H2Back_ReconInterEntry);

        H2KernelContext& context = rig.Context();
        H2SlotRing& ring = params.mbRing;
        auto ringEmpty = [&ring] {
            return std::atomic_ref<int32_t>(ring.readIndex).load(std::memory_order_acquire) ==
                   std::atomic_ref<int32_t>(ring.writeIndex).load(std::memory_order_acquire);
        };
        // Calls the back end until it reached the slice's end or the ring is
        // empty; true when it reached the end.
        auto drain = [&]() {
            // Each call goes on from the address at which the last one stopped. An empty ring wins
            // over a reached end: a kernel that reports both makes this return false, and the
            // consumer thread then finishes through its own done-and-empty test.
            for (;;) {
                params.ringEmpty = 0;
                backKernel(&params);
                params.startMbAddr = params.stopMbAddr;
                if (params.ringEmpty == 0 && params.stopMbAddr >= params.endMbAddr)
                    return true;
                if (params.ringEmpty != 0)
                    return false;
            }
        };

        // The reconstructor's walk: every record, in decoding order.
        CH2HostRecordReconstructor reconstructor(job.picture, *job.context.mIntraShuffles, mOptions.byteShuffles);
        reconstructor.SetWeights(weights, n0);
        int32_t reconstructed = prepared.mbAddr;
        auto reconstruct = [&]() {
            const H2SlotRing& motion = params.motionRing;
            while (const H2MacroblockRecord* record = rig.Reader().Peek()) {
                if (record->flags & kH2MbIntra)
                    reconstructor.Apply(*record, prepared.view, prepared.mbaff, reconstructed);
                else
                    reconstructor.ApplyInter(
                        *record,
                        reinterpret_cast<const H2PredBlock*>(motion.base + ptrdiff_t(motion.readIndex) * motion.slotSize),
                        prepared.view, prepared.mbaff, reconstructed);
                // The record lies in its ring slot and ReleaseMotion still reads its pointers, so
                // the motion goes first and the slot last. A failure returns before startMbAddr is
                // moved, which leaves it behind for the comparison after the loop.
                if (!rig.ReleaseMotion(*record, nullptr) || !rig.Reader().Release())
                    return;
                reconstructed = prepared.nextMbAddr[size_t(reconstructed)];
            }
            params.startMbAddr = reconstructed;
        };

        int32_t result = 0;
        std::atomic<bool> frontDone{false};
        std::atomic<int64_t> frontStops{0};
        std::thread consumer;
        if (mOptions.backThread && !mOptions.reconstructor)
            consumer = std::thread([&] {
                // The back end drains only once the front end has stopped on a
                // full ring since its last drain, so that the front end stops
                // on every fill however the two threads are scheduled; it
                // drains while the front end goes on writing.
                int64_t drainedAfter = 0;
                for (;;) {
                    const int64_t stops = frontStops.load(std::memory_order_acquire);
                    const bool done = frontDone.load(std::memory_order_acquire);
                    // A slice that never fills a ring keeps frontStops at 0, so nothing is drained
                    // until frontDone is set. If the count went from 2 to 5 while a drain ran, a
                    // single further drain answers all three stops.
                    if (stops == drainedAfter && !done) {
                        std::this_thread::yield();
                        continue;
                    }
                    drainedAfter = stops;
                    if (drain())
                        return;
                    if (done && ringEmpty())
                        return;
                    std::this_thread::yield();
                }
            });
        for (;;) {
            result = rig.Resume();
            ++mFrontCalls;
            if (mOptions.reconstructor)
                reconstruct();
            else if (!mOptions.backThread)
                drain();
            // On one thread this test comes after the consumer has run, so the records of the last
            // call are not left in the rings.
            if (result < 0 || context.queueFull == 0)
                break;
            // After a stop on a full ring, result is the address to go on from. With the second
            // thread the ring may still be full at the next Resume; the loop then stops again and
            // counts another call.
            context.queueFull = 0;
            context.mbAddr = result;
            frontStops.fetch_add(1, std::memory_order_release);
            if (consumer.joinable())
                std::this_thread::yield();
        }
        // Set on errors too, or the consumer would wait for ever. The join has to come before any
        // return, because the thread uses locals of this callback, and before startMbAddr is read
        // below, because the thread writes it without atomics.
        frontDone.store(true, std::memory_order_release);
        if (consumer.joinable())
            consumer.join();
        if (result < 0)
            return result;
        if (!ringEmpty() || params.startMbAddr != result) {
            sliceError = "the back end stopped at " + std::to_string(params.startMbAddr) + ", the front end at " +
                         std::to_string(result);
            // The complement turns an address into a negative answer even at 0: 0 becomes -1 and
            // 396 becomes -397.
            return ~result;
        }
        return result;
    };
    CH2PictureDeblocker deblocker(mOptions.checkMargins);
    deblocker.SetBeforeFilter(mOptions.beforeFilter);
    if (mOptions.deblock)
        options.picture = [&](const CH2SingleDecoder::PictureJob& job) { return deblocker.Filter(job); };
    CH2SingleDecoder decoder(options);
    const bool ok = decoder.Decode(stream, error);
    // Read before the test of ok, so the count is also set for a stream that failed part-way, for
    // which mFrames stays empty.
    mFiltered = deblocker.FilteredPictures();
    if (!ok) {
        if (!sliceError.empty())
            error += " (" + sliceError + ")";
        return false;
    }
    mFrames = decoder.TakeFrames();
    return true;
}
