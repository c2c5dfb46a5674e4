/*
 * Keeps the elements of a JSON array in a vector that owns one reference to each. Append takes
 * over or adds that reference, GetElement hands out a further one, and removal or destruction
 * gives it back. An index out of range is tolerated, not reported.
 */
#include "portable-core/JSON/CQJSONArray.h"

#include "portable-core/JSON/CQJSONWriter.h"

CQJSONArray::CQJSONArray() : CQJSON(kCQJSONArray) {}

CQJSONArray::~CQJSONArray()
{
    CQJSONReleaseBatch batch;
    for (CQJSON* element : mElements)
        batch.Release(element);
}

CQJSON* CQJSONArray::GetElement(int index) const
{
    if (index < 0 || index >= GetCount())
        return CQJSONCreateUndefined();
    CQJSON* element = mElements[static_cast<size_t>(index)];
    element->AddRef();
    return element;
}

void CQJSONArray::Append(CQJSON* node, bool adopt)
{
    // A null node is dropped, so the other methods can dereference elements unchecked.
    if (node == nullptr)
        return;
    if (!adopt)
        node->AddRef();
    mElements.push_back(node);
}

int CQJSONArray::GetCount() const
{
    return static_cast<int>(mElements.size());
}

void CQJSONArray::RemoveElement(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    CQJSON* element = mElements[static_cast<size_t>(index)];
    // The slot goes first, so the vector never holds a pointer to a node that Release may have
    // deleted.
    mElements.erase(mElements.begin() + index);
    element->Release();
}

bool CQJSONArray::ContainsElement(const CQJSON* node) const
{
    // Asks each element's Equals instead of comparing pointers.
    for (const CQJSON* element : mElements)
        if (element->Equals(node))
            return true;
    return false;
}

bool CQJSONArray::Equals(const CQJSON* other) const
{
    if (!HasSameValue(other))
        return false;
    const CQJSONArray* array = static_cast<const CQJSONArray*>(other);
    for (size_t i = 0; i < mElements.size(); ++i)
        if (!mElements[i]->Equals(array->mElements[i]))
            return false;
    return true;
}

void CQJSONArray::Write(int* indent, CQJSONParseBuffer& buffer) const
{
    CQJSONWriteTree(this, indent, buffer);
}
