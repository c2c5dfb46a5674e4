/*
 * Builds, edits, loads and saves an FCPXML tree held in memory by tinyxml2. CreateStructure or
 * FindNodes points mResources and mSpine into that tree, and the edits do nothing on a part whose
 * pointer is null. An asset's id ties it to its clip: AddAsset returns the id that the clip takes
 * as its ref, and RemoveAsset returns the id by which the clip is then found. WriteProjectFile
 * runs the whole path from an empty document to the saved file.
 */
#include "engine/recording/KTAVProjectFileFCPXML.h"

#include <tinyxml2.h>

#include <exception>

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

// Counts nodes of every kind, so text and comments count as well as elements.
int CountChildNodes(const XMLNode* node) {
    int count = 0;
    for (const XMLNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) ++count;
    return count;
}

// The first child element of parent whose attribute name has value.
XMLElement* FindChildWith(XMLElement* parent, const char* name, const std::string& value) {
    for (XMLElement* child = parent->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const char* attribute = child->Attribute(name);
        if (attribute != nullptr && value == attribute) return child;
    }
    return nullptr;
}

// Decides whether a main item gets a clip of its own in the spine or is connected to the first
// one.
bool IsPrimary(const KTAVProjectMediaItem& item) { return item.mContentType == 1 && item.mHasVideo; }

}  // namespace

