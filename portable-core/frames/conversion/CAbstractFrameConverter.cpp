/*
 * Turns a conversion request and up to two frames into a finished frame. Convert wraps
 * ConvertUnlogged, which completes the request, lets a fitting source pass through, and otherwise
 * gets a node tree from GetConversionTree and runs it. Trees are cached by hash, frame stores sit
 * in an atomic list that only grows until destruction, and idle processors sit in a list guarded
 * by mProcessorMutex. A child asks its parent for processors whenever its own list has no fit, but
 * for trees and stores only when it delegates. A processor from TakeProcessor goes back through
 * ReturnProcessor to be reused.
 */
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSearch.h"
#include "portable-core/frames/conversion/CAbstractFrameConverterTesting.h"
#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/time/AppendDurationText.h"
#include "portable-core/time/NoxWallClock.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

// Runs in the child constructor's initializer list, so a throw here means the constructor body,
// and with it the mutex setup, is not reached.
CAbstractFrameDeviceSetPtr ChildDeviceSet(const CAbstractFrameConverterPtr& parent,
                                          const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
{
    // A child of no parent has no device set or logger to take: refused as a
    // missing pointer instead of read through null.
    if (!parent)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    if (!deviceSet)
        return CAbstractFrameDeviceSetPtr(
            new CAbstractFrameDeviceSet(parent->GetDeviceSet(), delegate, parent->GetLogger()));
    // Sets are compared by identity and only the direct parent counts: a set made under a
    // grandparent's device set is a mismatch.
    if (deviceSet->GetParentSet().get() != parent->GetDeviceSet().get())
        NoxThrowIfFailed(kAFResultDeviceSetMismatch);
    return deviceSet;
}

constexpr const char* kGetFrameStoreOrigin = "const CAbstractFrameStorePtr *CAbstractFrameConverter::GetFrameStore(const "
                                             "CAbstractFrameSpec &, const CAbstractFrameDevicePtr &)";

constexpr const char* kGetConversionTreeOrigin = "CAbstractConversionTreePtr CAbstractFrameConverter::GetConversionTree("
                                                 "const CAbstractFrameConversion &, int, const char *)";
constexpr const char* kConvertOrigin =
    "virtual AFResult CAbstractFrameConverter::Convert(const CAbstractFramePtr &, const CAbstractFramePtr &, const "
    "CAbstractFrameConversion &, CAbstractFramePtr *, const char *, CAbstractFramePtr *)";

// All three have the top bit set, so as AFResult they are negative and count as failures in the hr
// < 0 tests.
constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kNotImplemented = static_cast<AFResult>(0x80004001);
constexpr AFResult kAbort = static_cast<AFResult>(0x80004004);

std::atomic<CAbstractFrameConverterTreeKeyHook> gTreeKeyHook{nullptr};

NoxHash128State TreeKey(const CAbstractFrameConversion& conversion)
{
    // The hook is loaded once into a local, so resetting it from another thread cannot turn it
    // null between the test and the call. A hook may give different conversions the same key;
    // GetConversionTree's IsEqual check then treats the wrong tree as a miss.
    if (const CAbstractFrameConverterTreeKeyHook hook = gTreeKeyHook.load(std::memory_order_acquire))
        return hook(conversion);
    return conversion.GetHash();
}

// Needs a non-null frame. A frame without a store belongs to none, and the cast brings both
// pointers to the same class so that their addresses can be compared.
bool BelongsTo(const CAbstractFramePtr& frame, const CAbstractFrameStorePtr& store)
{
    const CRemoteVideoFrameStorePtr owner = frame->GetStore();
    return owner && owner.get() == static_cast<CRemoteVideoFrameStore*>(store.get());
}

} // namespace

void SetFrameConverterTreeKeyHookForTesting(CAbstractFrameConverterTreeKeyHook hook)
{
    gTreeKeyHook.store(hook, std::memory_order_release);
}

CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameDeviceSetPtr& deviceSet,
                                                 const CRelayLoggerPtr& logger)
    : mDeviceSet(deviceSet), mLogger(logger)
{
    InitRecursiveMutex(mProcessorMutex);
}

