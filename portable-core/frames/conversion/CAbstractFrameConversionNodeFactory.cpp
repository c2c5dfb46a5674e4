#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"

namespace {

// Zero before any static constructor runs. Atomic because backends loaded
// after start-up may register while searches read.
constinit std::atomic<const CAbstractFrameConversionNodeFactory*>
    gBuckets[CAbstractFrameConversionNodeFactory::kBucketCount] = {};

constexpr int32_t kSameTypeMarker = 11;
constexpr int32_t kSameFormatMarker = 20;

int BucketOf(uint32_t hash)
{
    return static_cast<int>(hash % CAbstractFrameConversionNodeFactory::kBucketCount);
}

} // namespace

CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory(
    const char* name, const CAbstractFrameConversionNodeFactoryKey* key, int32_t cost)
    : mKey(key), mName(name), mCost(cost),
      mBucket(BucketOf(HashKey(key->mSourceType, key->mDestType, key->mSourcePixelFormat, key->mDestPixelFormat)))
{
    std::atomic<const CAbstractFrameConversionNodeFactory*>& head = gBuckets[mBucket];
    const CAbstractFrameConversionNodeFactory* next = head.load(std::memory_order_acquire);
    do {
        mNext = next;
    } while (!head.compare_exchange_weak(next, this, std::memory_order_acq_rel, std::memory_order_acquire));
}

CAbstractFrameConversionNodeFactory::~CAbstractFrameConversionNodeFactory()
{
    gBuckets[mBucket].store(nullptr, std::memory_order_release);
}

int32_t CAbstractFrameConversionNodeFactory::GetCost(const CAbstractFrameConversion&,
                                                     const CAbstractFrameConverter*) const
{
    return mCost;
}

uint32_t CAbstractFrameConversionNodeFactory::HashKey(int32_t sourceType, int32_t destType, int32_t sourceFormat,
                                                      int32_t destFormat)
{
    const auto a = static_cast<uint32_t>(sourceType);
    const auto b = static_cast<uint32_t>(destType);
    const auto c = static_cast<uint32_t>(sourceFormat);
    const auto d = static_cast<uint32_t>(destFormat);
    uint32_t typePart = 0;
    if (sourceType >= 2 && destType >= 2 && sourceType != kSameTypeMarker && destType != kSameTypeMarker)
        typePart = (a << 15) ^ (b << 11);
    uint32_t formatPart = 0;
    if (sourceFormat != 0 && destFormat != 0 && sourceFormat != kSameFormatMarker && destFormat != kSameFormatMarker)
        formatPart = (c << 6) ^ (d * 2);
    return (typePart ^ formatPart) | 1;
}

bool CAbstractFrameConversionNodeFactory::Matches(const CAbstractFrameConversionNodeFactoryKey& key,
                                                  const CAbstractFrameConversion& conversion)
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    if ((key.mDestOperations & static_cast<uint32_t>(conversion.GetDest().mOperation)) == 0 ||
        (key.mAliasModes & static_cast<uint32_t>(conversion.GetSource().mAliasMode)) == 0)
        return false;

    if (key.mSourceType == kSameTypeMarker && key.mDestType == kSameTypeMarker) {
        if (source.GetType() != dest.GetType())
            return false;
    } else {
        if (key.mSourceType >= 2 && (key.mSourceType != source.GetType() ||
                                     (key.mSourceSubtype != 0 && key.mSourceSubtype != source.GetSubtype())))
            return false;
        if (key.mDestType >= 2 &&
            (key.mDestType != dest.GetType() || (key.mDestSubtype != 0 && key.mDestSubtype != dest.GetSubtype())))
            return false;
    }

    const CImageFormat& sourceFormat = source.GetTraits().mFormat;
    const CImageFormat& destFormat = dest.GetTraits().mFormat;
    if (key.mSourcePixelFormat == kSameFormatMarker && key.mDestPixelFormat == kSameFormatMarker) {
        if (sourceFormat.mPixelFormat != destFormat.mPixelFormat ||
            sourceFormat.mComponentOrder != destFormat.mComponentOrder)
            return false;
    } else {
        if (key.mSourcePixelFormat != 0 && key.mSourcePixelFormat != sourceFormat.mPixelFormat)
            return false;
        if (key.mDestPixelFormat != 0 && key.mDestPixelFormat != destFormat.mPixelFormat)
            return false;
    }

    if (key.mSourceMapModeBits != 0 && (key.mSourceMapModeBits & ~source.GetModeWord() & 0xF) != 0)
        return false;
    if (key.mDestMapModeBits != 0 && (key.mDestMapModeBits & ~dest.GetModeWord() & 0xF) != 0)
        return false;
    return CImageConversionOptions::IsScalingSupportedBy(conversion.mOptions, key.mScalingMask, nullptr);
}

const CAbstractFrameConversionNodeFactory* CAbstractFrameConversionNodeFactory::FindSingleStep(
    const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter, int32_t* cost)
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    const auto s = static_cast<uint32_t>(source.GetType());
    const auto d = static_cast<uint32_t>(dest.GetType());
    const auto f = static_cast<uint32_t>(source.GetTraits().mFormat.mPixelFormat);
    const auto g = static_cast<uint32_t>(dest.GetTraits().mFormat.mPixelFormat);
    const uint32_t probes[4] = {((s << 15) ^ (d << 11) ^ (f << 6) ^ (g * 2)) | 1, ((s << 15) ^ (d << 11)) + 1,
                                ((f << 6) ^ (g * 2)) | 1, 1};

    const CAbstractFrameConversionNodeFactory* best = nullptr;
    int32_t bestCost = 0x7FFFFFFF;
    for (uint32_t probe : probes) {
        for (const CAbstractFrameConversionNodeFactory* factory =
                 gBuckets[BucketOf(probe)].load(std::memory_order_acquire);
             factory; factory = factory->mNext) {
            if (!Matches(*factory->mKey, conversion))
                continue;
            const int32_t factoryCost = factory->GetCost(conversion, converter);
            if (factoryCost > 0 && factoryCost < bestCost) {
                best = factory;
                bestCost = factoryCost;
            }
        }
    }
    if (best && cost)
        *cost = bestCost;
    return best;
}

const CAbstractFrameConversionNodeFactory* CAbstractFrameConversionNodeFactory::GetBucketHead(int index)
{
    if (index < 0 || index >= kBucketCount)
        return nullptr;
    return gBuckets[index].load(std::memory_order_acquire);
}
