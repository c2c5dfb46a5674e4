/*
 * Checks who owns what in the TAOEncap holder and in the lazy array that stores such holders, then
 * the code SafeNewLocal returns and the text two Metal printers log. The ownership tests keep a
 * reference of their own to the wrapped object and read its count after copies, assignments and
 * frees. An expected count is therefore that one reference plus the holders alive at that point.
 */
#include "portable-core/frames/metal/TAOEncap.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/corefoundation/CFNumber.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/metal/MetalArrayPrinting.h"
#include "portable-core/objects/SafeNew.h"

namespace {

std::shared_ptr<MTLTexture> MakeTexture()
{
    return MTLTexture::Make(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatR8Unorm, 4, 4, false));
}

TEST(TAOEncap, CoreFoundationReferencesAreRetainedOncePerHolder)
{
    const int32_t value = 7;
    // The create call leaves one reference with the test, which the CFRelease at the end gives
    // back.
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    {
        TAOEncap<CFNumberRef> first(number, 5);
        EXPECT_EQ(CFGetRetainCount(number), 2);
        TAOEncap<CFNumberRef> second(first);
        EXPECT_EQ(CFGetRetainCount(number), 3);
        EXPECT_EQ(second.GetTag(), 5u);
        // The same object again leaves the count alone and takes the tag.
        TAOEncap<CFNumberRef> retagged(number, 9);
        second = retagged;
        // Four is the test's own reference plus first, second and retagged; a retain without its
        // matching release on reassignment would show as five.
        EXPECT_EQ(CFGetRetainCount(number), 4);
        EXPECT_EQ(second.GetTag(), 9u);
        second = TAOEncap<CFNumberRef>();
        EXPECT_EQ(CFGetRetainCount(number), 3);
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(CFGetRetainCount(number), 1);
    CFRelease(number);
}

TEST(TAOEncap, ArraysGrowBy16ThenDoubleAndFreeOnlyWhatTheyOwn)
{
    const auto texture = MakeTexture();
    TBarebonesLazyArray<MTLTextureEncap> array;
    EXPECT_EQ(array.Append(MTLTextureEncap(texture)), 0);
    EXPECT_EQ(array.GetCapacity(), 16);
    for (int i = 1; i < 16; ++i)
        array.Append(MTLTextureEncap(texture));
    EXPECT_EQ(array.GetCapacity(), 16);
    array.Append(MTLTextureEncap(texture));
    EXPECT_EQ(array.GetCount(), 17);
    EXPECT_EQ(array.GetCapacity(), 32);
    // Seventeen elements and the local pointer: growing from 16 to 32 left no extra reference
    // behind.
    EXPECT_EQ(texture.use_count(), 18);
    array.Free();
    EXPECT_EQ(texture.use_count(), 1);
    // An array that owns no block has nothing to free.
    array.Free();
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(TAOEncap, CopyingThreeTexturesRetainsEachAndFitsTheCount)
{
    const std::shared_ptr<MTLTexture> textures[] = {MakeTexture(), MakeTexture(), MakeTexture()};
    TBarebonesLazyArray<MTLTextureEncap> source;
    for (const auto& texture : textures)
        source.Append(MTLTextureEncap(texture));
    TBarebonesLazyArray<MTLTextureEncap> copy;
    ASSERT_EQ(copy.Reallocate(source.GetItems(), source.GetCount(), source.GetCount()), 0);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetCapacity(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].get(), textures[i]);
        // One reference each in the local array, in source and in copy.
        EXPECT_EQ(textures[i].use_count(), 3);
    }
}

TEST(TAOEncap, AConstructorThrowingZeroGivesExceptionNotHandled)
{
    struct Thrower : CCountedObject {
        // Zero would read as success if it were passed on as the result, so SafeNewLocal has to
        // replace it with a failure code.
        Thrower() { throw 0; }
    };
    CCountedPtr<Thrower> thrower;
    EXPECT_EQ(SafeNewLocal(thrower), static_cast<int32_t>(0x8007023E));
    EXPECT_EQ(thrower, nullptr);
}

TEST(MetalArrayPrinting, NamesTheArrayAndItsAddress)
{
    TBarebonesLazyArray<MTLTextureEncap> array;
    CLogText text;
    PrintTextureArray(text, array);
    char expected[128];
    snprintf(expected, sizeof(expected), "TBarebonesLazyArray<MTLTextureEncap> @ %p", static_cast<void*>(&array));
    EXPECT_EQ(std::string(text.GetText()), expected);
    // The pointer is null here; what gets printed is the address of the pointer variable itself.
    CCoreVideoAdapterIDPtr adapter;
    CLogText adapterText;
    PrintCoreVideoAdapterIDPtr(adapterText, adapter);
    snprintf(expected, sizeof(expected), "CCoreVideoAdapterIDPtr @ %p", static_cast<void*>(&adapter));
    EXPECT_EQ(std::string(adapterText.GetText()), expected);
}

}  // namespace