// mDeviceSet is declared before mLogger and so is initialized first: ChildDeviceSet refuses a null
// parent before parent->GetLogger() reads through it.
CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameConverterPtr& parent,
                                                 const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
    : mDeviceSet(ChildDeviceSet(parent, deviceSet, delegate)), mLogger(parent->GetLogger()),
      mParentConverter(parent), mDelegateToParent(delegate)
{
    InitRecursiveMutex(mProcessorMutex);
}

CAbstractFrameConverter::~CAbstractFrameConverter()
{
    // Destroying a mutex that is still locked is undefined, so no thread may be inside a processor
    // call on this converter by now.
    pthread_mutex_destroy(&mProcessorMutex);
    mParentConverter = nullptr;
    // The tree cache goes with the members; the store list is let go first
    // so that its stores die before the device set.
    mFrameStores.Replace(nullptr);
    mIdleProcessors = nullptr;
    mLogger = nullptr;
    mDeviceSet = nullptr;
}

AFResult CAbstractFrameConverter::LogConversionError(AFResult hr, const CRelayLoggerPtr& logger, const char* function,
                                                     const char* sourcePath, int line)
{
    // Success passes through unlogged, and a failure without a logger is still answered.
    if (hr >= 0 || !logger)
        return hr;
    const char* file = sourcePath ? sourcePath : "";
    if (const char* backslash = std::strrchr(file, '\\'))
        file = backslash + 1;
    else if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    RelayLoggerPrintf(logger, function, 5, "Error %08X during conversion (%s:%d).", static_cast<unsigned>(hr), file,
                      line);
    return hr;
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::FindFrameStore(const CAbstractFrameSpec& spec,
                                                                      const CAbstractFrameDevice* device)
{
    // Nodes never change once pushed, so the walk holds only references.
    for (CAbstractConversionFrameStorePtr node = mFrameStores.Take(); node; node = node->mNext.Take()) {
        const CAbstractFrameStorePtr& store = node->mStore;
        // A null device accepts a store of any device. The address returned points into a node
        // that the list keeps until the destructor, so it outlives this walk's own reference.
        if (store->GetSpec().IsEqual(spec) && (!device || store->GetDevice().get() == device))
            return &store;
    }
    return nullptr;
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::AddFrameStore(const CAbstractFrameSpec& spec,
                                                                     const CAbstractFrameDevicePtr& device)
{
    CAbstractFrameStorePtr store;
    if (SafeNew(store, device, spec) != 0)
        return nullptr;
    CAbstractConversionFrameStorePtr node;
    if (SafeNewLocal(node, store) != 0)
        return nullptr;
    // The address is inside the node, so it stays the same when the node is published.
    const CAbstractFrameStorePtr* answer = &node->mStore;
    for (;;) {
        // Holding a reference to the old head keeps its address from being reused before the swap.
        // If another thread pushed meanwhile, the loop links to the new head and tries again.
        CAbstractConversionFrameStorePtr first = mFrameStores.Take();
        node->mNext.Replace(first);
        if (mFrameStores.ReplaceIf(first.get(), node))
            return answer;
    }
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::GetFrameStore(const CAbstractFrameSpec& spec,
                                                                     const CAbstractFrameDevicePtr& device)
{
    if (!spec.GetAdapterID()) {
        RelayLoggerPrintf(mLogger, kGetFrameStoreOrigin, 5, "Frame store spec had null adapter ID.");
        return nullptr;
    }
    // When no device is given or found, chosen is null and the lookup below takes a store of any
    // device with an equal description.
    CAbstractFrameDevicePtr chosen = device ? device : mDeviceSet->FindDeviceForSpec(spec, true);
    if (const CAbstractFrameStorePtr* found = FindFrameStore(spec, chosen.get()))
        return found;
    if (!chosen) {
        if (mParentConverter && mDelegateToParent) {
            // A delegating child tries its own device set first and leaves the store to its parent
            // only when that yields no device. The two calls differ in their second argument, so
            // the branches are not interchangeable.
            chosen = mDeviceSet->GetDeviceForSpec(spec, false, true);
            if (!chosen)
                return mParentConverter->GetFrameStore(spec, device);
        } else {
            chosen = mDeviceSet->GetDeviceForSpec(spec, true, true);
            if (!chosen)
                return nullptr;
        }
    }
    return AddFrameStore(spec, chosen);
}

CAbstractFramePtr CAbstractFrameConverter::GetTempFrame(const CAbstractFrameSpec& spec)
{
    const CAbstractFrameStorePtr* store = GetFrameStore(spec, nullptr);
    // Covers a description without an adapter ID as well as a failed device or store: each ends as
    // a null frame.
    if (!store || !*store)
        return nullptr;
    return (*store)->AcquireFrame(true);
}

CAbstractConversionTreePtr CAbstractFrameConverter::GetConversionTree(const CAbstractFrameConversion& conversion,
                                                                      int maxDepth, const char* name)
{
    const NoxHash128State key = TreeKey(conversion);
    // The hash only finds a candidate; IsEqual confirms it. The key leaves out maxDepth and name,
    // so a cached tree is returned whatever depth this caller asks for.
    if (const CAbstractConversionTreePtr cached = mTreeCache.Find(key); cached && cached->GetConversion().IsEqual(conversion))
        return cached;
    // The parent's answer is returned without being stored here, so a delegating child asks again
    // next time.
    if (mParentConverter && mDelegateToParent)
        return mParentConverter->GetConversionTree(conversion, maxDepth, name);

    CAbstractConversionTreePtr tree;
    if (SafeNewLocal(tree, conversion, name) != 0)
        return nullptr;
    CLogText logName;
    tree->PrintLogName(logName);
    {
        CLogText line;
        line.Append("Tree for ");
        line.Append(logName.GetText());
        line.Append(": Searching for ");
        conversion.Print(line);
        RelayLoggerText(mLogger, kGetConversionTreeOrigin, 3, line);
    }

    const int64_t start = KTAVGetWallClockNs();
    CCountedPtr<CRelayLogger> searchLogger;
    if (mLogger)
        mLogger->GetTarget(searchLogger, 65, "AbsConvSearch");
    CAbstractFrameConversionNodePtr root;
    int32_t iterations = 0;
    {
        // The inner scope ends the search, along with the reference to this converter made for it,
        // before the elapsed time is taken.
        CAbstractFrameConversionSearch search(CAbstractFrameConverterPtr(this), searchLogger, maxDepth);
        root = search.BuildTree(conversion, nullptr, nullptr);
        iterations = search.GetIterations();
    }
    const int64_t elapsed = KTAVGetWallClockNs() - start;

    CLogText line;
    line.Append("Tree for ");
    line.Append(logName.GetText());
    // A failed search is not cached, so the next request for the same conversion searches again.
    if (!root) {
        line.AppendFormat(64, ": Could not find a path after %d iterations in ", iterations);
        AppendDurationText(line, elapsed);
        line.Append(".");
        RelayLoggerText(mLogger, kGetConversionTreeOrigin, 4, line);
        return nullptr;
    }
    line.AppendFormat(64, ": Success, iterations=%d elapsed=", iterations);
    AppendDurationText(line, elapsed);
    line.AppendFormat(32, " cost=%d shorthand=", root->GetCost());
    root->PrintChain(line, false);
    line.Append(" expanded=");
    root->PrintChangeSummary(line, false);
    line.Append(" fullDesc=");
    root->Print(line);
    RelayLoggerText(mLogger, kGetConversionTreeOrigin, 3, line);
    // The root goes in before the tree is cached, so another thread that finds the tree also finds
    // its root.
    tree->SetRootNode(root);
    mTreeCache.Insert(key, tree.get());
    return tree;
}

AFResult CAbstractFrameConverter::Convert(const CAbstractFramePtr& source, const CAbstractFramePtr& dest,
                                          const CAbstractFrameConversion& conversion, CAbstractFramePtr* outDest,
                                          const char* name, CAbstractFramePtr* outSource)
{
    AFResult hr;
    // Exceptions from the work become result codes: a thrown int is used as the code itself,
    // anything else becomes kAbort.
    try {
        hr = ConvertUnlogged(source, dest, conversion, outDest, name, outSource);
    } catch (int code) {
        hr = code;
    } catch (...) {
        hr = kAbort;
    }
    if (hr < 0)
        RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "Conversion failed with hr %.8X.", static_cast<unsigned>(hr));
    return hr;
}

AFResult CAbstractFrameConverter::ConvertUnlogged(const CAbstractFramePtr& source, const CAbstractFramePtr& dest,
                                                  const CAbstractFrameConversion& conversion,
                                                  CAbstractFramePtr* outDest, const char* name,
                                                  CAbstractFramePtr* outSource)
{
    // Each side needs a frame or an out pointer to receive one.
    if ((!source && !outSource) || (!dest && !outDest))
        return kInvalidPointer;
    // The request is completed on a copy. The references below point into c, so each default
    // filled in reaches both the tree key and the run.
    CAbstractFrameConversion c = conversion;
    CAbstractFrameOpMode& operation = c.GetDest().mOperation;
    CAbstractFrameAliasMode& aliasMode = c.GetSource().mAliasMode;
    // The default follows what was passed: only dest gives Assign, only outDest gives Construct,
    // both give AssignOrConstruct. Neither was refused above.
    if (operation == kFrameOpModeNone) {
        if (dest && !outDest)
            operation = kFrameOpModeAssign;
        else if (!dest && outDest)
            operation = kFrameOpModeConstruct;
        else
            operation = kFrameOpModeAssignOrConstruct;
    }

    CAbstractFrameSpec& sourceSpec = c.GetSource().mSpec;
    CAbstractFrameSpec& destSpec = c.GetDest().mSpec;
    // The order sets the priority, as filling leaves set fields alone: the request first, then the
    // store, then the frame.
    if (c.GetSource().mStore)
        sourceSpec.FillUnspecified(c.GetSource().mStore->GetSpec());
    if (source)
        sourceSpec.FillUnspecified(source->GetSpec());
    if (c.GetDest().mStore)
        destSpec.FillUnspecified(c.GetDest().mStore->GetSpec());
    if (dest)
        destSpec.FillUnspecified(dest->GetSpec());
    // Comes last so that the source supplies only what the destination's own store and frame left
    // open.
    if (destSpec.GetType() == kFrameTypeAny || destSpec.GetType() == kFrameTypeInvalid || !destSpec.HasTraits())
        destSpec.FillUnspecified(sourceSpec);
    if (aliasMode == kFrameAliasModeNone)
        aliasMode = kFrameAliasModeAliasOrBlit;

    // A dest that differs from the completed description counts as missing. With outDest and no
    // operation given, the mode is AssignOrConstruct and a new frame is made; with Assign the call
    // ends in kAFResultConstructionDisallowed.
    const bool needDest = !dest || !dest->GetSpec().IsEqual(destSpec);
    // The request may complete the description of a given source frame but not contradict it.
    if (source && !source->GetSpec().IsEqual(sourceSpec))
        return kNotImplemented;
    if (needDest && (operation == kFrameOpModeAssign || !outDest))
        return kAFResultConstructionDisallowed;

    // A source that already is what is asked for passes through.
    if (source && outDest && !dest &&
        (operation == kFrameOpModeConstruct || operation == kFrameOpModeAssignOrConstruct) &&
        (aliasMode == kFrameAliasModeAlias || aliasMode == kFrameAliasModeAliasOrBlit) &&
        (!c.GetDest().mStore || BelongsTo(source, c.GetDest().mStore)) &&
        sourceSpec.Matches(destSpec, true, CImageMatchRule{7, 7, 7}) &&
        CImageConversionOptions::AllowsPlainCopy(c.mOptions, CImageRect{0, 0,
                                                                          static_cast<double>(source->GetSpec().GetTraits().GetEffectiveWidth()),
                                                                          static_cast<double>(source->GetSpec().GetTraits().GetEffectiveHeight())},
                                                 CImageRect{0, 0, static_cast<double>(destSpec.GetTraits().GetEffectiveWidth()),
                                                            static_cast<double>(destSpec.GetTraits().GetEffectiveHeight())})) {
        *outDest = source;
        // No tree is searched or run here: the caller gets a reference to the source frame itself,
        // so both share one image.
        return 0;
    }

    // A pooled destination is always written by a blit.
    if (((needDest && c.GetDest().mStore) || (dest && dest->GetStore())) && aliasMode == kFrameAliasModeAliasOrBlit)
        aliasMode = kFrameAliasModeBlit;
    // From here on the two modes are treated alike, so requests that differ only in them can share
    // a tree.
    if (operation == kFrameOpModeConstruct)
        operation = kFrameOpModeAssignOrConstruct;

    CAbstractFramePtr sourceSlot = source;
    CAbstractFramePtr destSlot = dest;

    // Trees are keyed without the stores: one tree serves every pair.
    const CAbstractFrameStorePtr sourceStore = c.GetSource().mStore;
    const CAbstractFrameStorePtr destStore = c.GetDest().mStore;
    c.GetSource().mStore = nullptr;
    c.GetDest().mStore = nullptr;
    const CAbstractConversionTreePtr tree = GetConversionTree(c, kConvertDepth, name);
    // The run state gets a pointer to c, so the stores must be back in place before the tree runs.
    c.GetSource().mStore = sourceStore;
    c.GetDest().mStore = destStore;
    if (!tree || !tree->GetRootNode())
        return kNotImplemented;

    CAbstractFrameConversionRunState state(&c, CAbstractFrameConverterPtr(this));
    // The flags tell the run which ends it has to supply. With no source and a dest that fits,
    // only kSourceAcquired is set.
    const unsigned flags = (source ? 0u : CAbstractFrameConversionNode::kSourceAcquired) |
                           (needDest ? CAbstractFrameConversionNode::kDestAcquired : 0u);
    const AFResult hr = state.RunSubtree(*tree->GetRootNode(), sourceSlot, destSlot, flags);
    // The slots are passed by reference and hold the frames used; after a failed run the caller's
    // out pointers stay as they were.
    if (hr >= 0) {
        if (outSource)
            *outSource = sourceSlot;
        if (outDest)
            *outDest = destSlot;
    }
    return hr;
}

// Only looks: the processor stays idle and the caller gets its resource, which can be passed to
// TakeProcessor. The lock is dropped between the two calls, so another thread may take that
// processor first.
CCountedObjectPtr CAbstractFrameConverter::FindProcessorResource(int32_t kind, const CImageTraits& sourceTraits,
                                                                 const CImageTraits& destTraits)
{
    StAnyMutex lock(mProcessorMutex);
    for (CAbstractConversionProcessor* p = mIdleProcessors.get(); p; p = p->mNext.get())
        if (p->mResource && p->Fits(kind, sourceTraits, destTraits))
            return p->mResource;
    // The parent's mutex is taken with this one held: child before parent.
    return mParentConverter ? mParentConverter->FindProcessorResource(kind, sourceTraits, destTraits) : nullptr;
}

CAbstractConversionProcessorPtr CAbstractFrameConverter::TakeProcessor(int32_t kind, const CImageTraits& sourceTraits,
                                                                       const CImageTraits& destTraits,
                                                                       const CCountedObjectPtr& resource)
{
    StAnyMutex lock(mProcessorMutex);
    // Walking by link rather than by node lets the head and later nodes be unlinked the same way.
    // In A, B, C with B fitting, link is A's mNext, which then becomes C.
    CAbstractConversionProcessorPtr* link = &mIdleProcessors;
    while (CAbstractConversionProcessor* p = link->get()) {
        if (p->Fits(kind, sourceTraits, destTraits) && (!resource || p->mResource.get() == resource.get())) {
            // This reference must exist before the link is overwritten, since the link may hold
            // the last one.
            CAbstractConversionProcessorPtr taken = *link;
            *link = taken->mNext;
            taken->mNext = nullptr;
            // When a parent answers the call below, this is the parent, so a processor found up
            // the chain later returns to the list it came from.
            taken->mOwner = CAbstractFrameConverterPtr(this);
            return taken;
        }
        link = &p->mNext;
    }
    return mParentConverter ? mParentConverter->TakeProcessor(kind, sourceTraits, destTraits, resource) : nullptr;
}

void CAbstractFrameConverter::ReturnProcessor(const CAbstractConversionProcessorPtr& processor)
{
    if (!processor)
        return;
    // Declared before the lock, so the mutex is unlocked before this reference, possibly the last
    // to the converter, is dropped.
    CAbstractFrameConverterPtr owner = processor->mOwner;
    // An idle processor names no owner, so returning the same one twice stops at the next test
    // instead of linking it again.
    processor->mOwner = nullptr;
    if (!owner)
        return;
    StAnyMutex lock(owner->mProcessorMutex);
    processor->mNext = owner->mIdleProcessors;
    owner->mIdleProcessors = processor;
}
