/*
 * Mixes a linked list of sources into one stream, block by block. Each read takes a counted
 * snapshot of the list under the spin lock and works from that, so list changes do not disturb a
 * read in progress. The first source is read straight into the caller's buffer and sets the length
 * of the block; the others are read into the mix block and added on top. Gain states decide
 * whether a source is scaled, left as it is or silenced, and the limiter, when due, runs with the
 * last source.
 */
#include "portable-core/sockets/adapters/CSoundMixerSocket.h"

#include <algorithm>
#include <cmath>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/RunGainRamps.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/threads/CBarebonesSpinLocker.h"
#include "portable-core/threads/NoxSpinLock.h"

namespace {

// The longest single wait for missing sources.
constexpr Int64 kSourceWaitNs = 5'000'000;

enum { kSilent = 0, kNeedsGain = 1, kUnity = 2 };

CSoundTraits TraitsOfSources(int count, const CCountedPtr<CSoundPullSocket>* sources)
{
    if (count < 1 || !sources)
        return CSoundTraits(6, 2, 44100);
    if (!sources[0])
        NoxThrowResult(kNoxResultInvalidPointer);
    return CSoundMixerSocket::MixerTraits(*sources[0], count == 1);
}

bool SameFormat(const CSoundTraits& a, const CSoundTraits& b)
{
    return a.GetSampleType().GetID() == b.GetSampleType().GetID() && a.GetChannelCount() == b.GetChannelCount() &&
           a.GetSampleRate() == b.GetSampleRate();
}

void ZeroFrames(const CFramePointer& frames, const Int64& count)
{
    if (count > 0 && frames.mData && frames.mOps)
        frames.mOps->Zero(frames, count);
}

// Releases the snapshot's references however a read ends.
struct SnapshotRelease {
    std::vector<CCountedPtr<CSoundMixerSource>>& mSnapshot;
    ~SnapshotRelease() { mSnapshot.clear(); }
};

}  // namespace

CSoundTraits CSoundMixerSocket::MixerTraits(const CSoundTraits& traits, bool keepSixteenBit)
{
    const int format = traits.GetSampleType();
    // Several sources are summed in type 6: a lone type 2 source keeps its type, while two of them
    // give a type 6 mixer.
    const bool sixteenBit = format == 2 || format == 14;
    return CSoundTraits(keepSixteenBit && sixteenBit ? format : 6, traits.GetChannelCount(), traits.GetSampleRate());
}

bool CSoundMixerSocket::IsSixteenBit() const
{
    const int format = GetSampleType();
    return format == 2 || format == 14;
}

CSoundMixerSocket::CSoundMixerSocket(int sourceCount, const CCountedPtr<CSoundPullSocket>* sources,
                                     int minSources, const Int64& blockFrames, const Int64& startPosition,
                                     double thresholdDb, double floorDb,
                                     const CCountedPtr<CSidebandMergeHelper>& mergeHelper, int limitMode)
    : CSoundPullSocket(TraitsOfSources(sourceCount, sources)),
      mMixBlock(*this, 0, false),
      mPosition(startPosition),
      mMinSources(minSources),
      mMergeHelper(mergeHelper),
      mLimitMode(limitMode)
{
    NoxSpinLockInit(&mSourcesLock);
    Configure(blockFrames, thresholdDb, floorDb);
    if (sourceCount >= 2) {
        const int code = mMixBlock.Resize(blockFrames, false, nullptr, false);
        if (code != 0)
            NoxThrowResult(code);
    }
    for (int i = 0; sources && i < sourceCount; ++i) {
        if (!sources[i])
            NoxThrowResult(kNoxResultInvalidPointer);
        // The index lies far past the end, so sources are appended in the order given. AddSource
        // drops a mismatched source without an error.
        AddSource(CCountedPtr<CSoundMixerSource>(new CSoundMixerSource(*this, sources[i], kSequential, 0, false, 0.0)),
                  1000000000);
    }
}

