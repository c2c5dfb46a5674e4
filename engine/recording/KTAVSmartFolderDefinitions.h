#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/KTAVSmartFolderFilterBase.h"

// The smart folders the user defined: per folder name the query text and,
// once compiled, its filter. After SetQuery a name never has a stale filter.
// No lock of its own: the recording library serialises its use.
class KTAVSmartFolderDefinitions {
public:
    // Replaces the name's query and drops its compiled filter.
    void SetQuery(const std::string& name, const std::string& query);
    // Nothing happens for a name neither map holds.
    void Remove(const std::string& name);
    // Ok with out sharing the filter, or ErrNotFound with out unchanged.
    KTAVResult FindFilter(const std::string& name, std::shared_ptr<KTAVSmartFolderFilterBase>& out) const;
    // Ok with a copy of the query, or ErrNotFound with out unchanged.
    KTAVResult FindQuery(const std::string& name, std::string& out) const;
    // Keeps a compiled filter, replacing the name's earlier one; the queries
    // are not touched.
    void StoreFilter(const std::string& name, const std::shared_ptr<KTAVSmartFolderFilterBase>& filter);

private:
    std::map<std::string, std::string> mQueries;
    std::map<std::string, std::shared_ptr<KTAVSmartFolderFilterBase>> mFilters;
};
