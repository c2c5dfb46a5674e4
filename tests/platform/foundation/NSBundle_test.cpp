#include "platform/foundation/NSBundle.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(NSBundleTest, MainBundleResourcesLieBesideTheExecutableUnlessTheEnvironmentSaysOtherwise)
{
    CTestSavedEnvironment saved({"PONTARO_MAIN_BUNDLE_RESOURCES"});
    unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->resourcePath(), bundle->bundlePath() + "/Resources");

    CTestTemporaryFolder folder("bundle");
    std::ofstream(folder.Path("default.metallib")) << "x";
    setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.GetPath().c_str(), 1);
    EXPECT_EQ(bundle->pathForResource("default", "metallib"), folder.Path("default.metallib"));
    EXPECT_EQ(bundle->pathForResource("default", "plist"), "");
    EXPECT_EQ(bundle->pathForResource("default.metallib", ""), folder.Path("default.metallib"));
}

TEST(NSBundleTest, BundleWithPathPrefersItsContentsResourcesFolder)
{
    CTestTemporaryFolder folder("bundle");
    EXPECT_EQ(NSBundle::bundleWithPath(folder.Path("missing")), nullptr);
    auto flat = NSBundle::bundleWithPath(folder.GetPath());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->resourcePath(), folder.GetPath());
    mkdir(folder.Path("Contents").c_str(), 0755);
    mkdir(folder.Path("Contents/Resources").c_str(), 0755);
    std::ofstream(folder.Path("Contents/Resources/a.json")) << "{}";
    auto nested = NSBundle::bundleWithPath(folder.GetPath());
    EXPECT_EQ(nested->pathForResource("a", "json"), folder.Path("Contents/Resources/a.json"));
    // A folder of that name is no resource, unless it is a bundle.
    EXPECT_EQ(nested->pathForResource("Contents", ""), "");
    mkdir(folder.Path("Contents/Resources/Inner.bundle").c_str(), 0755);
    std::ofstream(folder.Path("Contents/Resources/File.bundle")) << "x";
    EXPECT_EQ(nested->pathForResource("Inner", "bundle"), folder.Path("Contents/Resources/Inner.bundle"));
    EXPECT_EQ(nested->pathForResource("File", "bundle"), "");
}

} // namespace
