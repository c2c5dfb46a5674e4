/*
 * Opens a shared library on the first symbol lookup and finds functions in it by name. Symbol goes
 * through Open, whose once-flag makes one attempt for the life of the object, successful or not.
 * Failures are kept as text for Error and also printed.
 */
#include "platform/lazylibs/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>

bool LazyLibrary::Open()
{
    std::call_once(mOpened, [this] {
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call;
        // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded
        // afterwards.
        mHandle = dlopen(mFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr) {
            // dlerror clears its message when read, so it is called once and its result kept.
            const char* reason = dlerror();
            std::lock_guard<std::mutex> lock(mErrorLock);
            mError = mFileName + " could not be opened: " + (reason != nullptr ? reason : "unknown reason");
            // Where the loader's own message would appear.
            std::fprintf(stderr, "%s\n", mError.c_str());
        }
    });
    // Reading the handle without a lock is sound because call_once returns only after the one
    // attempt has finished, and nothing writes it later.
    return mHandle != nullptr;
}

void* LazyLibrary::Symbol(const char* name)
{
    if (!Open())
        return nullptr;
    void* address = dlsym(mHandle, name);
    if (address == nullptr) {
        // Lookups may fail on several threads at once; the last one to get here sets the text.
        std::lock_guard<std::mutex> lock(mErrorLock);
        mError = mFileName + " has no " + name;
        std::fprintf(stderr, "%s\n", mError.c_str());
    }
    return address;
}

std::string LazyLibrary::Error() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return mError;
}
