/*
 * Checks how a frame library opens a shared module, looks up functions and closes the module
 * again, for hard-linked, loaded and externally opened handles. Each test builds a library with a
 * capturing logger, then compares results, thrown codes and the exact log lines. Log lines pile up
 * in the shared capture, so a test has to consume them through ExpectOneLine before it checks the
 * next operation. The module path comes in as a build-time macro, and the module must export the
 * test function.
 */
#include "portable-core/frames/core/CAbstractFrameLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

constexpr const char* kTestModule = PONTARO_FRAME_LIBRARY_TEST_MODULE;
constexpr const char* kMissing = "/nonexistent/libpontaro-missing-frame-library.so";
constexpr const char* kFunction = "PontaroFrameLibraryTestFunction";
constexpr const char* kOpenOrigin =
    "CAbstractFrameLibrary::CAbstractFrameLibrary(const char *, bool, bool, const CRelayLoggerPtr &)";
constexpr const char* kFindOrigin =
    "virtual CAbstractFrameLibrary::GenericFunctionPtr CAbstractFrameLibrary::FindFunction(const char *, bool)";

using Lines = std::vector<CCapturingRelayLogger::Line>;

class CAbstractFrameLibraryTest : public testing::Test {
protected:
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    // Initialised from mCapture, so it has to stay declared after it; both refer to the same
    // logger object.
    CRelayLoggerPtr mLogger{mCapture.get()};

    // Requires exactly one captured line and then clears the capture, so successive calls each see
    // just the lines logged in between. If the count is wrong, the ASSERT leaves this helper early
    // and the lines stay captured, which can make later checks in the same test fail too.
    void ExpectOneLine(const char* origin, int level, const std::string& text)
    {
        const Lines lines = mCapture->GetLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].origin, origin);
        EXPECT_EQ(lines[0].level, level);
        EXPECT_EQ(lines[0].text, text);
        mCapture->Clear();
    }

    static std::string Printed(CAbstractFrameLibrary& library)
    {
        CLogText text;
        library.Print(text);
        return text.GetText();
    }
    // Formats with %p because the printed library text contains the object's address, which
    // differs from run to run.
    static std::string Address(const void* p)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%p", p);
        return buffer;
    }
    // The code an operation throws, or 0.
    template <class F>
    static uint32_t ThrownCode(F&& operation)
    {
        try {
            operation();
        } catch (int code) {
            // Failure codes are thrown as int and have the top bit set, so they are negative. The
            // cast lets tests compare against unsigned literals such as 0x80070002u. An exception
            // of another type is not caught here and fails the test.
            return static_cast<uint32_t>(code);
        }
        return 0;
    }
};

TEST_F(CAbstractFrameLibraryTest, HardLinkedLibraryLoadsNothingAndRefusesLookups)
{
    const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary(nullptr, false, false, mLogger));
    EXPECT_STREQ(library->GetName(), "<Hard-linked library>");
    EXPECT_EQ(library->GetHandle(), nullptr);
    EXPECT_FALSE(library->IsOwned());
    EXPECT_TRUE(mCapture->GetLines().empty());

    const std::string missing =
        "Cannot find function \"" + std::string(kFunction) +
        "\" in hard-linked library (hard-linked lookups not enabled for now!)";
    // The optional flag decides between returning null and throwing, but not the log level: with
    // no handle, both lookups log the same line at level 5.
    EXPECT_EQ(library->FindFunction(kFunction, true), nullptr);
    ExpectOneLine(kFindOrigin, 5, missing);
    EXPECT_EQ(ThrownCode([&] { library->FindFunction(kFunction, false); }), 0x8BF5000Bu);
    ExpectOneLine(kFindOrigin, 5, missing);
    EXPECT_EQ(Printed(*library), "[Library:" + Address(library.get()) + " Name:<Hard-linked library>]");
}

TEST_F(CAbstractFrameLibraryTest, LoadsALibraryAndFindsItsFunction)
{
    {
        // The inner scope ends the library's life, so the unload line can be checked after it. The
        // load line has to be consumed first, or that later check would see two lines.
        const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary(kTestModule, true, false, mLogger));
        ExpectOneLine(kOpenOrigin, 3, "Successfully dynamically-loaded library \"" + std::string(kTestModule) + "\".");
        ASSERT_NE(library->GetHandle(), nullptr);
        EXPECT_TRUE(library->IsOwned());

        const auto function = reinterpret_cast<int (*)()>(library->FindFunction(kFunction, false));
        ASSERT_NE(function, nullptr);
        // Calling the function proves that the lookup returned a usable address, not merely a
        // non-null one. A successful lookup logs nothing.
        EXPECT_EQ(function(), 74);
        EXPECT_TRUE(mCapture->GetLines().empty());

        // In a loaded module a missing optional function is a level 4 line and null, while a
        // missing required one is level 5 and a throw.
        EXPECT_EQ(library->FindFunction("NoSuchFunction", true), nullptr);
        ExpectOneLine(kFindOrigin, 4,
                      "Cannot find optional function \"NoSuchFunction\" in dynamically-loaded library \"" +
                          std::string(kTestModule) + "\", proceeding without it.");
        EXPECT_EQ(ThrownCode([&] { library->FindFunction("NoSuchFunction", false); }), 0x80070078u);
        ExpectOneLine(kFindOrigin, 5,
                      "Cannot find required function \"NoSuchFunction\" in dynamically-loaded library \"" +
                          std::string(kTestModule) + "\".");
    }
    ExpectOneLine("virtual CAbstractFrameLibrary::~CAbstractFrameLibrary()", 3,
                  "Dynamically-unloaded library \"" + std::string(kTestModule) + "\".");
}

