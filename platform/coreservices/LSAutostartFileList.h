#pragma once

#include "platform/coreservices/LSSharedFileList.h"

#include <string>

// Login items as desktop entries in an autostart folder: each "*.desktop"
// file whose type is Application, that is not hidden and has a program is
// an item, in file-name order. New items are "pontaro.desktop", or
// "pontaro-N.desktop" with the lowest free N.
class LSAutostartFileList : public LSSharedFileList {
public:
    explicit LSAutostartFileList(std::string folder) : mFolder(std::move(folder)) {}
    // "$XDG_CONFIG_HOME/autostart", "$HOME/.config/autostart" when
    // XDG_CONFIG_HOME is not an absolute path; empty without either.
    static std::string DefaultFolder();

    std::vector<LSSharedFileListItem> snapshot() override;
    bool remove(const LSSharedFileListItem& item) override;
    bool insertLast(const std::string& displayName, const std::string& path) override;

    const std::string& folder() const { return mFolder; }

private:
    const std::string mFolder;
};
