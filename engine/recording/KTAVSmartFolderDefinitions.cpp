/*
 * Keeps query texts and compiled filters in two maps under the same folder names, with lookups
 * that copy out what they find.
 */
#include "engine/recording/KTAVSmartFolderDefinitions.h"

void KTAVSmartFolderDefinitions::SetQuery(const std::string& name, const std::string& query)
{
    // Dropping the old filter first matters: otherwise FindFilter would go on returning the one
    // compiled from the previous query.
    Remove(name);
    mQueries[name] = query;
}

void KTAVSmartFolderDefinitions::Remove(const std::string& name)
{
    mQueries.erase(name);
    mFilters.erase(name);
}

KTAVResult KTAVSmartFolderDefinitions::FindFilter(const std::string& name,
                                                  std::shared_ptr<KTAVSmartFolderFilterBase>& out) const
{
    const auto found = mFilters.find(name);
    if (found == mFilters.end())
        return KTAVResult(KTAVResult::ErrNotFound);
    out = found->second;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSmartFolderDefinitions::FindQuery(const std::string& name, std::string& out) const
{
    const auto found = mQueries.find(name);
    if (found == mQueries.end())
        return KTAVResult(KTAVResult::ErrNotFound);
    out = found->second;
    return KTAVResult(KTAVResult::Ok);
}

void KTAVSmartFolderDefinitions::StoreFilter(const std::string& name,
                                             const std::shared_ptr<KTAVSmartFolderFilterBase>& filter)
{
    // The name is not looked up among the queries, so a filter can be kept for a name without one.
    mFilters[name] = filter;
}
