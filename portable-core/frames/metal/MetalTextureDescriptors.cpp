/*
 * Builds the texture descriptors for a frame description: the pixel format gives the Metal format
 * of each plane, and the plane's allocated size, halved where subsampled, gives its dimensions.
 */
#include "portable-core/frames/metal/MetalTextureDescriptors.h"

#include "platform/metal/MTLTextureDescriptor.h"
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"

int32_t MakeMetalTextureDescriptors(const CAbstractFrameSpec& spec, TBarebonesLazyArray<MTLTextureDescriptorEncap>& out)
{
    const CImageTraits& traits = spec.GetTraits();
    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    const int count = GetMetalTextureFormatsForPixelFormat(traits.mFormat, formats, &layout, true, false);
    const int32_t pixelFormat = traits.mFormat.mPixelFormat;
    // Metal needs the PixelFormatView flag when a texture is later viewed in another pixel format.
    const NSUInteger usage =
        pixelFormat == k422UYVY || pixelFormat == k422YUYV
            ? MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView
            : MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    for (int plane = 0; plane < count; ++plane) {
        const int subsampling = GetMetalPlaneSubsampling(pixelFormat, plane);
        // Bit 0 halves the width and bit 1 the height: an allocation of 1921 by 1082 with both set
        // gives 961 by 541.
        const int32_t width = SubsampleMetalPlaneSize(traits.GetPlaneAllocWidth(plane), subsampling & 1);
        const int32_t height = SubsampleMetalPlaneSize(traits.GetPlaneAllocHeight(plane), (subsampling >> 1) & 1);
        // Negative sizes become 0, since a cast to the unsigned NSUInteger would make them huge.
        auto descriptor =
            std::make_shared<MTLTextureDescriptor>(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
                formats[plane], static_cast<NSUInteger>(width < 0 ? 0 : width),
                static_cast<NSUInteger>(height < 0 ? 0 : height), false));
        descriptor->usage = static_cast<MTLTextureUsage>(usage);
        const int32_t code = out.Append(MTLTextureDescriptorEncap(descriptor));
        // Descriptors appended for earlier planes stay in out.
        if (code != 0)
            return code;
    }
    return count;
}
