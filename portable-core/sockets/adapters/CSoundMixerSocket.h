#pragma once

#include <atomic>
#include <vector>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSidebandMergeHelper.h"
#include "portable-core/sockets/adapters/CSoundMixerSource.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// A sound pull socket that adds its sources into one stream. The first
// source is read into the caller's buffer and scaled in place; every further
// source is read into a scratch block and added, scaled, by RunGainRamps.
// Which pass gets the limiter selector is the limit mode's choice: mode 0
// the pass that completes a block, mode 1 only when several sources are
// mixed, other modes only when a source forces it. The gain kernels give the
// selector its meaning: a mixing pass limits with it set, an in-place pass
// with it clear.
//
// Sources may be added, removed and re-gained from any thread while another
// reads: the list is guarded by a spin lock that a read holds only to take
// counted references of the sources (into storage reserved beforehand, so
// nothing is allocated under the lock), and the change applies from the next
// read. Gain settings reach the mixing thread through each source's own lock.
class CSoundMixerSocket : public CSoundPullSocket {
public:
    // The only source's format when that is 16-bit (2 or 14), else float, at
    // its rate and channels; float at the first's rate and channels for
    // several; float, 2 channels at 44,100 Hz without. Each source is mixed
    // at 0 dB.
    // Throws kSocketParameterError for a threshold at or above 0 dB, a block
    // of fewer than 1 frame, or channels outside 1 to 8;
    // kNoxResultInvalidPointer for a null source.
    CSoundMixerSocket(int sourceCount, const CCountedPtr<CSoundPullSocket>* sources, int minSources,
                      const Int64& blockFrames, const Int64& startPosition, double thresholdDb, double floorDb,
                      const CCountedPtr<CSidebandMergeHelper>& mergeHelper, int limitMode);
    // No sources yet; the traits' channels and rate, in float (sources are
    // added to it, so 16-bit traits do not stay).
    CSoundMixerSocket(const CSoundTraits& traits, int minSources, const Int64& blockFrames,
                      const Int64& startPosition, const CCountedPtr<CSidebandMergeHelper>& mergeHelper,
                      double thresholdDb, double floorDb, int limitMode);
    ~CSoundMixerSocket() override;

    // Ignored for a null source, one adapted to other traits, one already
    // listed, or a second source of a 16-bit mixer (see MixerTraits); index
    // <= 0 inserts at the head, index < count before that source, anything
    // else at the tail.
    virtual void AddSource(const CCountedPtr<CSoundMixerSource>& source, int index);
    virtual void RemoveSource(const CCountedPtr<CSoundMixerSource>& source);
    virtual int GetSourceCount();
    virtual void AddInput(const CCountedPtr<CSoundPullSocket>& input, bool sequentialStart, bool atHead,
                          int skipMode, double gainDb);
    // Nothing for an index outside the list.
    virtual void SetSourceGain(int index, bool linear, double gainDb, double rateDb);
    virtual void SetSourceGains(int index, const double* gainsDb, bool linear, double rateDb);
    virtual void SetSourceStart(int index, const Int64& start);

    // The source at the index (0-based), or null.
    CCountedPtr<CSoundMixerSource> GetSource(int index);

    // The traits of a mixer for these: 16-bit formats (2 and 14) stay when
    // keepSixteenBit is set, every other format becomes float. Only a mixer
    // of one source keeps 16-bit: RunGainRamps refuses the 16-bit passes
    // whose limiter selector is clear, which would leave the first of several
    // sources unscaled and drop the middle ones from the mix.
    static CSoundTraits MixerTraits(const CSoundTraits& traits, bool keepSixteenBit);

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    struct Node {
        CCountedPtr<CSoundMixerSource> mSource;
        Node* mNext = nullptr;
        Node* mPrevious = nullptr;
    };

    void Configure(const Int64& blockFrames, double thresholdDb, double floorDb);
    // Copies the list into mSnapshot; storage is grown outside the lock.
    void TakeSnapshot();
    int Classify(CSoundMixerSource& source) const;
    bool IsSixteenBit() const;

    CFrameBlock mMixBlock;
    Int64 mBlockFrames = 0;
    Node* mHead = nullptr;
    Node* mTail = nullptr;
    mutable int mSourcesLock = 0;
    std::atomic<int32_t> mSourceCount{0};
    double mThreshold = 1.0;
    double mFloorDb = 0.0;
    double mFloor = 0.0;
    Int64 mPosition = 0;
    int32_t mMinSources = 0;
    CCountedPtr<CSidebandMergeHelper> mMergeHelper;
    int32_t mLimitMode = 0;
    std::vector<CCountedPtr<CSoundMixerSource>> mSnapshot;
};
