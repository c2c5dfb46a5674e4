#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "portable-core/JSON/CQJSON.h"

// A map from member name to value node (one reference held on each), plus
// the key-order list the writer uses.
class CQJSONObject : public CQJSON {
public:
    CQJSONObject();
    ~CQJSONObject() override;
    bool IsValid() const override { return true; }
    bool IsObject() const override { return true; }
    CQJSON* GetMember(const std::string& name) const override;
    bool HasMember(const std::string& name) const override;
    // Sorted ascending by byte comparison.
    std::vector<std::string> GetMemberNames() const override;
    void SetMember(const std::string& name, CQJSON* node, bool adopt) override;
    int GetCount() const override;
    void RemoveMember(const std::string& name) override;
    bool Equals(const CQJSON* other) const override;
    void ReservedHook() override {}
    void SetKeyOrder(const std::vector<std::string>& names) override;
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

    // Borrowed member pointer (no new reference), or null when absent.
    const CQJSON* PeekMember(const std::string& name) const;
    // The members the writer writes (undefined values left out), in its
    // order, as borrowed pointers.
    std::vector<std::pair<const std::string*, const CQJSON*>> GetMembersInWritingOrder() const;

private:
    std::unordered_map<std::string, CQJSON*> mMembers;
    std::vector<std::string> mKeyOrder;
};