CSoundMixerSocket::CSoundMixerSocket(const CSoundTraits& traits, int minSources, const Int64& blockFrames,
                                     const Int64& startPosition, const CCountedPtr<CSidebandMergeHelper>& mergeHelper,
                                     double thresholdDb, double floorDb, int limitMode)
    : CSoundPullSocket(MixerTraits(traits, false)),
      mMixBlock(*this, 0, false),
      mPosition(startPosition),
      mMinSources(minSources),
      mMergeHelper(mergeHelper),
      mLimitMode(limitMode)
{
    NoxSpinLockInit(&mSourcesLock);
    Configure(blockFrames, thresholdDb, floorDb);
}

// The negated comparison also turns away a NaN threshold. mChannelCount is already set here, since
// the base class is built first.
void CSoundMixerSocket::Configure(const Int64& blockFrames, double thresholdDb, double floorDb)
{
    // A threshold of 0 dB or more would make the limiter amplify.
    if (!(thresholdDb < 0.0) || blockFrames < 1 || mChannelCount < 1 || mChannelCount > 8)
        NoxThrowResult(kSocketParameterError);
    mBlockFrames = blockFrames;
    mThreshold = CGainRampState::GainFromDecibels(thresholdDb);
    mFloorDb = floorDb;
    mFloor = CGainRampState::GainFromDecibels(floorDb);
}

CSoundMixerSocket::~CSoundMixerSocket()
{
    mMergeHelper.reset();
    // The whole list is detached under the lock and deleted after it, because dropping a node may
    // destroy its source.
    Node* list;
    {
        CBarebonesSpinLocker hold(&mSourcesLock, true);
        list = mHead;
        mHead = mTail = nullptr;
        mSourceCount.store(0);
    }
    while (list) {
        Node* next = list->mNext;
        delete list;
        list = next;
    }
    NoxSpinLockDestroy(&mSourcesLock);
}

void CSoundMixerSocket::AddSource(const CCountedPtr<CSoundMixerSource>& source, int index)
{
    if (!source || !source->GetAdapted() || !SameFormat(*source->GetAdapted(), *this))
        return;
    // Allocated before the lock is taken, so that the spin lock is held only for short pointer
    // work.
    Node* node = new Node;
    node->mSource = source;
    {
        CBarebonesSpinLocker hold(&mSourcesLock, true);
        Node* at = nullptr;
        int i = 0;
        bool listed = false;
        for (Node* n = mHead; n; n = n->mNext, ++i) {
            listed = listed || n->mSource.get() == source.get();
            if (i == index)
                at = n;
        }
        // A source is listed once, and a 16-bit mixer accepts just one source, as sums are not
        // made in that format.
        if (!listed && !(mHead && IsSixteenBit())) {
            if (index <= 0)
                at = mHead;
            // Index 1 in a list of A and B inserts between them; an index past the end leaves at
            // null and appends; zero or less goes first.
            if (at) {
                node->mNext = at;
                node->mPrevious = at->mPrevious;
                (at->mPrevious ? at->mPrevious->mNext : mHead) = node;
                at->mPrevious = node;
            } else {
                node->mPrevious = mTail;
                (mTail ? mTail->mNext : mHead) = node;
                mTail = node;
            }
            mSourceCount.fetch_add(1);
            // The list owns the node now. A refused node is still set here and is deleted after
            // the lock is released.
            node = nullptr;
        }
    }
    delete node;
}

void CSoundMixerSocket::RemoveSource(const CCountedPtr<CSoundMixerSource>& source)
{
    Node* found = nullptr;
    {
        CBarebonesSpinLocker hold(&mSourcesLock, true);
        for (Node* n = mHead; n; n = n->mNext)
            if (n->mSource.get() == source.get()) {
                found = n;
                break;
            }
        // The neighbours, or mHead and mTail at the ends, are joined around the node; a source
        // that is not listed changes nothing.
        if (found) {
            (found->mPrevious ? found->mPrevious->mNext : mHead) = found->mNext;
            (found->mNext ? found->mNext->mPrevious : mTail) = found->mPrevious;
            mSourceCount.fetch_sub(1);
        }
    }
    // The source may go with its node: outside the lock.
    delete found;
}

int CSoundMixerSocket::GetSourceCount()
{
    return mSourceCount.load();
}

void CSoundMixerSocket::AddInput(const CCountedPtr<CSoundPullSocket>& input, bool sequentialStart, bool atHead,
                                 int skipMode, double gainDb)
{
    CCountedPtr<CSoundMixerSource> source(
        new CSoundMixerSource(*this, input, sequentialStart ? kSequential : 0, skipMode, false, gainDb));
    AddSource(source, atHead ? 0 : 1000000000);
}

