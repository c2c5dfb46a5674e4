/*
 * Tracks which smart folders refer to which, and answers who depends on a folder directly or
 * through others. Direct references are the lasting data; the transitive closure is derived from
 * them on demand by GetDependents and discarded when references change. Removal consults that
 * closure first.
 */
#include "engine/recording/KTAVSmartFolderDependencyIndex.h"

#include <vector>

#include "portable-core/base/KTAVAssertionFailed.h"

KTAVResult KTAVSmartFolderDependencyIndex::AddReference(const std::string& referencing,
                                                        const std::string& referenced)
{
    if (referencing == referenced)
        return KTAVResult(KTAVResult::ErrInvalidParameter);
    // Entries run from the referenced folder to those that refer to it, the direction in which
    // dependents are looked up.
    const bool inserted = mReferences[referenced].insert(referencing).second;
    // A reference already present keeps the closure as it is.
    if (inserted)
        InvalidateClosure();
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderDependencyIndex::GetDependents(const std::string& folder, std::set<std::string>& out)
{
    if (!mClosureValid) {
        const KTAVResult result = Rebuild();
        if (!result.Succeeded())
            return result;
        mClosureValid = true;
    }
    const auto found = mClosure.find(folder);
    out = found == mClosure.end() ? std::set<std::string>() : found->second;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderDependencyIndex::Rebuild()
{
    if (mClosureValid)
        KTAVAssertionFailed();
    mClosure = mReferences;
    for (auto& [key, dependents] : mClosure) {
        // Each round adds the dependents of the dependents. With A used by B, B by C and C by D,
        // the set for A grows from {B} to {B, C} to {B, C, D}, and a further round changes
        // nothing.
        for (;;) {
            // Iterating over a copy keeps names added in this round out of the loop until the next
            // one.
            const std::set<std::string> snapshot = dependents;
            for (const std::string& name : snapshot) {
                const auto further = mClosure.find(name);
                if (further != mClosure.end())
                    dependents.insert(further->second.begin(), further->second.end());
            }
            if (dependents.count(key) != 0) {
                // A cycle: the closure stays invalid and is tried again next time.
                mClosure.clear();
                return KTAVResult(KTAVResult::ErrInvalidState);
            }
            // The set only grows, so an equal size means equal content.
            if (dependents.size() == snapshot.size())
                break;
        }
    }
    return KTAVResult(KTAVResult::Ok);
}

bool KTAVSmartFolderDependencyIndex::RemoveReferencesFrom(const std::string& folder)
{
    bool removed = false;
    // Erasing map entries inside the range loop would invalidate its iterator, so emptied names
    // are collected first.
    std::vector<std::string> emptied;
    for (auto& [referenced, referencing] : mReferences) {
        if (referencing.erase(folder) != 0)
            removed = true;
        if (referencing.empty())
            emptied.push_back(referenced);
    }
    for (const std::string& name : emptied)
        mReferences.erase(name);
    if (removed)
        InvalidateClosure();
    return removed;
}

KTAVResult KTAVSmartFolderDependencyIndex::RemoveFolders(const std::set<std::string>& folders)
{
    // All folders are checked before anything is erased, so a refusal leaves the references as
    // they were. If B refers to A, removing {A} is refused while {A, B} passes.
    for (const std::string& folder : folders) {
        std::set<std::string> dependents;
        if (!GetDependents(folder, dependents).Succeeded())
            KTAVAssertionFailed();
        for (const std::string& dependent : dependents) {
            if (folders.count(dependent) == 0)
                return KTAVResult(KTAVResult::ErrInvalidOperation);
        }
    }
    for (const std::string& folder : folders)
        mReferences.erase(folder);
    for (const std::string& folder : folders)
        RemoveReferencesFrom(folder);
    // Needed even after the calls above: for {A, B} the first loop already erased A's entry, so
    // RemoveReferencesFrom may find nothing and leave the closure standing.
    InvalidateClosure();
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderDependencyIndex::RemoveFolder(const std::string& folder)
{
    return RemoveFolders({folder});
}

void KTAVSmartFolderDependencyIndex::InvalidateClosure()
{
    mClosureValid = false;
    mClosure.clear();
}
