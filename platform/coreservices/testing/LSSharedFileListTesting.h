#pragma once

// Test controls of the login items: a list kept in memory, installed in
// place of the autostart folder (null: the folder again).

#include "platform/coreservices/LSSharedFileList.h"

#include <mutex>

class LSMemoryFileList : public LSSharedFileList {
public:
    std::vector<LSSharedFileListItem> snapshot() override;
    bool remove(const LSSharedFileListItem& item) override;
    bool insertLast(const std::string& displayName, const std::string& path) override;
    // An item of another program, or one of ours made earlier.
    void add(const std::string& displayName, const std::string& path);

    // Every removal fails while set.
    bool mFailRemovals = false;
    int mRemoveCalls = 0;

private:
    std::mutex mMutex;
    std::vector<LSSharedFileListItem> mItems;
    int mNextNumber = 0;
};

void LSSharedFileListTestingInstall(LSSharedFileListRef list);