CCountedPtr<CSoundMixerSource> CSoundMixerSocket::GetSource(int index)
{
    // The copy made under the lock holds a reference, so the source outlives a removal right
    // after. The setters below do nothing when an index yields null.
    CBarebonesSpinLocker hold(&mSourcesLock, true);
    int i = 0;
    for (Node* n = mHead; n; n = n->mNext, ++i)
        if (i == index)
            return n->mSource;
    return nullptr;
}

void CSoundMixerSocket::SetSourceGain(int index, bool linear, double gainDb, double rateDb)
{
    if (CCountedPtr<CSoundMixerSource> source = GetSource(index))
        source->SetGain(linear, gainDb, rateDb);
}

void CSoundMixerSocket::SetSourceGains(int index, const double* gainsDb, bool linear, double rateDb)
{
    if (CCountedPtr<CSoundMixerSource> source = GetSource(index))
        source->SetGains(gainsDb, linear, rateDb);
}

void CSoundMixerSocket::SetSourceStart(int index, const Int64& start)
{
    if (CCountedPtr<CSoundMixerSource> source = GetSource(index))
        source->SetStart(start);
}

void CSoundMixerSocket::TakeSnapshot()
{
    mSnapshot.clear();
    for (;;) {
        // Memory is reserved while the lock is free. When the capacity is too small for 3 sources,
        // room for 7 is reserved, so a few more may arrive before the lock is taken.
        const size_t need = static_cast<size_t>(std::max(0, mSourceCount.load()));
        if (mSnapshot.capacity() < need)
            mSnapshot.reserve(need + 4);
        CBarebonesSpinLocker hold(&mSourcesLock, true);
        // push_back must not allocate under the lock. The continue leaves the scope and so
        // releases the lock before the next reserve.
        if (static_cast<size_t>(mSourceCount.load()) > mSnapshot.capacity())
            continue;
        for (Node* n = mHead; n; n = n->mNext)
            mSnapshot.push_back(n->mSource);
        return;
    }
}

int CSoundMixerSocket::Classify(CSoundMixerSource& source) const
{
    const CGainRampState& gain = source.GetGainState();
    bool audible = false;
    for (int k = 0; k < mChannelCount; ++k) {
        const double g = gain.mCurrentGain[k];
        const double t = gain.mTargetGain[k];
        // Current and target gain both count: a fade from 1.0 to 0.0 still needs gain, and so does
        // one that rises from silence.
        if (g > mFloor || t > mFloor) {
            audible = true;
            if (g != 1.0 || t != 1.0)
                return kNeedsGain;
        }
    }
    return audible ? kUnity : kSilent;
}

