#include "portable-core/JSON/CQJSONObject.h"

#include <algorithm>

#include "portable-core/JSON/CQJSONWriter.h"

CQJSONObject::CQJSONObject() : CQJSON(kCQJSONObject) {}

CQJSONObject::~CQJSONObject()
{
    CQJSONReleaseBatch batch;
    for (auto& member : mMembers)
        batch.Release(member.second);
}

CQJSON* CQJSONObject::GetMember(const std::string& name) const
{
    const auto it = mMembers.find(name);
    if (it == mMembers.end())
        return CQJSONCreateUndefined();
    it->second->AddRef();
    return it->second;
}

const CQJSON* CQJSONObject::PeekMember(const std::string& name) const
{
    const auto it = mMembers.find(name);
    return it == mMembers.end() ? nullptr : it->second;
}

bool CQJSONObject::HasMember(const std::string& name) const
{
    return mMembers.find(name) != mMembers.end();
}

std::vector<std::string> CQJSONObject::GetMemberNames() const
{
    // Already in order: std::string compares bytes as unsigned values, as
    // strcmp does.
    std::vector<std::string> names;
    names.reserve(mMembers.size());
    for (const auto& member : mMembers)
        names.push_back(member.first);
    return names;
}

void CQJSONObject::SetMember(const std::string& name, CQJSON* node, bool adopt)
{
    if (node == nullptr)
        return;
    // The new reference is taken before the old one is given back, so setting
    // a member to the node it already holds keeps that node alive.
    if (!adopt)
        node->AddRef();
    auto [it, inserted] = mMembers.try_emplace(name, node);
    if (!inserted) {
        CQJSON* old = it->second;
        it->second = node;
        old->Release();
    }
}

void CQJSONObject::AdoptMember(std::string&& name, CQJSON* node)
{
    if (node == nullptr)
        return;
    // Text we wrote lists its members in order: each new one goes at the end.
    if (mMembers.empty() || mMembers.rbegin()->first < name) {
        mMembers.emplace_hint(mMembers.end(), std::move(name), node);
        return;
    }
    auto [it, inserted] = mMembers.try_emplace(std::move(name), node);
    if (!inserted) {
        CQJSON* old = it->second;
        it->second = node;
        old->Release();
    }
}

int CQJSONObject::GetCount() const
{
    return static_cast<int>(mMembers.size());
}

void CQJSONObject::RemoveMember(const std::string& name)
{
    const auto it = mMembers.find(name);
    if (it == mMembers.end())
        return;
    CQJSON* value = it->second;
    mMembers.erase(it);
    value->Release();
}

bool CQJSONObject::Equals(const CQJSON* other) const
{
    if (!HasSameValue(other))
        return false;
    const CQJSONObject* object = static_cast<const CQJSONObject*>(other);
    if (object->mMembers.size() != mMembers.size())
        return false;
    // Both maps are in name order and equally long: every member of this has
    // one of the same name in other exactly when the names pair up.
    auto theirs = object->mMembers.begin();
    for (const auto& member : mMembers) {
        if (theirs->first != member.first || !member.second->Equals(theirs->second))
            return false;
        ++theirs;
    }
    return true;
}

void CQJSONObject::SetKeyOrder(const std::vector<std::string>& names)
{
    mKeyOrder = names;
}

std::vector<std::pair<const std::string*, const CQJSON*>> CQJSONObject::GetMembersInWritingOrder() const
{
    std::vector<std::pair<const std::string*, const CQJSON*>> members;
    members.reserve(mMembers.size());
    for (const auto& member : mMembers)
        if (member.second->IsValid())
            members.emplace_back(&member.first, member.second);
    // Names in the key-order list come first; within each group the order is
    // ascending by byte comparison, which the map already has.
    if (!mKeyOrder.empty()) {
        auto listed = [this](const std::string& name) {
            return std::find(mKeyOrder.begin(), mKeyOrder.end(), name) != mKeyOrder.end();
        };
        std::stable_partition(members.begin(), members.end(), [&](const auto& m) { return listed(*m.first); });
    }
    return members;
}

void CQJSONObject::Write(int* indent, CQJSONParseBuffer& buffer) const
{
    CQJSONWriteTree(this, indent, buffer);
}
