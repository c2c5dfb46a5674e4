#include "MetalTestShaders.h"

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string Write(const CTestTemporaryFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Path(name);
    std::ofstream(path) << text;
    return path;
}

TEST(MTLLibraryTest, ManifestListsTheFunctionsThatAreRegistered)
{
    MetalTestShaders::Register();
    CTestTemporaryFolder folder("metallib");
    std::string error;
    auto library = MTLLibrary::LoadFile(
        Write(folder, "lib", "metallib-manifest 1\n# comment\n\n test_passVertex \ntest_unregistered\n"), &error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"test_passVertex", "test_unregistered"}));
    auto vertex = library->newFunctionWithName("test_passVertex");
    ASSERT_TRUE(vertex);
    EXPECT_EQ(vertex->functionType(), MTLFunctionType::Vertex);
    // Listed without code, and registered but not listed: both missing.
    EXPECT_FALSE(library->newFunctionWithName("test_unregistered"));
    EXPECT_FALSE(library->newFunctionWithName("test_solidFragment"));
}

TEST(MTLLibraryTest, MissingOrForeignFileIsNoLibrary)
{
    CTestTemporaryFolder folder("metallib");
    std::string error;
    EXPECT_FALSE(MTLLibrary::LoadFile(folder.Path("absent"), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(MTLLibrary::LoadFile(Write(folder, "foreign", "\x7F" "ELF binary\n"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(MTLRenderPipelineStateTest, NeedsAVertexAndAFragmentStageAndADrawableTarget)
{
    MTLDevice device("test", 1, false);
    auto library = MetalTestShaders::MakeLibrary();
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->newFunctionWithName(MetalTestShaders::kVertex);
    descriptor.fragmentFunction = library->newFunctionWithName(MetalTestShaders::kSolid);
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
    std::string error;
    EXPECT_TRUE(device.newRenderPipelineStateWithDescriptor(descriptor, &error));

    MTLRenderPipelineDescriptor swapped = descriptor;
    std::swap(swapped.vertexFunction, swapped.fragmentFunction);
    EXPECT_FALSE(device.newRenderPipelineStateWithDescriptor(swapped, &error));
    MTLRenderPipelineDescriptor packed = descriptor;
    packed.colorAttachments[0].pixelFormat = MTLPixelFormatGBGR422;
    EXPECT_FALSE(device.newRenderPipelineStateWithDescriptor(packed, &error));
    MTLRenderPipelineDescriptor multisampled = descriptor;
    multisampled.rasterSampleCount = 4;
    EXPECT_FALSE(device.newRenderPipelineStateWithDescriptor(multisampled, &error));
}

} // namespace