Int64 CSoundMixerSocket::DoRead(const CSocketReadRequest& request)
{
    // A sequential read leaves mPosition alone and carries on from where the last read left it.
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;

    // Waits go in slices of at most 5 ms, with the count checked again after each. When the wait
    // gives up, the read ends with no frames.
    while (mSourceCount.load() < mMinSources) {
        if (!WaitForDeadline(request.mDeadline, request.mControlAgent, kSourceWaitNs)) {
            request.SetResult(kSocketTimeout, 0, false);
            return request.Finish();
        }
    }

    TakeSnapshot();
    SnapshotRelease release{mSnapshot};
    const size_t n = mSnapshot.size();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    // An empty mixer delivers silence for the whole request instead of ending the stream.
    if (n == 0) {
        ZeroFrames(request.mBuffer, requested);
        request.SetResult(0, requested, false);
        return request.Finish();
    }
    // Sources added after construction can make this the first read that needs the block.
    if (n >= 2 && mMixBlock.mCount < mBlockFrames) {
        const int code = mMixBlock.Resize(mBlockFrames, false, nullptr, false);
        if (code != 0) {
            request.SetResult(code, 0, false);
            return request.Finish();
        }
    }

    Int64 done = 0;
    Int64 p = request.mPosition;
    CFramePointer d = request.mBuffer;
    CSoundMixerSource& first = *mSnapshot[0];
    while (done < requested) {
        Int64 want = requested - done;
        // Only the mix block limits a pass, so a lone source is asked for the whole remaining
        // request at once.
        if (n >= 2)
            want = std::min(want, mBlockFrames);
        // Mode 0 asks for the limiter even with one source, mode 1 only with two or more; a source
        // can also force it.
        bool limit = mLimitMode == 0 || first.ForcesLimiter();
        // RunGainRamps scales 16-bit samples only with the selector set: the
        // only source of a 16-bit mixer would otherwise keep gain 1.
        const bool firstSelector = n == 1 ? limit || IsSixteenBit() : false;
        if (n >= 2)
            limit = limit || mLimitMode == 1;

        first.TakeGainSetting();
        const int firstClass = Classify(first);
        CSidebandList mix;
        CSocketReadRequest part(request, p, &mix, want, d);
        // The caller's buffer becomes the running sum here. A silent source is read as well,
        // flagged as not audible, and its frames are then zeroed so that later sources add to
        // silence.
        const Int64 got = std::clamp<Int64>(first.Read(part, mPosition, firstClass != kSilent, false), 0, want);
        void* out = FrameData(d);
        CGainRampState* firstStates[] = {&first.GetGainState()};
        if (firstClass == kNeedsGain || (firstClass == kUnity && firstSelector))
            RunGainRamps(out, nullptr, firstSelector, static_cast<int>(got), *this, firstStates, mThreshold, mFloor, 1);
        else if (firstClass == kSilent)
            ZeroFrames(d, got);

        bool endedEarly = false;
        for (size_t k = 1; got > 0 && k < n; ++k) {
            CSoundMixerSource& source = *mSnapshot[k];
            limit = limit || source.ForcesLimiter();
            // The limiter must see the finished sum, so only the last source carries the selector:
            // with three sources and the limiter on, k = 1 gets false and k = 2 gets true.
            const bool selector = k == n - 1 ? limit : false;
            source.TakeGainSetting();
            const int sourceClass = Classify(source);
            CSidebandList entries;
            // Asks for got frames, not want, since the first source has set the length.
            CSocketReadRequest further(request, p, &entries, got, mMixBlock);
            Int64 gk = std::clamp<Int64>(
                source.Read(further, mPosition, sourceClass != kSilent, !mMergeHelper), 0, got);
            if (mMergeHelper)
                mMergeHelper->MergeSidebands(mix, first.GetAdapted(), entries, source.GetAdapted(), got, p);
            if (gk < got) {
                endedEarly = true;
                // The limiter has to cover the whole block. If the last source gives 300 of 480
                // frames, 180 frames of silence are added; without the limiter just 300 are mixed
                // and the rest keeps the earlier sum.
                if (selector) {
                    ZeroFrames(AdvanceFrames(mMixBlock, gk), got - gk);
                    gk = got;
                }
            }
            // A silent last source still goes through when the limiter is due.
            if ((sourceClass != kSilent || selector) && gk > 0) {
                CGainRampState* states[] = {&source.GetGainState()};
                RunGainRamps(out, mMixBlock.mData, selector, static_cast<int>(gk), *this, states, mThreshold, mFloor, 1);
            }
        }

        if (request.mSidebandList)
            request.mSidebandList->AppendAll(mix);
        d = AdvanceFrames(d, got);
        // mPosition tracks the mixer's own place even when the request's p stays kSequential.
        if (mPosition != kSequential)
            mPosition += got;
        if (p != kSequential)
            p += got;
        done += got;

        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
        // The block has already been counted at the first source's length; the stream ends after
        // it.
        if (endedEarly) {
            request.SetResult(kSocketEndOfStream, -1, false);
            break;
        }
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

Int64 CSoundMixerSocket::DoGetFrameCount() const
{
    CCountedPtr<CSoundMixerSource> first;
    {
        CBarebonesSpinLocker hold(&mSourcesLock, true);
        if (mHead)
            first = mHead->mSource;
    }
    if (!first)
        return kSequential;
    const Int64 count = first->GetAdapted()->GetFrameCount();
    if (count == kSequential)
        return kSequential;
    const Int64 start = first->GetStart();
    // The result is an end position: a first source of 5000 frames that starts at 1000 gives 6000.
    // Later sources do not count.
    return count + (start == kSequential ? mPosition : start);
}
