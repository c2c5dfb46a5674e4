#pragma once

#include <vector>

#include "portable-core/JSON/CQJSON.h"

// An ordered vector of element nodes, one reference held on each.
class CQJSONArray : public CQJSON {
public:
    CQJSONArray();
    ~CQJSONArray() override;
    bool IsValid() const override { return true; }
    bool IsArray() const override { return true; }
    CQJSON* GetElement(int index) const override;
    void Append(CQJSON* node, bool adopt) override;
    int GetCount() const override;
    void RemoveElement(int index) override;
    bool ContainsElement(const CQJSON* node) const override;
    bool Equals(const CQJSON* other) const override;
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

    // Borrowed element pointer (no new reference), for walking the tree.
    const CQJSON* PeekElement(int index) const { return mElements[static_cast<size_t>(index)]; }

private:
    std::vector<CQJSON*> mElements;
};
