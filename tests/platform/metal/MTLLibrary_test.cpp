/*
 * Checks how a manifest file becomes a library, how a library hands out functions, and which
 * functions and targets a pipeline accepts. A name has to pass two gates: the manifest must list
 * it, exactly or by a prefix, and the shader function registry must hold code for it. The registry
 * also decides the function's type, which pipeline creation then checks against the stage it is
 * used for. Manifests are written to temporary folders, so the tests go through the real file
 * loading.
 */
#include "MetalTestShaders.h"

#include "platform/foundation/NSBundle.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The stream is a temporary, flushed and closed at the end of its statement, so the file is
// complete before the path reaches a reader. An existing file of that name is replaced.
std::string Write(const CTestTemporaryFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Path(name);
    std::ofstream(path) << text;
    return path;
}

TEST(MTLLibraryTest, ManifestListsTheFunctionsThatAreRegistered)
{
    // Puts code behind the test names; without it test_passVertex would be listed but could not be
    // made into a function.
    MetalTestShaders::Register();
    CTestTemporaryFolder folder("metallib");
    std::string error;
    // After the header line, the comment and the blank line are skipped and the spaces around
    // test_passVertex are trimmed, which leaves two names in file order.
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
    // Emptied so that the next check sees the second failure's message and not the first one's.
    error.clear();
    // The literal is split because a hex escape takes in as many hex digits as follow: joined, it
    // would start with \x7FE.
    EXPECT_FALSE(MTLLibrary::LoadFile(Write(folder, "foreign", "\x7F" "ELF binary\n"), &error));
    EXPECT_FALSE(error.empty());
}

// Neither waited on nor read without bound; the error names the file and why.
TEST(MTLLibraryTest, AFileThatIsNotARegularFileOfASensibleSizeIsNoLibrary)
{
    CTestTemporaryFolder folder("metallib");
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(file.name);
        // Creates the unreadable thing at path; file.why is the reason the loader must then report
        // for it.
        file.make(path);
        std::string error;
        EXPECT_FALSE(MTLLibrary::LoadFile(path, &error)) << file.name;
        // Compares the whole message, so the fixed wording, the path and the reason must all stay
        // as they are.
        EXPECT_EQ(error, "cannot open the library file " + path + ": " + file.why);
    }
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
    // The unchanged descriptor has to work first. Each refusal below starts from a copy of it with
    // one thing altered, and so can be put down to that change.
    EXPECT_TRUE(device.newRenderPipelineStateWithDescriptor(descriptor, &error));

    MTLRenderPipelineDescriptor swapped = descriptor;
    // Both stages are still set after the swap, but each holds a function of the other's type, so
    // a check for null alone would let this through.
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

namespace {

// These three bodies give the registry something of each type to hold; no draw or dispatch in this
// test runs them.
void NoVertex(const MTLVertexStageIn&, MTLVertexStageOut&) {}
void NoFragment(const MTLFragmentStageIn&, float color[4])
{
    color[0] = 0;
}
void NoKernel(const MTLKernelStageIn&) {}

TEST(MTLLibraryTest, PrefixesAdmitFamiliesAndAnExactNameCanBeLeftOut)
{
    // The registry is shared, and nothing here takes these entries out again, so the names must
    // not collide with those other tests look up.
    auto& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterFragment("test_family_*", NoFragment);
    registry.RegisterKernel("test_kernels_*", NoKernel);
    // Also matched by test_kernels_*, with a different type, so the type of the function found
    // shows which registration was used.
    registry.RegisterVertex("test_kernels_special", NoVertex);
    CTestTemporaryFolder folder("metallib");
    std::string error;
    // A trailing * lists a whole family by prefix, and a leading ! takes one exact name out of it
    // again.
    auto library = MTLLibrary::LoadFile(
        Write(folder, "lib", "metallib-manifest 1\ntest_family_*\ntest_kernels_*\n!test_family_gone\n"), &error);
    ASSERT_TRUE(library) << error;
    auto fragment = library->newFunctionWithName("test_family_A_1");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->functionType(), MTLFunctionType::Fragment);
    // The function carries the name that was asked for, not the pattern that matched it.
    EXPECT_EQ(fragment->name(), "test_family_A_1");
    // The registered prefix covers this name too, so it is the ! line that hides it.
    EXPECT_FALSE(library->newFunctionWithName("test_family_gone"));
    // One letter short of "test_family_", so the prefix does not match.
    EXPECT_FALSE(library->newFunctionWithName("test_famil"));
    auto kernel = library->newFunctionWithName("test_kernels_x");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->functionType(), MTLFunctionType::Kernel);
    EXPECT_NE(kernel->GetKernelBody(), nullptr);
    // An exact registration wins over the prefix.
    EXPECT_EQ(library->newFunctionWithName("test_kernels_special")->functionType(), MTLFunctionType::Vertex);

    // Compute pipelines need a kernel; render pipelines refuse 4:2:2 targets.
    MTLDevice device("test", 1, false);
    std::shared_ptr<NSError> nsError;
    EXPECT_TRUE(device.newComputePipelineStateWithFunction(kernel, &nsError));
    // Success leaves the error null, so the one found after the next call must come from that
    // call.
    EXPECT_FALSE(nsError);
    EXPECT_FALSE(device.newComputePipelineStateWithFunction(fragment, &nsError));
    ASSERT_TRUE(nsError);
    EXPECT_EQ(nsError->code(), kMTLLibraryErrorCompileFailure);
    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->newFunctionWithName("test_kernels_special");
    descriptor.fragmentFunction = fragment;
    for (const MTLPixelFormat format : {MTLPixelFormatGBGR422, MTLPixelFormatBGRG422})
    {
        descriptor.colorAttachments[0].pixelFormat = format;
        EXPECT_FALSE(device.newRenderPipelineStateWithDescriptor(descriptor, &error)) << format;
    }
    // With the same two functions a two-channel 16-bit target is accepted, so the refusals in the
    // loop were due to the format.
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatRG16Unorm;
    EXPECT_TRUE(device.newRenderPipelineStateWithDescriptor(descriptor, &error));
}

TEST(MTLLibraryTest, TheDefaultLibraryOfABundleOrAnError)
{
    CTestTemporaryFolder folder("bundle");
    MTLDevice device("test", 1, false);
    std::shared_ptr<NSError> error;
    // The folder is still empty, so the lookup has nothing to find and must fill in the error.
    EXPECT_FALSE(device.newDefaultLibraryWithBundle(NSBundle::bundleWithPath(folder.GetPath()), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kMTLLibraryErrorFileNotFound);
    EXPECT_EQ(error->localizedDescription(), "The default library was not found.");
    // The library is found under this name directly in the bundle's folder.
    Write(folder, "default.metallib", "metallib-manifest 1\ntest_passVertex\n");
    // Drops the earlier failure; otherwise the check for no error below would see the old object.
    error.reset();
    auto library = device.newDefaultLibraryWithBundle(NSBundle::bundleWithPath(folder.GetPath()), &error);
    ASSERT_TRUE(library);
    EXPECT_FALSE(error);
    // The names come from the manifest and need no registered code, so this test registers
    // nothing.
    EXPECT_EQ(library->functionNames(), std::vector<std::string>{"test_passVertex"});
}

}  // namespace
