#pragma once

// The portable core's JSON value model: a tree of reference-counted nodes.
// CQJSON itself is the undefined value (what a missing member or element
// reads as); each other kind derives from it. A node starts with one
// reference owned by its creator; containers hold one reference on each
// element or member value.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CQJSONParseBuffer;

enum CQJSONKind : int32_t {
    kCQJSONUndefined = 0,
    kCQJSONNull = 1,
    kCQJSONBool = 2,
    kCQJSONInt = 3,
    kCQJSONDouble = 4,
    kCQJSONString = 5,
    kCQJSONArray = 6,
    kCQJSONObject = 7,
};

class CQJSON {
public:
    CQJSON();
    CQJSON(const CQJSON&) = delete;
    CQJSON& operator=(const CQJSON&) = delete;

    virtual bool IsValid() const;
    virtual bool IsString() const;
    virtual bool IsBool() const;
    virtual bool IsInt() const;
    virtual bool IsReservedKind() const; // answered false by every kind
    virtual bool IsDouble() const;
    virtual bool IsObject() const;
    virtual bool IsArray() const;
    virtual bool IsNull() const;
    virtual int GetType() const;
    virtual const std::string& GetString() const;
    virtual bool GetBool() const;
    virtual int64_t GetInt() const;
    virtual double GetDouble() const;
    // The time of a "/Date(time+offset)/" string; 0 when the text is no date.
    virtual int64_t GetDate(int* offset) const;
    // Both hand out a new reference; a missing one is a new undefined node.
    virtual CQJSON* GetMember(const std::string& name) const;
    virtual CQJSON* GetElement(int index) const;
    virtual bool HasMember(const std::string& name) const;
    virtual std::vector<std::string> GetMemberNames() const;
    // With adopt set the caller's reference passes to the container;
    // otherwise the container takes a reference of its own.
    virtual void Append(CQJSON* node, bool adopt);
    virtual void SetMember(const std::string& name, CQJSON* node, bool adopt);
    virtual int GetCount() const;
    virtual void RemoveMember(const std::string& name);
    virtual void RemoveElement(int index);
    virtual bool ContainsElement(const CQJSON* node) const;
    virtual bool HasSameValue(const CQJSON* other) const;
    virtual bool Equals(const CQJSON* other) const;
    virtual bool Differs(const CQJSON* other) const;
    virtual void ReservedHook(); // does nothing in every kind
    virtual void SetKeyOrder(const std::vector<std::string>& names);
    virtual ~CQJSON();
    // Appends this value's JSON text; a null indent gives compact text.
    virtual void Write(int* indent, CQJSONParseBuffer& buffer) const;

    // Nodes come from the tree-node blocks (CQJSONNodeAllocator.h).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    void AddRef() const;
    // Gives back one reference; the last one deletes the node.
    void Release() const;
    int32_t GetRefCount() const;

protected:
    explicit CQJSON(int32_t kind);

private:
    int32_t mKind;
    mutable std::atomic<int32_t> mRefCount{1};
};

// Creation functions; each returns a new node with one reference.
CQJSON* CQJSONCreateUndefined();
CQJSON* CQJSONCreateNull();
CQJSON* CQJSONCreateBool(bool value);
CQJSON* CQJSONCreateInt(int64_t value);
CQJSON* CQJSONCreateDouble(double value);
CQJSON* CQJSONCreateString(const std::string& value);
CQJSON* CQJSONCreateArray();
CQJSON* CQJSONCreateObject();
// A string node "/Date(<time><sign><offset, four digits>)/".
CQJSON* CQJSONCreateDate(int64_t time, int offset);

// Diagnostics: the number of nodes alive in the process.
int64_t CQJSONGetAliveCount();

// Used by the container kinds' destructors to give back the references they
// hold. The first one on a thread releases its children itself; containers
// freed meanwhile hand their children to it instead of releasing them, so a
// tree of any depth is freed in one loop rather than one nested destructor
// per level.
class CQJSONReleaseBatch {
public:
    CQJSONReleaseBatch();
    ~CQJSONReleaseBatch();
    CQJSONReleaseBatch(const CQJSONReleaseBatch&) = delete;
    CQJSONReleaseBatch& operator=(const CQJSONReleaseBatch&) = delete;

    void Release(const CQJSON* node);

private:
    bool mOutermost;
    // Used only by a batch that outlives its thread's shared list.
    std::vector<const CQJSON*> mHandedOver;
};
