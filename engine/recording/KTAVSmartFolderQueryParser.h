#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/KTAVResult.h"
#include "engine/recording/KTAVSmartFolderFilterBase.h"

class KTAVSmartFolderManager;

// Compiles a smart folder's query text into its filter tree. A query is
// "(" content ")", where content is either two expressions joined by a
// separator holding "AND" or "OR", or an atomic comparison
// field " " operator " " '"' value '"' with quotes in the value doubled.
// Nothing skips blanks. One parser lives for one compile.
class KTAVSmartFolderQueryParser {
public:
    // The folder's compiled filter, compiling its stored query when there is
    // none yet; a failed compile stores nothing. A "RECORDING" reference that
    // closes a cycle of folders fails with ErrInvalidState.
    static KTAVResult Compile(const std::string& folder, const std::weak_ptr<KTAVSmartFolderManager>& manager,
                              std::shared_ptr<KTAVSmartFolderFilterBase>& filter);
    static KTAVResult Compile(const std::string& folder, const std::weak_ptr<KTAVSmartFolderManager>& manager);

    // Doubles every double quote, in place; UnescapeQuotes undoes it.
    static void EscapeQuotes(std::string& text);
    static void UnescapeQuotes(std::string& text);

    // Expressions nested deeper than this fail with ErrInvalidParameter, so
    // that no query text can exhaust the stack.
    static constexpr int32_t kMaxNesting = 1000;

private:
    KTAVSmartFolderQueryParser(std::string query, std::weak_ptr<KTAVSmartFolderManager> manager, std::string folder);

    KTAVResult ParseExpression(std::shared_ptr<KTAVSmartFolderFilterBase>& out);
    KTAVResult ParseAtomicFilter(std::shared_ptr<KTAVSmartFolderFilterBase>& out);
    KTAVResult ParseCombination(int32_t& out);
    KTAVResult ReadUntil(char delimiter, std::string& out, const std::string& escape);
    KTAVResult GetCharAt(char& out) const;

    std::string mQuery;
    std::weak_ptr<KTAVSmartFolderManager> mManager;
    std::string mFolder;
    int32_t mPosition = 0;  // index of the last character consumed
    int32_t mNesting = 0;
};
