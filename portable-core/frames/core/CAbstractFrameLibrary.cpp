/*
 * Opens or wraps one shared library and looks up functions in it through dlopen, dlsym and
 * dlclose. The constructors fix the handle and the ownership flag for the object's life;
 * FindFunction and the destructor act on them. A missing optional item is logged and answered with
 * null, while a missing required one is logged and then thrown as a result code. Backends override
 * the virtual methods to announce their own types and version.
 */
#include "portable-core/frames/core/CAbstractFrameLibrary.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include <dlfcn.h>

#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/AFResultNames297.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kOpenOrigin =
    "CAbstractFrameLibrary::CAbstractFrameLibrary(const char *, bool, bool, const CRelayLoggerPtr &)";
constexpr const char* kFindOrigin =
    "virtual CAbstractFrameLibrary::GenericFunctionPtr CAbstractFrameLibrary::FindFunction(const char *, bool)";
constexpr const char* kCloseOrigin = "virtual CAbstractFrameLibrary::~CAbstractFrameLibrary()";

constexpr int32_t kFileNotFound = static_cast<int32_t>(0x80070002);
constexpr int32_t kFunctionNotImplemented = static_cast<int32_t>(0x80070078);

} // namespace

CAbstractFrameLibrary::CAbstractFrameLibrary(const char* path, bool dynamicLoad, bool optional,
                                             const CRelayLoggerPtr& logger)
    : mName(path ? path : "<Hard-linked library>"), mLogger(logger), mOptional(optional), mOwned(dynamicLoad)
{
    // The handle stays null and mOwned is false here, so FindFunction takes its hard-linked path
    // and the destructor closes nothing.
    if (!dynamicLoad)
        return;
    // No path names no library: dlopen would answer the program itself.
    mHandle = path ? dlopen(path, RTLD_NOW) : nullptr;
    if (mHandle) {
        RelayLoggerPrintf(mLogger, kOpenOrigin, 3, "Successfully dynamically-loaded library \"%s\".", GetName());
    } else if (optional) {
        RelayLoggerPrintf(mLogger, kOpenOrigin, 4, "Cannot dynamic-load library \"%s\", proceeding without it.",
                          GetName());
    } else {
        // The line is logged before the throw because a constructor that throws never reaches its
        // destructor; with a null handle there is nothing to close either.
        RelayLoggerPrintf(mLogger, kOpenOrigin, 5, "Cannot dynamic-load required library \"%s\".", GetName());
        NoxThrowIfFailed(kFileNotFound);
    }
}

CAbstractFrameLibrary::CAbstractFrameLibrary(const char* name, void* handle, bool owned, const CRelayLoggerPtr& logger)
    : mHandle(handle),
      mName(name ? name : "<Hard-linked externally-loaded library>"),
      mLogger(logger),
      mOptional(true),
      mOwned(owned)
{
}

CAbstractFrameLibrary::~CAbstractFrameLibrary()
{
    // Both tests matter: an optional library that failed to open is owned but has no handle, and a
    // wrapped handle that is not owned must stay open for its holder. Pointers obtained from
    // FindFunction must not be called once dlclose has unloaded the code.
    if (mHandle && mOwned) {
        dlclose(mHandle);
        RelayLoggerPrintf(mLogger, kCloseOrigin, 3, "Dynamically-unloaded library \"%s\".", GetName());
    }
}

bool CAbstractFrameLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    // Both values must match exactly, so a backend has to override this to be chosen for any other
    // type.
    return type == kFrameTypeAbstract && subtype == kFrameSubtypeDefault;
}

CAbstractFrameLibrary::GenericFunctionPtr CAbstractFrameLibrary::FindFunction(const char* name, bool optional)
{
    if (mHandle) {
        // A null name skips dlsym and counts as a missing function; the log calls below print it
        // as an empty string, since %s must not receive null.
        if (void* symbol = name ? dlsym(mHandle, name) : nullptr)
            return reinterpret_cast<GenericFunctionPtr>(symbol);
        if (optional) {
            RelayLoggerPrintf(mLogger, kFindOrigin, 4,
                              "Cannot find optional function \"%s\" in dynamically-loaded library \"%s\", proceeding "
                              "without it.",
                              name ? name : "", GetName());
            return nullptr;
        }
        RelayLoggerPrintf(mLogger, kFindOrigin, 5,
                          "Cannot find required function \"%s\" in dynamically-loaded library \"%s\".",
                          name ? name : "", GetName());
        NoxThrowIfFailed(kFunctionNotImplemented);
        return nullptr;
    }
    // Any null handle leads here, including that of an optional library that failed to open. The
    // line is logged at level 5 even when the lookup is optional; only the throw depends on that
    // flag.
    RelayLoggerPrintf(mLogger, kFindOrigin, 5,
                      "Cannot find function \"%s\" in hard-linked library (hard-linked lookups not enabled for now!)",
                      name ? name : "");
    if (!optional)
        NoxThrowIfFailed(kAFResultHardLinkedLookup);
    return nullptr;
}

void CAbstractFrameLibrary::Print(CLogText& text)
{
    // The room asked for grows with the name, because a path can be longer than any fixed
    // allowance.
    text.AppendFormat(mName.GetLength() + 64, "[Library:%p %s%sName:%s]", static_cast<const void*>(this),
                      mOptional ? " Optional" : "", mOwned ? " Owned" : "", GetName());
}

AFResult CAbstractFrameLibrary::GetVersion(int16_t* major, int16_t* minor, int16_t* release, int16_t* build)
{
    // Callers may pass null for parts they don't need. The others are zeroed although the call
    // fails, so no caller reads an unset value.
    for (int16_t* part : {major, minor, release, build})
        if (part)
            *part = 0;
    return kNoxResultGenericFailure;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CAbstractFrameLibrary> sRegisteredDynCast;

}  // namespace
