/*
 * Finds a tree of conversion steps by recursion. BuildTree takes a registered single step if there
 * is one; otherwise it tries intermediate frames, and BranchTree turns each into two smaller
 * BuildTree problems, through SplitBranch or AliasBranch. EnumerateBranchSchemes decides which
 * half does the geometry, colour and rotation work, MakeBranchPoint shapes the frame between them
 * and MakeSubConversion deals out the options. The calls share mDepth, lowered around each branch
 * and put back after it, and mCache, which remembers branch points rather than trees.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionSearch.h"

#include <algorithm>
#include <cmath>

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSpan.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

constexpr const char* kBuildTreeOrigin =
    "CAbstractFrameConversionNodePtr CAbstractFrameConversionSearch::BuildTree(const CAbstractFrameConversion &, "
    "const CAbstractFrameConversionNodePtr &, const CAbstractFrameConversionNodePtr &)";

bool IsExplicitResample(int32_t mode)
{
    return mode >= 1 && mode <= 15;
}

int32_t ResolveScalingFor(const CImageConversionOptions& options, const CAbstractFrameSpec& source,
                          const CAbstractFrameSpec& dest)
{
    CImageRect placement;
    return CImageConversionOptions::ResolveScaling(options, source.GetTraits(), dest.GetTraits(), placement,
                                                   options.mRotation, true);
}

CImageRect VisibleRect(const CImageTraits& traits)
{
    return {0, 0, static_cast<double>(traits.GetEffectiveWidth()), static_cast<double>(traits.GetEffectiveHeight())};
}

// Depth is part of the key because a conversion that fails with two levels left may succeed with
// three, so their results must not be mixed.
NoxHash128State DepthKey(const CAbstractFrameConversion& conversion, int32_t depth)
{
    NoxHash128State key = conversion.GetHash();
    HashMixWord(key, static_cast<uint32_t>(depth), 33);
    return key;
}

bool SameAdapterObject(const CCountedPtr<CAbstractAdapterID>& a, const CCountedPtr<CAbstractAdapterID>& b)
{
    return a.get() == b.get();
}

// The axis exponent of an inset branch point: the alignment bits, raised to
// at most 4 while the allocation stays divisible.
int InsetExponent(int start, int32_t allocation)
{
    // With start 0, an allocation of 1920 gives 4, as it is divisible by 16, while 1080 gives 3,
    // since it is divisible by 8 but not by 16. A start above 3 is returned unchanged.
    int p = start;
    while (p <= 3 && (allocation & ((1 << (p + 1)) - 1)) == 0)
        ++p;
    return p;
}

// Exponent 0 gives 0, which MakeBranchPoint itself reads as no allocation size set. Otherwise the
// size is rounded up: 642 with exponent 4 becomes (642 + 15) / 16 * 16 = 656.
int32_t AlignUp(int32_t size, int exponent)
{
    if (exponent == 0)
        return 0;
    const int32_t step = 1 << exponent;
    return (size + step - 1) / step * step;
}

} // namespace

CAbstractFrameConversionSearch::CAbstractFrameConversionSearch(const CCountedPtr<CAbstractFrameConverter>& converter,
                                                               const CRelayLoggerPtr& logger, int32_t maxDepth)
    : mConverter(converter), mLogger(logger), mDepth(maxDepth)
{
}

// Returns a tail of one static string, so nothing is allocated: depth 2 gives length 6 and points
// at the last two marks. The clamp keeps the pointer inside the array, and depth 0 gives an empty
// string.
const char* CAbstractFrameConversionSearch::Prefix(int depth)
{
    static const char kMarks[] = "*--*--*--*--*--";
    const int length = 3 * std::min(std::max(depth, 0), 5);
    return kMarks + (sizeof kMarks - 1 - length);
}

void CAbstractFrameConversionSearch::Log(const char* origin, const CLogText& text) const
{
    if (mLogger)
        RelayLoggerText(mLogger, origin, 3, text);
}

// Returns null when nothing is found within the levels left in mDepth, which has its entry value
// again on return. sourceNode and destNode are sub-trees already built for the two ends and are
// handed to the node made here.
CAbstractFrameConversionNodePtr CAbstractFrameConversionSearch::BuildTree(
    const CAbstractFrameConversion& conversion, const CAbstractFrameConversionNodePtr& sourceNode,
    const CAbstractFrameConversionNodePtr& destNode)
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    // An explicit resampling mode that would not scale is replaced before anything is matched or
    // hashed, so both ways of asking reach the same factories and cache entries.
    if (IsExplicitResample(conversion.mOptions.mScalingMode) && ResolveScalingFor(conversion.mOptions, source, dest) == 0) {
        CAbstractFrameConversion unscaled = conversion;
        unscaled.mOptions.mScalingMode = kScalingNone;
        return BuildTree(unscaled, sourceNode, destNode);
    }
    ++mIterations;
    const int32_t depth = mDepth;
    if (depth <= 0)
        return nullptr;

    const CCountedPtr<CAbstractAdapterID>& sourceAdapter = source.GetAdapterID();
    const CCountedPtr<CAbstractAdapterID>& destAdapter = dest.GetAdapterID();
    // Both adapters are named, they are not the same one, and neither is the CPU; a missing
    // adapter is no mismatch. A mismatch skips the single-step lookup and keeps the kinds of the
    // two ends from being added below.
    const bool mismatched = sourceAdapter && destAdapter && !SameAdapterObject(sourceAdapter, destAdapter) &&
                            !sourceAdapter->IsSameAdapter(destAdapter.get()) && !sourceAdapter->IsCPU() &&
                            !destAdapter->IsCPU();
    if (!mismatched) {
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, mConverter.get(), &cost);
        // A single step ends the search at once, whatever it costs; costs are compared only
        // between branched trees.
        if (factory) {
            if (mLogger) {
                CLogText line;
                line.AppendFormat(160, "%sFound single-step (%s, cost %d) for: ", Prefix(depth), factory->GetName(),
                                  cost);
                conversion.Print(line);
                Log("BuildTree", line);
            }
            return factory->MakeNode({&conversion, cost, &sourceNode, &destNode});
        }
    }
    if (mLogger) {
        CLogText line;
        line.AppendFormat(96, "%sSingle-step not available (%s) for: ", Prefix(depth),
                          mismatched ? "ruled out by mismatched GPUs" : "no tree found");
        conversion.Print(line);
        Log("BuildTree", line);
    }
    // A branch spends one level and its halves need at least one more, so with depth 1 only single
    // steps are possible.
    if (depth < 2)
        return nullptr;

    const NoxHash128State key = DepthKey(conversion, depth);
    // The hash only finds the entry; comparing conversion and depth guards against two requests
    // with the same key. An entry without a tree records a failed search and saves repeating it.
    if (const CAbstractFrameConversionSearchCachePtr entry = mCache.Find(key);
        entry && entry->mConversion.IsEqual(conversion) && entry->mMaxDepth == depth) {
        if (!entry->HasTree())
            return nullptr;
        // The tree is rebuilt from the remembered branch point, because its nodes depend on the
        // sourceNode and destNode of this call. Depth is lowered as in the search below, so the
        // halves get the budget they had when the point was found.
        --mDepth;
        CAbstractFrameConversionNodePtr replayed = BranchTree(conversion, entry->mBranchPoint, sourceNode, destNode);
        mDepth = depth;
        if (replayed)
            return replayed;
        CLogText line;
        line.Append("Could not replicate cached branching: ");
        conversion.Print(line);
        line.AppendFormat(32, " MaxDepth:%d", depth);
        line.Append(" BranchPoint:");
        entry->mBranchPoint.PrintBranchPoint(line);
        RelayLoggerText(mConverter ? mConverter->GetLogger() : nullptr, kBuildTreeOrigin, 5, line);
        return nullptr;
    }

    CAbstractFrameConversionSpan span;
    span.mConversion = &conversion;
    span.mAdaptersMismatched = mismatched;
    auto addKind = [&span](CAbstractFrameType type, CAbstractFrameSubtype subtype) {
        if (span.mKindCount < CAbstractFrameConversionSpan::kMaxEntries) {
            span.mKindTypes[span.mKindCount] = type;
            span.mKindSubtypes[span.mKindCount] = subtype;
            ++span.mKindCount;
        }
    };
    // Order matters, as a later candidate must be strictly cheaper to replace an earlier one. For
    // source (T, A) and destination (T, B) the list starts (T, A), (T, default), (T, B); the tests
    // below keep out repeats.
    if (!mismatched) {
        addKind(source.GetType(), source.GetSubtype());
        if (source.GetSubtype() != kFrameSubtypeDefault)
            addKind(source.GetType(), kFrameSubtypeDefault);
        if (dest.GetType() != source.GetType()) {
            addKind(dest.GetType(), dest.GetSubtype());
            if (dest.GetSubtype() != kFrameSubtypeDefault)
                addKind(dest.GetType(), kFrameSubtypeDefault);
        } else if (dest.GetSubtype() != source.GetSubtype() && dest.GetSubtype() != kFrameSubtypeDefault) {
            addKind(dest.GetType(), dest.GetSubtype());
        }
    }
    addKind(kFrameTypeAbstract, kFrameSubtypeDefault);
    CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMemoryBuffer, kFrameSubtypeDefault);
    span.mFormats[0] = source.GetTraits().mFormat;
    span.mFormatCount = 1;
    CAbstractFrameConversionSpan::AddIntermediateFormat(span, dest.GetTraits().mFormat);
    CAbstractFrameConversionSpanModifier::ModifySpan(span);

    uint32_t schemes[8];
    const int schemeCount = EnumerateBranchSchemes(conversion, schemes);
    CAbstractFrameConversionNodePtr best;
    CAbstractFrameConversionBranchPoint bestPoint;
    for (int kind = 0; kind < span.mKindCount; ++kind) {
        const CAbstractFrameType kindType = span.mKindTypes[kind];
        const CAbstractFrameSubtype kindSubtype = span.mKindSubtypes[kind];
        CCountedPtr<CAbstractAdapterID> adapters[2];
        int adapterCount = 0;
        if (kindType == kFrameTypeMemoryBuffer) {
            if (sourceAdapter && sourceAdapter->IsCPU())
                adapters[0] = sourceAdapter;
            else if (destAdapter && destAdapter->IsCPU())
                adapters[0] = destAdapter;
            else
                adapters[0] = GetCPUAdapterID();
            adapterCount = 1;
        } else {
            if (sourceAdapter && !sourceAdapter->IsCPU())
                adapters[adapterCount++] = sourceAdapter;
            if (destAdapter && !SameAdapterObject(destAdapter, sourceAdapter) && !destAdapter->IsCPU())
                adapters[adapterCount++] = destAdapter;
            // With no adapter other than a CPU one at either end, the loops still run once, with
            // the null adapter in adapters[0].
            if (adapterCount == 0)
                adapterCount = 1;
        }
        static const CAbstractFrameMapMode kCPUModes[] = {kFrameMapModeReadWrite};
        static const CAbstractFrameMapMode kOtherModes[] = {kFrameMapModeTarget, kFrameMapModeRead, kFrameMapModeWrite,
                                                            kFrameMapModeReadWrite};
        const CAbstractFrameMapMode* modes = kindType == kFrameTypeMemoryBuffer ? kCPUModes : kOtherModes;
        const int modeCount = kindType == kFrameTypeMemoryBuffer ? 1 : 4;

        // The work grows with the product of the lists: 2 formats, 4 map modes, 2 adapters and 2
        // schemes make up to 32 BranchTree calls for one kind, and each can recurse.
        for (int format = 0; format < span.mFormatCount; ++format)
            for (int mode = 0; mode < modeCount; ++mode)
                for (int adapter = 0; adapter < adapterCount; ++adapter)
                    for (int scheme = 0; scheme < schemeCount; ++scheme) {
                        CAbstractFrameConversionBranchPoint point = MakeBranchPoint(conversion, schemes[scheme]);
                        point.mSpec.SetType(kindType, kindSubtype);
                        CImageTraits traits = point.mSpec.GetTraits();
                        traits.mFormat = span.mFormats[format];
                        point.mSpec.SetTraits(traits);
                        point.mSpec.SetMapMode(modes[mode]);
                        point.mSpec.SetAdapterID(adapters[adapter]);
                        point.mScheme = schemes[scheme];
                        // Bit 0x40 says the first half has no geometry, colour or rotation work,
                        // and 0x80 says the same of the second. If the point then equals that
                        // half's other end, the half would convert a frame to itself and waste a
                        // level.
                        if (((point.mScheme & 0x40) && point.mSpec.IsEqual(source)) ||
                            ((point.mScheme & 0x80) && point.mSpec.IsEqual(dest)))
                            continue;
                        --mDepth;
                        CAbstractFrameConversionNodePtr found = BranchTree(conversion, point, sourceNode, destNode);
                        mDepth = depth;
                        if (!found || found->GetCost() <= 0)
                            continue;
                        if (best && best->GetCost() <= found->GetCost())
                            continue;
                        if (best && mLogger) {
                            CLogText line;
                            line.AppendFormat(128, "%sThis partial solution was beat by a lower-cost one (%d < %d): ",
                                              Prefix(depth), found->GetCost(), best->GetCost());
                            best->Print(line);
                            Log("BuildTree", line);
                        }
                        best = found;
                        bestPoint = point;
                    }

        // An entry that cannot be made is not remembered; the search goes on.
        CAbstractFrameConversionSearchCachePtr entry;
        // Runs after each kind, with the best point so far or, if there is none, as a failure.
        // Sub-searches work at a smaller depth, so their lookup does not accept this entry while
        // the loop is still going.
        const int32_t made = best ? SafeNewLocal(entry, conversion, depth, bestPoint)
                                  : SafeNewLocal(entry, conversion, depth);
        if (made == 0 && entry)
            mCache.Insert(key, entry.get());
    }
    return best;
}

// Tries one intermediate frame in both ways and returns the cheaper tree, or the split one on
// equal cost. The caller has already lowered mDepth for the halves.
CAbstractFrameConversionNodePtr CAbstractFrameConversionSearch::BranchTree(
    const CAbstractFrameConversion& conversion, const CAbstractFrameConversionBranchPoint& point,
    const CAbstractFrameConversionNodePtr& sourceNode, const CAbstractFrameConversionNodePtr& destNode)
{
    CAbstractFrameConversionNodePtr aliased = AliasBranch(conversion, point, sourceNode, destNode);
    // SplitBranch cannot pass on a destination sub-tree, so once one is attached only the aliasing
    // result can be used.
    if (destNode)
        return aliased;
    CAbstractFrameConversionNodePtr split = SplitBranch(conversion, point, sourceNode);
    if (!split)
        return aliased;
    if (!aliased)
        return split;
    if (split->GetCost() > aliased->GetCost())
        return aliased;
    if (mLogger) {
        CLogText line;
        line.AppendFormat(128, "%sThis partial branch solution was beat on a cost basis (%d <= %d): ", Prefix(mDepth),
                          split->GetCost(), aliased->GetCost());
        aliased->Print(line);
        Log("BranchTree", line);
    }
    return split;
}

// Builds source to point, then point to destination with the first tree as its source node. When
// the whole must blit, one blitting half is enough: the first may alias or blit, and the second is
// freed to alias only if the first did blit.
CAbstractFrameConversionNodePtr CAbstractFrameConversionSearch::SplitBranch(
    const CAbstractFrameConversion& conversion, const CAbstractFrameConversionBranchPoint& point,
    const CAbstractFrameConversionNodePtr& sourceNode)
{
    const bool blit = conversion.GetSource().mAliasMode == kFrameAliasModeBlit;
    CAbstractFrameConversion first = MakeSubConversion(point, conversion, 0, 1, false);
    CAbstractFrameConversion second = MakeSubConversion(point, conversion, 2, 0, true);
    if (blit)
        first.GetSource().mAliasMode = kFrameAliasModeAliasOrBlit;
    first.GetDest().mOperation = kFrameOpModeAssignOrConstruct;

    CAbstractFrameConversionNodePtr result;
    const CAbstractFrameConversionNodePtr left = BuildTree(first, sourceNode, nullptr);
    if (left) {
        // The mode is read from the node found, because first still says AliasOrBlit and does not
        // tell which was chosen.
        if (blit && left->GetConversion().GetSource().mAliasMode == kFrameAliasModeBlit)
            second.GetSource().mAliasMode = kFrameAliasModeAliasOrBlit;
        result = BuildTree(second, left, nullptr);
    }
    // An aliasing first half left the blit to the second. The other order, blit first and then
    // alias or blit, may be cheaper or the only one that works, so it is built too; the earlier
    // result stays on equal cost.
    if (blit && (!left || left->GetConversion().GetSource().mAliasMode == kFrameAliasModeAlias)) {
        first.GetSource().mAliasMode = kFrameAliasModeBlit;
        const CAbstractFrameConversionNodePtr left2 = BuildTree(first, sourceNode, nullptr);
        if (left2) {
            second.GetSource().mAliasMode = kFrameAliasModeAliasOrBlit;
            CAbstractFrameConversionNodePtr right2 = BuildTree(second, left2, nullptr);
            if (right2 && (!result || right2->GetCost() < result->GetCost()))
                result = right2;
        }
    }
    return result;
}

// Works back from the destination: chain turns the destination frame into the point's spec by
// aliasing, and the blit then writes into that alias. A destNode passed in becomes the source of
// the new chain, so aliases can be stacked. A request that does not allow a blit gets null.
CAbstractFrameConversionNodePtr CAbstractFrameConversionSearch::AliasBranch(
    const CAbstractFrameConversion& conversion, const CAbstractFrameConversionBranchPoint& point,
    const CAbstractFrameConversionNodePtr& sourceNode, const CAbstractFrameConversionNodePtr& destNode)
{
    if ((conversion.GetSource().mAliasMode & kFrameAliasModeBlit) == 0)
        return nullptr;
    CAbstractFrameConversion aliasing = MakeSubConversion(point, conversion, 0, 2, true);
    aliasing.GetSource().mAliasMode = kFrameAliasModeAlias;
    aliasing.GetDest().mOperation = kFrameOpModeAssignOrConstruct;
    const CAbstractFrameConversionNodePtr chain = BuildTree(aliasing, destNode, nullptr);
    if (!chain)
        return nullptr;
    CAbstractFrameConversion blit = MakeSubConversion(point, conversion, 0, 1, false);
    blit.GetSource().mAliasMode = kFrameAliasModeBlit;
    blit.GetDest().mOperation = kFrameOpModeAssign;
    return BuildTree(blit, sourceNode, chain);
}

// The first half has h = 1 and the second h = 0, compared with bit 2 of the scheme word for
// geometry, bit 0 for colour and bit 4 for rotation. A field of 2, nothing asked, has a zero low
// bit and so falls to the second half. The source store is dropped; the destination's is passed
// on.
CAbstractFrameConversion CAbstractFrameConversionSearch::MakeSubConversion(
    const CAbstractFrameConversionBranchPoint& point, const CAbstractFrameConversion& conversion, int destEnd,
    int sourceEnd, bool second)
{
    auto end = [&](int which) -> const CAbstractFrameSpec& {
        if (which == 1)
            return conversion.GetSource().mSpec;
        if (which == 2)
            return conversion.GetDest().mSpec;
        return point.mSpec;
    };
    const uint32_t h = second ? 0 : 1;
    CAbstractFrameConversion sub(
        CAbstractFrameConversionSource(conversion.GetSource().mAliasMode, end(sourceEnd), nullptr),
        CAbstractFrameConversionDest(conversion.GetDest().mOperation, end(destEnd), conversion.GetDest().mStore),
        CImageConversionOptions(), conversion.mAliasingTimeout);
    const CImageConversionOptions& options = conversion.mOptions;
    CImageConversionOptions& out = sub.mOptions;
    auto noGeometry = [&out] {
        out.mOverscanRect = CImageRect();
        out.mDestRect = CImageRect();
        out.mDropField = kDropFieldAuto;
        out.mOverscanMode = kOverscanAuto;
        out.mScalingMode = kScalingAuto;
    };
    auto allGeometry = [&out, &options] {
        out.mOverscanRect = options.mOverscanRect;
        out.mDestRect = options.mDestRect;
        out.mDropField = options.mDropField;
        out.mOverscanMode = options.mOverscanMode;
        out.mScalingMode = options.mScalingMode;
    };
    const uint32_t scheme = (point.mScheme >> 8) & 7;
    // The point has the size of the destination rectangle, so the first half scales and the second
    // only places. For a rectangle from (100, 50) to (740, 410) and scheme 2, the point is 640 x
    // 360 and the second half puts it at (100, 50) with scaling off.
    if (scheme == 2 || scheme == 3) {
        noGeometry();
        if (second) {
            out.mDestRect = options.mDestRect;
            out.mScalingMode = kScalingNone;
        } else {
            allGeometry();
            out.mDestRect = CImageRect();
        }
    } else if (((point.mScheme >> 2) & 1) == h) {
        allGeometry();
        // Checked again for this half's own ends: the point may already have the size of the other
        // end, and the resampling mode would then ask for work that is not there.
        if (IsExplicitResample(options.mScalingMode) &&
            ResolveScalingFor(options, sub.GetSource().mSpec, sub.GetDest().mSpec) == 0)
            out.mScalingMode = kScalingNone;
    } else {
        noGeometry();
    }
    const bool colour = (point.mScheme & 1) == h;
    out.mBrightness = colour ? options.mBrightness : 0;
    out.mContrast = colour ? options.mContrast : 0;
    out.mSaturation = colour ? options.mSaturation : 0;
    out.mRotation = ((point.mScheme >> 4) & 1) == h ? options.mRotation : kRotationUnchanged;
    out.mApproximation = kApproxColorsOK | kApproxScalingOK;
    return sub;
}

// Schemes 4 and 5 start from the source spec, 0 to 3 from the destination spec; 2 and 3 take the
// size of the destination rectangle, and 1, 3 and 5 swap the axes. BuildTree later replaces type,
// format, map mode and adapter but keeps the geometry set here.
CAbstractFrameConversionBranchPoint CAbstractFrameConversionSearch::MakeBranchPoint(
    const CAbstractFrameConversion& conversion, uint32_t value)
{
    const uint32_t s = (value >> 8) & 7;
    CAbstractFrameConversionBranchPoint point;
    point.mSpec = (s == 4 || s == 5) ? conversion.GetSource().mSpec : conversion.GetDest().mSpec;
    point.mScheme = value;
    const CImageTraits& base = point.mSpec.GetTraits();
    if (s == 2 || s == 3) {
        CImageTraits traits = base;
        const CImageRect& rect = conversion.mOptions.mDestRect;
        int32_t width = static_cast<int32_t>(rect.mRight - rect.mLeft);
        int32_t height = static_cast<int32_t>(rect.mBottom - rect.mTop);
        if (s == 3) {
            std::swap(width, height);
            if (traits.mPixelAspectRatio != 0)
                traits.mPixelAspectRatio = 1.0 / traits.mPixelAspectRatio;
        }
        traits.mWidth = width;
        traits.mHeight = height;
        traits.mFlags = 0;
        traits.mAlignmentBits = 0;
        // The divisibility of plane 0's allocation, or of the plain size if that is 0, sets the
        // padding of the smaller frame. For a 1920 x 1080 destination with no allocation or
        // alignment bits the exponents are 4 and 3, so a 642 x 362 rectangle is allocated as 656 x
        // 368.
        const int32_t allocWidth = base.mPlaneAllocWidth[0] ? base.mPlaneAllocWidth[0] : base.mWidth;
        const int32_t allocHeight = base.mPlaneAllocHeight[0] ? base.mPlaneAllocHeight[0] : base.mHeight;
        const int horizontal = InsetExponent(static_cast<int>(base.mAlignmentBits & 0xF), allocWidth);
        const int vertical = InsetExponent(static_cast<int>((base.mAlignmentBits >> 16) & 0xF), allocHeight);
        // Exponents follow the axis they were taken from: in scheme 3 the width is the rectangle's
        // height and so uses the vertical one.
        const int widthExponent = s == 3 ? vertical : horizontal;
        const int heightExponent = s == 3 ? horizontal : vertical;
        for (int plane = 0; plane < 4; ++plane) {
            traits.mPlaneAllocWidth[plane] = AlignUp(width, widthExponent);
            traits.mPlaneAllocHeight[plane] = AlignUp(height, heightExponent);
        }
        point.mSpec.SetTraits(traits);
    } else if (s == 1 || s == 5) {
        CImageTraits traits = base;
        CImageTraits::CopyTransposed(traits, base, true);
        point.mSpec.SetTraits(traits);
    }
    return point;
}

// Each kind of work asked for is tried in the second half (0) and the first (1), so n kinds give 2
// to the power n words, at most 8. With nothing asked the single word is 2 | 2 << 2 | 2 << 4 | 4
// << 8 | 0xC0 = 0x4EA.
int CAbstractFrameConversionSearch::EnumerateBranchSchemes(const CAbstractFrameConversion& conversion,
                                                           uint32_t values[8])
{
    const CImageConversionOptions& options = conversion.mOptions;
    const CImageRect visible = VisibleRect(conversion.GetDest().mSpec.GetTraits());
    const CImageRect& destRect = options.mDestRect;
    // An inset rectangle with kScalingAuto still counts as plain, which is why the i == 2 case
    // below has to look at inset.
    const bool plainGeometry =
        (options.mDropField == kDropFieldNone || options.mDropField == kDropFieldAuto) &&
        (options.mOverscanMode == kOverscanUnapplied || options.mOverscanMode == kOverscanAuto) &&
        (options.mScalingMode == kScalingAuto ||
         (options.mScalingMode == kScalingNone && (destRect.IsEmpty() || destRect == visible)));
    const int i0 = plainGeometry ? 2 : 0;
    const int j0 = (options.mBrightness == 0 && options.mContrast == 0 && options.mSaturation == 0) ? 2 : 0;
    const int k0 = options.mRotation == kRotationUnchanged ? 2 : 0;
    const bool inset = !destRect.IsEmpty() && !(destRect == visible);
    const bool transposing = options.mRotation >= kRotationBackslash && options.mRotation <= kRotation90CCW;

    // A start of 2 (nothing asked) runs its loop once, with the value 2.
    int count = 0;
    for (int i = i0; i < std::max(i0 + 1, 2); ++i)
        for (int j = j0; j < std::max(j0 + 1, 2); ++j)
            for (int k = k0; k < std::max(k0 + 1, 2); ++k) {
                uint32_t scheme;
                if (i == 2 && k != 2) {
                    scheme = k == 0 ? 4u : (inset ? 2u : 0u);
                } else {
                    // When geometry and rotation fall to different halves, a quarter turn leaves
                    // the axes swapped between them. Scaling first (i = 1) and rotating second (k
                    // = 0) gives a point of destination size with width and height exchanged:
                    // scheme 1, or 3 with an inset.
                    const uint32_t t = (transposing && i != 2 && k != 2 && k != i) ? 1u : 0u;
                    scheme = i == 1 ? t + (inset ? 2u : 0u) : 4u + t;
                }
                uint32_t value = static_cast<uint32_t>(j) | static_cast<uint32_t>(i) << 2 |
                                 static_cast<uint32_t>(k) << 4 | scheme << 8;
                if (i != 1 && j != 1 && k != 1)
                    value |= 0x40;
                if (i != 0 && j != 0 && k != 0)
                    value |= 0x80;
                values[count++] = value;
            }
    return count;
}
