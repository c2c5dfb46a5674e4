/*
 * Keeps tables of constructors, one for each kind of unit, keyed by tier and type number, and
 * makes units from them. The setters go through Set and the lookups through Find, both under one
 * mutex. Making a unit takes two steps: Find copies the constructor out, then Construct calls it
 * with the lock already released.
 */
#include "engine/units/KTAVUnitTypeRegistry.h"

#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <utility>

namespace {

// A constructor that throws makes no unit; the factory then answers as for
// an unknown type.
template <class Constructor, class... Args>
auto Construct(const Constructor& constructor, Args&&... args) -> decltype(constructor(std::forward<Args>(args)...))
{
    // Empty when Find met no entry for the type, so an unknown type ends as a null unit without an
    // assertion.
    if (!constructor)
        return nullptr;
    try {
        return constructor(std::forward<Args>(args)...);
    } catch (...) {
        KTAVAssertionFailed();
        return nullptr;
    }
}

} // namespace

KTAVUnitTypeRegistry& KTAVUnitTypeRegistry::GetInstance()
{
    // Allocated once and never deleted, so the registry stays usable while other static objects
    // are being destroyed at exit.
    static KTAVUnitTypeRegistry* const sInstance = new KTAVUnitTypeRegistry();
    return *sInstance;
}

// Replaces, adds or removes: an empty constructor just takes the entry out. The caller gets the
// former constructor, empty if there was none, and can pass it back to Set to undo the change.
template <class Constructor>
Constructor KTAVUnitTypeRegistry::Set(Table<Constructor>& table, Tier tier, int32_t type, Constructor constructor)
{
    // Declared before the lock, so it is destroyed after the mutex is released.
    Constructor previous;
    std::lock_guard<std::mutex> lock(mMutex);
    auto& entries = table.For(tier);
    auto it = entries.find(type);
    if (it != entries.end()) {
        previous = std::move(it->second);
        entries.erase(it);
    }
    if (constructor)
        entries.emplace(type, std::move(constructor));
    return previous;
}

template <class Constructor>
Constructor KTAVUnitTypeRegistry::Find(const Table<Constructor>& table, Tier tier, int32_t type) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto& entries = table.For(tier);
    auto it = entries.find(type);
    // Returned by copy, so the constructor stays valid if another thread replaces the entry, and
    // may itself use the registry without deadlocking on the mutex.
    return it == entries.end() ? Constructor() : it->second;
}

KTAVUnitTypeRegistry::SourceConstructor KTAVUnitTypeRegistry::SetSourceConstructor(Tier tier, int32_t sourceType,
                                                                                   SourceConstructor constructor)
{
    return Set(mSources, tier, sourceType, std::move(constructor));
}

KTAVUnitTypeRegistry::SinkConstructor KTAVUnitTypeRegistry::SetSinkConstructor(Tier tier, int32_t sinkType,
                                                                               SinkConstructor constructor)
{
    return Set(mSinks, tier, sinkType, std::move(constructor));
}

KTAVUnitTypeRegistry::FilterConstructor KTAVUnitTypeRegistry::SetFilterConstructor(Tier tier, int32_t filterType,
                                                                                   FilterConstructor constructor)
{
    return Set(mFilters, tier, filterType, std::move(constructor));
}

KTAVUnitTypeRegistry::VideoEncoderConstructor
KTAVUnitTypeRegistry::SetVideoEncoderConstructor(Tier tier, int32_t encoderType, VideoEncoderConstructor constructor)
{
    return Set(mVideoEncoders, tier, encoderType, std::move(constructor));
}

std::shared_ptr<KTAVSource> KTAVUnitTypeRegistry::MakeSource(Tier tier,
                                                             const KTAVSourceCreationDescriptor& descriptor) const
{
    // The type number comes from the descriptor, which is then passed whole to the constructor.
    return Construct(Find(mSources, tier, descriptor.sourceType), descriptor);
}

std::shared_ptr<KTAVSink> KTAVUnitTypeRegistry::MakeSink(Tier tier, const KTAVSinkCreationDescriptor& descriptor) const
{
    return Construct(Find(mSinks, tier, descriptor.sinkType), descriptor);
}

std::shared_ptr<KTAVFilter> KTAVUnitTypeRegistry::MakeFilter(Tier tier,
                                                             const KTAVFilterCreationDescriptor& descriptor) const
{
    return Construct(Find(mFilters, tier, descriptor.filterType), descriptor);
}

std::shared_ptr<KTAVFilter> KTAVUnitTypeRegistry::MakeVideoEncoder(Tier tier, int32_t encoderType,
                                                                   const KTAVFilterCreationDescriptor& descriptor,
                                                                   uint8_t encoderFlag) const
{
    // Here the key is the separate encoderType argument; the descriptor's filterType plays no part
    // in the lookup.
    return Construct(Find(mVideoEncoders, tier, encoderType), descriptor, encoderFlag);
}

bool KTAVUnitTypeRegistry::HasFilter(Tier tier, int32_t filterType) const
{
    // Tests only for an entry and builds nothing, so MakeFilter can still return null after a true
    // answer if the constructor throws or itself returns null.
    return static_cast<bool>(Find(mFilters, tier, filterType));
}
