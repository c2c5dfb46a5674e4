#pragma once

#include <mutex>
#include <string>

// A shared library opened the first time one of its functions is asked for,
// and kept open for the rest of the process. Safe from any thread.
class LazyLibrary {
public:
    explicit LazyLibrary(std::string fileName) : mFileName(std::move(fileName)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Whether the library could be opened (opening it on the first call).
    bool Open();
    // The address of a function or variable of the library, or null when
    // the library cannot be opened or does not have it (Error() says which,
    // and so does a line on standard error).
    void* Symbol(const char* name);
    // Sets a function pointer to the library's function of that name (null
    // when there is none); whether there is.
    template <typename Function>
    bool Resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }
    // What failed last, naming the library; empty while nothing has.
    std::string Error() const;

private:
    const std::string mFileName;
    std::once_flag mOpened;
    void* mHandle = nullptr;
    mutable std::mutex mErrorLock;
    std::string mError;
};