TEST_F(CAbstractFrameLibraryTest, MissingOptionalLibraryLeavesALibraryWithoutHandle)
{
    const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary(kMissing, true, true, mLogger));
    ExpectOneLine(kOpenOrigin, 4, "Cannot dynamic-load library \"" + std::string(kMissing) + "\", proceeding without it.");
    EXPECT_EQ(library->GetHandle(), nullptr);
    // Owned is printed although the handle is null, so the flag records that the library was to be
    // loaded, not that a module is open.
    EXPECT_EQ(Printed(*library), "[Library:" + Address(library.get()) + "  Optional OwnedName:" + kMissing + "]");
    EXPECT_EQ(library->FindFunction(kFunction, true), nullptr);
    // The library being optional does not soften the lookup: without a handle it logs at level 5.
    // Using at(0) makes an absent line throw instead of reading past the end.
    EXPECT_EQ(mCapture->GetLines().at(0).level, 5);
}

TEST_F(CAbstractFrameLibraryTest, MissingRequiredLibraryThrowsAndKeepsNoLoggerReference)
{
    // When a constructor throws, the object's destructor does not run; just its finished members
    // are destroyed. An unchanged count shows that the logger reference taken during construction
    // was given back on that path.
    const int32_t references = mLogger->GetRefCount();
    EXPECT_EQ(ThrownCode([&] { CCountedPtr<CAbstractFrameLibrary>(new CAbstractFrameLibrary(kMissing, true, false, mLogger)); }),
              0x80070002u);
    ExpectOneLine(kOpenOrigin, 5, "Cannot dynamic-load required library \"" + std::string(kMissing) + "\".");
    EXPECT_EQ(mLogger->GetRefCount(), references);
}

TEST_F(CAbstractFrameLibraryTest, KeepsItsOwnCopyOfTheName)
{
    char path[512];
    std::snprintf(path, sizeof(path), "%s", kTestModule);
    const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary(path, true, false, mLogger));
    // Overwrites the caller's buffer while the library lives. Had the library kept the pointer,
    // GetName would now return a run of x characters.
    std::memset(path, 'x', std::strlen(path));
    EXPECT_STREQ(library->GetName(), kTestModule);
}

TEST_F(CAbstractFrameLibraryTest, AnExternalHandleIsClosedOnlyWhenOwned)
{
    // This dlopen reference belongs to the test until the owning library below takes it over, so
    // there is no dlclose here.
    void* handle = dlopen(kTestModule, RTLD_NOW);
    ASSERT_NE(handle, nullptr);
    {
        const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary(nullptr, handle, false, mLogger));
        EXPECT_STREQ(library->GetName(), "<Hard-linked externally-loaded library>");
        EXPECT_TRUE(library->IsOptional());
        // Despite the hard-linked wording in the default name, lookups work because a handle is
        // present.
        EXPECT_NE(library->FindFunction(kFunction, false), nullptr);
    }
    // Destroying a library that does not own its handle neither closes the module nor logs an
    // unload line.
    EXPECT_TRUE(mCapture->GetLines().empty());
    EXPECT_NE(dlsym(handle, kFunction), nullptr);  // still open
    {
        // This one takes over the reference we hold.
        const CCountedPtr<CAbstractFrameLibrary> owner(new CAbstractFrameLibrary("external", handle, true, mLogger));
        EXPECT_EQ(Printed(*owner), "[Library:" + Address(owner.get()) + "  Optional OwnedName:external]");
    }
    ExpectOneLine("virtual CAbstractFrameLibrary::~CAbstractFrameLibrary()", 3, "Dynamically-unloaded library \"external\".");
}

TEST_F(CAbstractFrameLibraryTest, BaseTypesAndVersion)
{
    const CCountedPtr<CAbstractFrameLibrary> library(new CAbstractFrameLibrary("base", false, false, mLogger));
    // The base class answers for the abstract type with the default subtype; the Any subtype is
    // refused even for that type.
    EXPECT_TRUE(library->SupportsFrameType(kFrameTypeAbstract, kFrameSubtypeDefault));
    EXPECT_FALSE(library->SupportsFrameType(kFrameTypeAbstract, kFrameSubtypeAny));
    EXPECT_FALSE(library->SupportsFrameType(kFrameTypeMemoryBuffer, kFrameSubtypeDefault));
    // Starting from non-zero values shows that a failing GetVersion still writes zero to all four
    // outputs.
    int16_t parts[4] = {1, 2, 3, 4};
    EXPECT_EQ(static_cast<uint32_t>(library->GetVersion(&parts[0], &parts[1], &parts[2], &parts[3])), 0x80004005u);
    for (int16_t part : parts)
        EXPECT_EQ(part, 0);
}

TEST(CAbstractSupportFactory, KeepsTheLoggerAndHasNoReferenceAdapter)
{
    const CRelayLoggerPtr logger(new CRelayLogger);
    {
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(logger));
        EXPECT_EQ(factory->GetLogger().get(), logger.get());
        // One reference is held by the local pointer and one by the factory. The count returning
        // to 1 after the scope shows that the factory releases its own.
        EXPECT_EQ(logger->GetRefCount(), 2);
        EXPECT_FALSE(factory->GetReferenceAdapterID());
    }
    EXPECT_EQ(logger->GetRefCount(), 1);
}

}  // namespace
