#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeArgs.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactoryKey.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/SafeNew.h"

class CAbstractFrameConversion;
class CAbstractFrameConversionNode;
class CAbstractFrameConverter;

// A static object that makes conversion nodes of one kind. Every factory
// registers itself, from its constructor, at the head of its key's bucket in
// the process-wide registry, where the search looks for the cheapest single
// step. Factories live for the whole process.
class CAbstractFrameConversionNodeFactory {
public:
    static constexpr int kBucketCount = 7919;

    // key must outlive the factory.
    CAbstractFrameConversionNodeFactory(const char* name, const CAbstractFrameConversionNodeFactoryKey* key,
                                        int32_t cost);
    // Empties the factory's bucket: registration ends with the process.
    virtual ~CAbstractFrameConversionNodeFactory();
    CAbstractFrameConversionNodeFactory(const CAbstractFrameConversionNodeFactory&) = delete;
    CAbstractFrameConversionNodeFactory& operator=(const CAbstractFrameConversionNodeFactory&) = delete;

    // The registered cost; subclasses answer -1 for what they cannot serve.
    // 0 or less means "cannot".
    virtual int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const;
    virtual CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const = 0;

    // Whether the key admits the conversion (operation, aliasing mode, types,
    // formats, map modes and scaling).
    static bool Matches(const CAbstractFrameConversionNodeFactoryKey& key, const CAbstractFrameConversion& conversion);
    // The bucket number (before the modulo) of a key's or a conversion's
    // types and formats.
    static uint32_t HashKey(int32_t sourceType, int32_t destType, int32_t sourceFormat, int32_t destFormat);
    // The cheapest factory of the four probed buckets whose key matches and
    // whose cost is positive; ties go to the one met first. cost (when given)
    // receives its cost.
    static const CAbstractFrameConversionNodeFactory* FindSingleStep(const CAbstractFrameConversion& conversion,
                                                                     const CAbstractFrameConverter* converter,
                                                                     int32_t* cost);

    const char* GetName() const { return mName; }
    const CAbstractFrameConversionNodeFactoryKey& GetKey() const { return *mKey; }
    int32_t GetRegisteredCost() const { return mCost; }
    const CAbstractFrameConversionNodeFactory* GetNext() const { return mNext; }

    // The newest factory of a bucket (index below kBucketCount), or null.
    static const CAbstractFrameConversionNodeFactory* GetBucketHead(int index);

protected:
    // A new node of the given kind made by this factory; null when it cannot be made.
    template <typename Node>
    CCountedPtr<CAbstractFrameConversionNode> MakeNodeOf(const CAbstractFrameConversionNodeArgs& args) const
    {
        CCountedPtr<Node> node;
        const CAbstractFrameConversionNodeFactory* factory = this;
        if (SafeNewLocal(node, args, factory) != 0)
            return nullptr;
        return node;
    }

private:
    const CAbstractFrameConversionNodeFactoryKey* mKey;
    const char* mName;
    const CAbstractFrameConversionNodeFactory* mNext = nullptr;
    int32_t mCost;
    int mBucket;
};
