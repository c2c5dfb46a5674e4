#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/core/KTAVResult.h"

// Which smart folders name which others through "RECORDING" references, with
// the transitive closure of dependents built lazily on the first question
// after a change. No lock of its own: the smart-folder manager guards it.
class KTAVSmartFolderDependencyIndex {
public:
    // Records that referencing's query names referenced. A folder naming
    // itself is refused with ErrInvalidParameter; no other cycle check.
    KTAVResult AddReference(const std::string& referencing, const std::string& referenced);
    // Every folder that references folder directly or through others.
    // ErrInvalidState, out untouched, while the references hold a cycle.
    KTAVResult GetDependents(const std::string& folder, std::set<std::string>& out);
    // Recomputes the closure from the references; ErrInvalidState on a cycle.
    KTAVResult Rebuild();
    // Drops every reference folder makes; true when there was one.
    bool RemoveReferencesFrom(const std::string& folder);
    // Forgets the folders and what they reference; ErrInvalidOperation, with
    // nothing changed, while a folder outside the set depends on one inside.
    KTAVResult RemoveFolders(const std::set<std::string>& folders);
    KTAVResult RemoveFolder(const std::string& folder);

    bool IsClosureValid() const { return mClosureValid; }

private:
    void InvalidateClosure();

    // Key: a referenced folder; value: the folders whose queries name it.
    std::map<std::string, std::set<std::string>> mReferences;
    // Key: a folder; value: everything that depends on it.
    std::map<std::string, std::set<std::string>> mClosure;
    bool mClosureValid = true;
};
