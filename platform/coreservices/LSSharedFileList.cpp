/*
 * Chooses which login item list callers get and implements the one kept in memory.
 * LSSharedFileListCreate returns the installed list if there is one, else a new
 * LSAutostartFileList; sMutex guards that choice, while a memory list guards its items with its
 * own mutex.
 */
#include "platform/coreservices/LSSharedFileList.h"

#include "platform/coreservices/LSAutostartFileList.h"
#include "platform/coreservices/testing/LSSharedFileListTesting.h"

#include <mutex>

namespace {

std::mutex sMutex;
LSSharedFileListRef sInstalled;

} // namespace

void LSSharedFileListTestingInstall(LSSharedFileListRef list)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sInstalled = std::move(list);
}

// An installed list is shared by its callers, whereas the folder list is made anew for each call,
// outside the lock.
LSSharedFileListRef LSSharedFileListCreate(LSSharedFileListType)
{
    {
        std::lock_guard<std::mutex> lock(sMutex);
        if (sInstalled)
            return sInstalled;
    }
    return std::make_shared<LSAutostartFileList>(LSAutostartFileList::DefaultFolder());
}

std::string LSFileURLForPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::vector<LSSharedFileListItem> LSMemoryFileList::snapshot()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mItems;
}

bool LSMemoryFileList::remove(const LSSharedFileListItem& item)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Counted before the outcome is known, so failed attempts count too.
    ++mRemoveCalls;
    if (mFailRemovals)
        return false;
    for (auto it = mItems.begin(); it != mItems.end(); ++it) {
        // The storage number alone identifies an item; two items may share name and URL.
        if (it->storage == item.storage) {
            mItems.erase(it);
            return true;
        }
    }
    return false;
}

bool LSMemoryFileList::insertLast(const std::string& displayName, const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The number only goes up, so a removed item's storage is not given to a later one.
    mItems.push_back({displayName, LSFileURLForPath(path), std::to_string(mNextNumber++)});
    return true;
}

void LSMemoryFileList::add(const std::string& displayName, const std::string& path)
{
    // insertLast takes mMutex, which is not recursive, so it must not be held here.
    insertLast(displayName, path);
}
