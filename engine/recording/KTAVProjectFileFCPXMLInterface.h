#pragma once

#include <string>

#include "engine/containers/KTAVProjectMediaItem.h"

// A project file that a video editor opens: the main recording on the
// timeline with its clips connected to it.
class KTAVProjectFileFCPXMLInterface {
public:
    virtual bool Save(const std::string& path) = 0;
    virtual bool Load(const std::string& path) = 0;
    virtual bool AddFile(const KTAVProjectMediaItem& item) = 0;
    virtual bool RemoveFile(const KTAVProjectMediaItem& item) = 0;
    virtual void CreateStructure() = 0;
    virtual std::string AddAsset(const KTAVProjectMediaItem& item) = 0;
    virtual std::string RemoveAsset(const KTAVProjectMediaItem& item) = 0;
    virtual void AddMainClip(const std::string& id, const KTAVProjectMediaItem& item) = 0;
    virtual void RemoveMainClip(const std::string& id) = 0;
    virtual void AddSubClip(const std::string& id) = 0;
    virtual void RemoveSubClip(const std::string& id) = 0;
    virtual bool FindNodes() = 0;

protected:
    // Not deleted through the interface.
    ~KTAVProjectFileFCPXMLInterface() = default;
};
