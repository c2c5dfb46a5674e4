#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/recording/KTAVProjectFileFCPXMLInterface.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The FCPXML document of a recording: one asset per file under "resources",
// the main recording as the primary clip of the "spine" and the other files
// as clips connected to it, each on its own lane.
class KTAVProjectFileFCPXML final : public KTAVProjectFileFCPXMLInterface {
public:
    KTAVProjectFileFCPXML();
    ~KTAVProjectFileFCPXML();
    KTAVProjectFileFCPXML(const KTAVProjectFileFCPXML&) = delete;
    KTAVProjectFileFCPXML& operator=(const KTAVProjectFileFCPXML&) = delete;

    bool Save(const std::string& path) override;
    bool Load(const std::string& path) override;
    bool AddFile(const KTAVProjectMediaItem& item) override;
    bool RemoveFile(const KTAVProjectMediaItem& item) override;
    void CreateStructure() override;
    std::string AddAsset(const KTAVProjectMediaItem& item) override;
    std::string RemoveAsset(const KTAVProjectMediaItem& item) override;
    void AddMainClip(const std::string& id, const KTAVProjectMediaItem& item) override;
    void RemoveMainClip(const std::string& id) override;
    void AddSubClip(const std::string& id) override;
    void RemoveSubClip(const std::string& id) override;
    bool FindNodes() override;

    // Empties the document and forgets its elements.
    void Clear();
    tinyxml2::XMLDocument& GetDocument() { return *mDocument; }

private:
    bool NoError() const;
    // A connected clip on the next lane of the spine's first clip; nothing
    // while the spine holds no clip.
    void AddConnectedClip(const std::string& id);

    std::unique_ptr<tinyxml2::XMLDocument> mDocument;
    tinyxml2::XMLElement* mResources = nullptr;  // inside mDocument
    tinyxml2::XMLElement* mSpine = nullptr;      // inside mDocument
};

// Writes the project file of a recording's files: the first game recording
// with video (else the first main item) leads, the others follow in their
// order. False when the document reports an error or anything threw.
bool WriteProjectFile(const std::string& path, const std::vector<KTAVProjectMediaItem>& items);