// With entity processing on, a character such as & in a path is escaped on saving and decoded on
// loading, so paths compare as plain text.
KTAVProjectFileFCPXML::KTAVProjectFileFCPXML()
    : mDocument(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {}

// Defined here because the header only declares XMLDocument, and the unique_ptr needs the complete
// type to delete it.
KTAVProjectFileFCPXML::~KTAVProjectFileFCPXML() { mDocument->Clear(); }

void KTAVProjectFileFCPXML::Clear() {
    mDocument->Clear();
    // Clearing the document frees its elements, so both pointers would dangle if kept.
    mResources = nullptr;
    mSpine = nullptr;
}

bool KTAVProjectFileFCPXML::NoError() const { return !mDocument->Error(); }

bool KTAVProjectFileFCPXML::Save(const std::string& path) {
    try {
        mDocument->SaveFile(path.c_str(), false);
        // Success is read from the document's error state rather than from the return value of
        // SaveFile.
        return NoError();
    } catch (const std::exception&) {
        return false;
    }
}

bool KTAVProjectFileFCPXML::Load(const std::string& path) {
    try {
        Clear();
        mDocument->LoadFile(path.c_str());
        // Loading replaces the whole tree, so the pointers must be looked up again before any
        // edit.
        FindNodes();
        return NoError();
    } catch (const std::exception&) {
        return false;
    }
}

bool KTAVProjectFileFCPXML::AddFile(const KTAVProjectMediaItem& item) {
    // The asset comes first because the clip refers to it by the id made here.
    const std::string id = AddAsset(item);
    if (item.mIsMain) AddMainClip(id, item);
    else AddSubClip(id);
    return NoError();
}

bool KTAVProjectFileFCPXML::RemoveFile(const KTAVProjectMediaItem& item) {
    const std::string id = RemoveAsset(item);
    if (item.mIsMain) RemoveMainClip(id);
    else RemoveSubClip(id);
    return NoError();
}

// Appends to the document without emptying it, so call Clear first; FindNodes looks only at the
// first root element.
void KTAVProjectFileFCPXML::CreateStructure() {
    XMLElement* root = mDocument->NewElement("fcpxml");
    root->SetAttribute("version", "1.8");
    mDocument->InsertEndChild(root);
    mResources = mDocument->NewElement("resources");
    root->InsertEndChild(mResources);
    XMLElement* format = mDocument->NewElement("format");
    format->SetAttribute("id", "r1");
    // The format is the first child of the resources and has the id r1, so the first asset added
    // after it gets r2 (one child plus 1) and the next r3.
    mResources->InsertEndChild(format);
    XMLElement* library = mDocument->NewElement("library");
    root->InsertEndChild(library);
    XMLElement* event = mDocument->NewElement("event");
    library->InsertEndChild(event);
    XMLElement* project = mDocument->NewElement("project");
    event->InsertEndChild(project);
    XMLElement* sequence = mDocument->NewElement("sequence");
    sequence->SetAttribute("format", "r1");
    project->InsertEndChild(sequence);
    mSpine = mDocument->NewElement("spine");
    sequence->InsertEndChild(mSpine);
}

std::string KTAVProjectFileFCPXML::AddAsset(const KTAVProjectMediaItem& item) {
    if (mResources == nullptr) return std::string();
    std::string id = "r";
    id += std::to_string(CountChildNodes(mResources) + 1);
    XMLElement* asset = mDocument->NewElement("asset");
    asset->SetAttribute("id", id.c_str());
    asset->SetAttribute("src", item.mPath.c_str());
    asset->SetAttribute("hasVideo", item.mHasVideo ? "1" : "0");
    asset->SetAttribute("hasAudio", item.mHasAudio ? "1" : "0");
    asset->SetAttribute("audioChannels", item.mIsStereo ? "2" : "1");
    mResources->InsertEndChild(asset);
    return id;
}

std::string KTAVProjectFileFCPXML::RemoveAsset(const KTAVProjectMediaItem& item) {
    if (mResources == nullptr) return std::string();
    XMLElement* asset = FindChildWith(mResources, "src", item.mPath);
    if (asset == nullptr) return std::string();
    const char* id = asset->Attribute("id");
    // Copied before the delete, since the attribute's text belongs to the element and is freed
    // with it.
    const std::string answer = id != nullptr ? id : "";
    mResources->DeleteChild(asset);
    return answer;
}

void KTAVProjectFileFCPXML::AddConnectedClip(const std::string& id) {
    if (mSpine == nullptr) return;
    XMLElement* primary = mSpine->FirstChildElement();
    // Connected clips hang on the primary clip; without one there is no lane.
    if (primary == nullptr) return;
    XMLElement* clip = mDocument->NewElement("asset-clip");
    clip->SetAttribute("ref", id.c_str());
    // Negative lanes lie below the primary clip. On a primary clip without children the first
    // connected clip gets lane -1 and the next -2.
    std::string lane = "-";
    lane += std::to_string(CountChildNodes(primary) + 1);
    clip->SetAttribute("lane", lane.c_str());
    primary->InsertEndChild(clip);
}

void KTAVProjectFileFCPXML::AddMainClip(const std::string& id, const KTAVProjectMediaItem& item) {
    if (mSpine == nullptr) return;
    // A main item that has no video or is of another content type is connected like a sub clip.
    if (IsPrimary(item)) {
        XMLElement* clip = mDocument->NewElement("asset-clip");
        clip->SetAttribute("ref", id.c_str());
        mSpine->InsertEndChild(clip);
    } else {
        AddConnectedClip(id);
    }
}

void KTAVProjectFileFCPXML::AddSubClip(const std::string& id) { AddConnectedClip(id); }

void KTAVProjectFileFCPXML::RemoveMainClip(const std::string& id) {
    if (mSpine == nullptr) return;
    XMLElement* primary = mSpine->FirstChildElement();
    if (primary == nullptr) return;
    const char* ref = primary->Attribute("ref");
    if (ref != nullptr && id == ref) {
        // The connected clips are children of this element, so they are deleted along with it.
        mSpine->DeleteChild(primary);
        return;
    }
    // The id is not that of the first clip, so it is looked for among the clips connected to it.
    RemoveSubClip(id);
}

void KTAVProjectFileFCPXML::RemoveSubClip(const std::string& id) {
    if (mSpine == nullptr) return;
    XMLElement* primary = mSpine->FirstChildElement();
    if (primary == nullptr) return;
    if (XMLElement* clip = FindChildWith(primary, "ref", id)) primary->DeleteChild(clip);
}

bool KTAVProjectFileFCPXML::FindNodes() {
    mResources = nullptr;
    mSpine = nullptr;
    XMLElement* root = mDocument->FirstChildElement();
    if (root != nullptr) {
        mResources = root->FirstChildElement("resources");
        XMLElement* level = root->FirstChildElement("library");
        // Goes down one level per name, taking the first match each time. Once a level is missing
        // the rest stay null, so mSpine ends up null and clip edits do nothing.
        for (const char* name : {"event", "project", "sequence", "spine"})
            level = level != nullptr ? level->FirstChildElement(name) : nullptr;
        mSpine = level;
    }
    return NoError();
}

bool WriteProjectFile(const std::string& path, const std::vector<KTAVProjectMediaItem>& items) {
    try {
        KTAVProjectFileFCPXML project;
        project.Clear();
        project.CreateStructure();
        std::vector<KTAVProjectMediaItem> ordered = items;
        auto lead = ordered.end();
        for (auto it = ordered.begin(); it != ordered.end() && lead == ordered.end(); ++it)
            if (IsPrimary(*it)) lead = it;
        // Runs only when the first loop found nothing, as both loops stop once lead is set.
        for (auto it = ordered.begin(); it != ordered.end() && lead == ordered.end(); ++it)
            if (it->mIsMain) lead = it;
        if (lead != ordered.end()) {
            // Copied before the erase, which destroys the element and invalidates lead. With the
            // second of three items as lead, the order 1, 2, 3 becomes 2, 1, 3, so a primary clip
            // exists before others are connected to it.
            KTAVProjectMediaItem first = *lead;
            ordered.erase(lead);
            ordered.insert(ordered.begin(), first);
        }
        for (const KTAVProjectMediaItem& item : ordered) project.AddFile(item);
        return project.Save(path);
    } catch (const std::exception&) {
        return false;
    }
}
