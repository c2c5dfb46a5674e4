#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/corefoundation/CFBase.h"
#include "platform/corevideo/CVMetalTextureCache.h"

class MTLCommandBuffer;
class MTLDevice;
class MTLDrawable;
class MTLTexture;
struct MTLRenderPassDescriptor;
struct MTLTextureDescriptor;

// A retained reference to a Metal, CoreVideo or Core Foundation object with a
// 32-bit tag beside it. Core Foundation objects (plain pointers) are kept
// with CFRetain and CFRelease; the Metal objects of this platform are shared
// pointers, whose copies are the retains. A copy retains, destruction
// releases, assignment of the same object leaves the count alone and always
// copies the tag.
template <class Ref>
class TAOEncap {
public:
    TAOEncap() = default;
    // Takes a reference of its own; the caller keeps its own.
    explicit TAOEncap(const Ref& object, uint32_t tag = 0) : mObject(object), mTag(tag) { Retain(mObject); }
    TAOEncap(const TAOEncap& other) : mObject(other.mObject), mTag(other.mTag) { Retain(mObject); }
    TAOEncap(TAOEncap&& other) noexcept : mObject(std::exchange(other.mObject, Ref())), mTag(other.mTag) {}
    ~TAOEncap() { Release(mObject); }

    TAOEncap& operator=(const TAOEncap& other)
    {
        if (mObject != other.mObject) {
            Ref old = std::move(mObject);
            mObject = other.mObject;
            Retain(mObject);
            Release(old);
        }
        mTag = other.mTag;
        return *this;
    }
    TAOEncap& operator=(TAOEncap&& other) noexcept
    {
        if (this != &other) {
            Ref old = std::exchange(mObject, std::exchange(other.mObject, Ref()));
            Release(old);
            mTag = other.mTag;
        }
        return *this;
    }

    const Ref& get() const { return mObject; }
    uint32_t GetTag() const { return mTag; }
    explicit operator bool() const { return static_cast<bool>(mObject); }

private:
    static void Retain(const Ref& object)
    {
        if constexpr (std::is_pointer_v<Ref>) {
            if (object)
                CFRetain(object);
        }
    }
    static void Release(const Ref& object)
    {
        if constexpr (std::is_pointer_v<Ref>) {
            if (object)
                CFRelease(object);
        }
    }

    Ref mObject{};
    uint32_t mTag = 0;
};

using MTLTextureEncap = TAOEncap<std::shared_ptr<MTLTexture>>;
using MTLTextureDescriptorEncap = TAOEncap<std::shared_ptr<MTLTextureDescriptor>>;
using CVMetalTextureEncap = TAOEncap<CVMetalTextureRef>;
using MTLCommandBufferEncap = TAOEncap<std::shared_ptr<MTLCommandBuffer>>;
using MTLDrawableEncap = TAOEncap<std::shared_ptr<MTLDrawable>>;
using MTLRenderPassDescriptorEncap = TAOEncap<std::shared_ptr<MTLRenderPassDescriptor>>;
using MTLDeviceEncap = TAOEncap<std::shared_ptr<MTLDevice>>;
