#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "portable-core/JSON/CQJSON.h"
#include "portable-core/JSON/CQJSONNodeAllocator.h"

// A map from member name to value node (one reference held on each), plus
// the key-order list the writer uses. The members are kept in ascending byte
// order of their names (as strcmp orders them), the writer's order when no
// key order is set, so writing needs no sorting.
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

    // Stores node under name, taking the caller's reference (SetMember with
    // adopt), with the name moved in: the reader's way in.
    void AdoptMember(std::string&& name, CQJSON* node);

    using MemberMap = std::map<std::string, CQJSON*, std::less<std::string>,
                               CQJSONNodeAllocator<std::pair<const std::string, CQJSON*>>>;
    // The members in ascending byte order of their names; the writing order
    // when HasKeyOrder is false.
    const MemberMap& GetMembers() const { return mMembers; }
    bool HasKeyOrder() const { return !mKeyOrder.empty(); }
    const std::vector<std::string>& GetKeyOrder() const { return mKeyOrder; }

private:
    MemberMap mMembers;
    std::vector<std::string> mKeyOrder;
};
