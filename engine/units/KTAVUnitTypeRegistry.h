#pragma once

#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "engine/units/KTAVVideoEncoderInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

class KTAVFilter;
class KTAVSink;
class KTAVSource;

// Which class makes the unit of each type code. Every concrete unit class
// registers its constructor under its type code, so the unit factories
// learn a type when the subsystem that builds it is linked in and
// registered; a code without a constructor makes no unit.
//
// Two tiers: Platform holds what the platform hooks make (asked first),
// Portable what the factories make themselves.
//
// Video encoders are filters that also answer their encoder type
// (KTAVVideoEncoderInterface); their base class lives above the units,
// in engine/codecs, so the registry hands them out as filters.
//
//   KTAVUnitTypeRegistry::GetInstance().RegisterSink<KTAVSinkNDI>(8, KTAVUnitTypeRegistry::Tier::Platform);
class KTAVUnitTypeRegistry {
public:
    enum class Tier { Platform, Portable };

    using SourceConstructor = std::function<std::shared_ptr<KTAVSource>(KTAVSourceCreationDescriptor)>;
    using SinkConstructor = std::function<std::shared_ptr<KTAVSink>(const KTAVSinkCreationDescriptor&)>;
    using FilterConstructor = std::function<std::shared_ptr<KTAVFilter>(const KTAVFilterCreationDescriptor&)>;
    using VideoEncoderConstructor =
        std::function<std::shared_ptr<KTAVFilter>(const KTAVFilterCreationDescriptor&, uint8_t encoderFlag)>;

    // The process's registry, made on first use and never destroyed.
    static KTAVUnitTypeRegistry& GetInstance();

    // Each stores the constructor of one type code (an empty one removes the
    // entry) and returns the one it replaces, empty when there was none.
    SourceConstructor SetSourceConstructor(Tier tier, int32_t sourceType, SourceConstructor constructor);
    SinkConstructor SetSinkConstructor(Tier tier, int32_t sinkType, SinkConstructor constructor);
    FilterConstructor SetFilterConstructor(Tier tier, int32_t filterType, FilterConstructor constructor);
    VideoEncoderConstructor SetVideoEncoderConstructor(Tier tier, int32_t encoderType,
                                                       VideoEncoderConstructor constructor);

    // The class's constructor taking the descriptor (and, for an encoder,
    // the flag), made with a single allocation.
    template <class Unit>
    void RegisterSource(int32_t sourceType, Tier tier = Tier::Portable)
    {
        SetSourceConstructor(tier, sourceType, [](KTAVSourceCreationDescriptor descriptor) {
            return std::shared_ptr<KTAVSource>(std::make_shared<Unit>(descriptor));
        });
    }
    template <class Unit>
    void RegisterSink(int32_t sinkType, Tier tier = Tier::Portable)
    {
        SetSinkConstructor(tier, sinkType, [](const KTAVSinkCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVSink>(std::make_shared<Unit>(descriptor));
        });
    }
    template <class Unit>
    void RegisterFilter(int32_t filterType, Tier tier = Tier::Portable)
    {
        SetFilterConstructor(tier, filterType, [](const KTAVFilterCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<Unit>(descriptor));
        });
    }
    template <class Unit>
    void RegisterVideoEncoder(int32_t encoderType, Tier tier = Tier::Portable)
    {
        static_assert(std::is_base_of_v<KTAVVideoEncoderInterface, Unit>, "a video encoder answers its type");
        SetVideoEncoderConstructor(tier, encoderType,
                                   [](const KTAVFilterCreationDescriptor& descriptor, uint8_t encoderFlag) {
                                       return std::shared_ptr<KTAVFilter>(
                                           std::make_shared<Unit>(descriptor, encoderFlag));
                                   });
    }

    // A new unit of the type, or empty when no constructor is registered or
    // the constructor failed (reported). Constructors run outside the
    // registry's lock, so they may create units themselves.
    std::shared_ptr<KTAVSource> MakeSource(Tier tier, const KTAVSourceCreationDescriptor& descriptor) const;
    std::shared_ptr<KTAVSink> MakeSink(Tier tier, const KTAVSinkCreationDescriptor& descriptor) const;
    std::shared_ptr<KTAVFilter> MakeFilter(Tier tier, const KTAVFilterCreationDescriptor& descriptor) const;
    std::shared_ptr<KTAVFilter> MakeVideoEncoder(Tier tier, int32_t encoderType,
                                                 const KTAVFilterCreationDescriptor& descriptor,
                                                 uint8_t encoderFlag) const;

    bool HasFilter(Tier tier, int32_t filterType) const;

private:
    KTAVUnitTypeRegistry() = default;

    template <class Constructor>
    struct Table {
        std::map<int32_t, Constructor> platform;
        std::map<int32_t, Constructor> portable;
        std::map<int32_t, Constructor>& For(Tier tier) { return tier == Tier::Platform ? platform : portable; }
        const std::map<int32_t, Constructor>& For(Tier tier) const
        {
            return tier == Tier::Platform ? platform : portable;
        }
    };

    template <class Constructor>
    Constructor Set(Table<Constructor>& table, Tier tier, int32_t type, Constructor constructor);
    template <class Constructor>
    Constructor Find(const Table<Constructor>& table, Tier tier, int32_t type) const;

    mutable std::mutex mMutex;
    Table<SourceConstructor> mSources;
    Table<SinkConstructor> mSinks;
    Table<FilterConstructor> mFilters;
    Table<VideoEncoderConstructor> mVideoEncoders;
};
