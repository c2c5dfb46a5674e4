/*
 * Keeps match flags in an ordered map under the folder name and the hash of the recording's file.
 * Keys are built before the mutex is taken, so hashing does not hold up other threads. The order
 * of the map lets RemoveFolder find a folder's entries without walking through the rest.
 */
#include "engine/recording/KTAVSmartFolderResultCache.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

void KTAVSmartFolderResultCache::Set(const std::string& folder,
                                     const KTAV_Recording::KTAVRecordingMetaData& metadata, bool match)
{
    Key key = MakeKey(folder, metadata);
    CNoxThreadMutexLocker locker(mMutex);
    mEntries[std::move(key)] = match;
}

KTAVResult KTAVSmartFolderResultCache::Get(const std::string& folder,
                                           const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                           bool& match) const
{
    const Key key = MakeKey(folder, metadata);
    CNoxThreadMutexLocker locker(mMutex);
    const auto found = mEntries.find(key);
    if (found == mEntries.end())
        return KTAVResult(KTAVResult::ErrNotFound);
    match = found->second;
    return KTAVResult(KTAVResult::Ok);
}

void KTAVSmartFolderResultCache::RemoveFolder(const std::string& folder)
{
    CNoxThreadMutexLocker locker(mMutex);
    // Keys are ordered by folder name first: the folder's entries are one run.
    auto first = mEntries.lower_bound(Key(folder, 0));
    // Zero is the lowest uint64_t, so the bound above lands on the folder's first entry whatever
    // its hash. A folder without entries gives an empty range, and erasing that does nothing.
    auto last = first;
    while (last != mEntries.end() && last->first.first == folder)
        ++last;
    mEntries.erase(first, last);
}

void KTAVSmartFolderResultCache::Clear()
{
    CNoxThreadMutexLocker locker(mMutex);
    mEntries.clear();
}

KTAVSmartFolderResultCache::Key KTAVSmartFolderResultCache::MakeKey(
    const std::string& folder, const KTAV_Recording::KTAVRecordingMetaData& metadata)
{
    // Only mFile enters the hash, so differences in other metadata do not make a new key.
    return Key(folder, KTAV_Recording::RecordingFileHash(metadata.mFile));
}
