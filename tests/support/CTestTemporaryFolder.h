#pragma once

#include <string>

// A fresh folder under /tmp for one test, removed with all its contents when
// the object goes. Throws std::system_error when no folder can be made.
class CTestTemporaryFolder {
public:
    // The folder is named "<prefix>-" and six random characters.
    explicit CTestTemporaryFolder(const std::string& prefix);
    ~CTestTemporaryFolder();
    CTestTemporaryFolder(const CTestTemporaryFolder&) = delete;
    CTestTemporaryFolder& operator=(const CTestTemporaryFolder&) = delete;

    const std::string& GetPath() const { return mPath; }
    // A path inside the folder.
    std::string Path(const std::string& relative) const { return mPath + "/" + relative; }

private:
    std::string mPath;
};
