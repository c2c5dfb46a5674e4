/*
 * Forwards calls to libcurl through a table of pointers that is looked up, and the library
 * initialised, on first use. EasyInit is the gate: it answers null if loading or setup failed,
 * while the other wrappers call through the table unchecked and so must come after a successful
 * EasyInit. The header's option and info templates get their pointers from Setopt and Getinfo. A
 * failed load is not retried.
 */
#include "platform/lazylibs/LazyCurl.h"

#include "platform/lazylibs/LazyLibrary.h"

namespace {

struct Functions {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    // Spelled out as variadic pointer types because the header's templates need to name them too.
    LazyCurl::SetoptFunction easySetopt = nullptr;
    LazyCurl::GetinfoFunction easyGetinfo = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

LazyLibrary& Library()
{
    static LazyLibrary library(PONTARO_LIBCURL_FILE);
    return library;
}

// All of them or none, and set up once before the first handle is made.
const Functions& Loaded()
{
    static const Functions functions = [] {
        LazyLibrary& library = Library();
        Functions all;
        const bool complete = library.Resolve(all.globalInit, "curl_global_init") &&
                              library.Resolve(all.easyInit, "curl_easy_init") &&
                              library.Resolve(all.easySetopt, "curl_easy_setopt") &&
                              library.Resolve(all.easyGetinfo, "curl_easy_getinfo") &&
                              library.Resolve(all.easyPerform, "curl_easy_perform") &&
                              library.Resolve(all.easyStrerror, "curl_easy_strerror") &&
                              library.Resolve(all.easyCleanup, "curl_easy_cleanup") &&
                              library.Resolve(all.slistAppend, "curl_slist_append") &&
                              library.Resolve(all.slistFreeAll, "curl_slist_free_all");
        // curl_global_init has to precede any other use of libcurl. Running it inside the static's
        // initialiser makes threads that start their first transfers together wait for one setup.
        // If it fails, the empty table keeps EasyInit from making handles.
        if (!complete || all.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return Functions{};
        return all;
    }();
    return functions;
}

} // namespace

namespace LazyCurl {

std::string Error()
{
    // This test triggers the load, so the reason read below is already set.
    if (Loaded().easyInit != nullptr)
        return std::string();
    const std::string error = Library().Error();
    // The library's own error is empty when it opened and had all the functions but
    // curl_global_init failed, so that case gets its own text.
    return error.empty() ? std::string(PONTARO_LIBCURL_FILE) + " could not be set up" : error;
}

CURL* EasyInit()
{
    return Loaded().easyInit != nullptr ? Loaded().easyInit() : nullptr;
}

CURLcode EasyPerform(CURL* curl)
{
    return Loaded().easyPerform(curl);
}

const char* EasyStrerror(CURLcode code)
{
    return Loaded().easyStrerror(code);
}

void EasyCleanup(CURL* curl)
{
    Loaded().easyCleanup(curl);
}

curl_slist* SlistAppend(curl_slist* list, const char* text)
{
    // There is no check here, so a header list may be built only after EasyInit has given a
    // handle. As in libcurl, a null list starts a new one.
    return Loaded().slistAppend(list, text);
}

void SlistFreeAll(curl_slist* list)
{
    Loaded().slistFreeAll(list);
}

SetoptFunction Setopt()
{
    // The result is called through "...", where no conversion to the option's type takes place: an
    // option that libcurl reads as long must be given a long, not an int.
    return Loaded().easySetopt;
}

GetinfoFunction Getinfo()
{
    return Loaded().easyGetinfo;
}

} // namespace LazyCurl
