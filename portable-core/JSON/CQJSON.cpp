#include "portable-core/JSON/CQJSON.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONNodeAllocator.h"
#include "portable-core/JSON/CQJSONObject.h"
#include "portable-core/JSON/CQJSONScalars.h"

namespace {

// The diagnostic counters of nodes made and freed. Each thread counts in a
// record of its own, written only by that thread (a plain load and store, no
// shared cache line per node) and read by anyone; the alive count is the sum
// over the threads' records and what ended threads left behind.
struct NodeCounts {
    std::atomic<int64_t> created{0};
    std::atomic<int64_t> destroyed{0};
    NodeCounts* next = nullptr;
};

struct CountRegistry {
    std::mutex mutex;
    NodeCounts* threads = nullptr;  // the records of living threads
    int64_t endedCreated = 0;       // the counts of ended threads
    int64_t endedDestroyed = 0;
    // Counts of nodes made or freed on a thread after its record ended.
    std::atomic<int64_t> lateCreated{0};
    std::atomic<int64_t> lateDestroyed{0};
};

// Never destroyed: nodes may be freed by other static destructors at exit.
CountRegistry& Registry()
{
    static CountRegistry* const registry = new CountRegistry();
    return *registry;
}

class ThreadCounts {
public:
    ThreadCounts()
    {
        CountRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        mCounts.next = registry.threads;
        registry.threads = &mCounts;
    }
    ~ThreadCounts()
    {
        CountRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (NodeCounts** link = &registry.threads; *link != nullptr; link = &(*link)->next) {
            if (*link == &mCounts) {
                *link = mCounts.next;
                break;
            }
        }
        registry.endedCreated += mCounts.created.load(std::memory_order_relaxed);
        registry.endedDestroyed += mCounts.destroyed.load(std::memory_order_relaxed);
        sEnded = true;
    }
    NodeCounts mCounts;
    static thread_local bool sEnded;
};

thread_local bool ThreadCounts::sEnded = false;

void Count(std::atomic<int64_t> NodeCounts::*counter, std::atomic<int64_t> CountRegistry::*late)
{
    if (ThreadCounts::sEnded) {
        (Registry().*late).fetch_add(1, std::memory_order_relaxed);
        return;
    }
    static thread_local ThreadCounts counts;
    std::atomic<int64_t>& mine = counts.mCounts.*counter;
    mine.store(mine.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The outermost release batch of this thread, which takes the children of
// containers freed while it runs.
thread_local std::vector<const CQJSON*>* tHandedOver = nullptr;

// The list the outermost batches of a thread share. It keeps its storage from
// one tree to the next: freeing a large list after each tree would make the
// allocator merge every small block the tree just gave back. Kept up to
// kKeptHandOverEntries; a thread's late batches (after it ended) use a list
// of their own.
constexpr size_t kKeptHandOverEntries = size_t{1} << 17;

struct HandOverStore {
    ~HandOverStore() { sEnded = true; }
    std::vector<const CQJSON*> nodes;
    static thread_local bool sEnded;
};

thread_local bool HandOverStore::sEnded = false;

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

CQJSON::CQJSON() : CQJSON(kCQJSONUndefined) {}

CQJSON::CQJSON(int32_t kind) : mKind(kind)
{
    Count(&NodeCounts::created, &CountRegistry::lateCreated);
}

CQJSON::~CQJSON()
{
    mKind = -1;
    Count(&NodeCounts::destroyed, &CountRegistry::lateDestroyed);
}

void* CQJSON::operator new(size_t size)
{
    return CQJSONAllocateNode(size);
}

void CQJSON::operator delete(void* block, size_t size)
{
    CQJSONFreeNode(block, size);
}

void CQJSON::AddRef() const
{
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

void CQJSON::Release() const
{
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t CQJSON::GetRefCount() const
{
    return mRefCount.load(std::memory_order_relaxed);
}

bool CQJSON::IsValid() const { return false; }
bool CQJSON::IsString() const { return false; }
bool CQJSON::IsBool() const { return false; }
bool CQJSON::IsInt() const { return false; }
bool CQJSON::IsReservedKind() const { return false; }
bool CQJSON::IsDouble() const { return false; }
bool CQJSON::IsObject() const { return false; }
bool CQJSON::IsArray() const { return false; }
bool CQJSON::IsNull() const { return false; }
int CQJSON::GetType() const { return mKind; }
const std::string& CQJSON::GetString() const { return EmptyString(); }
bool CQJSON::GetBool() const { return false; }
int64_t CQJSON::GetInt() const { return 0; }
double CQJSON::GetDouble() const { return 0.0; }

int64_t CQJSON::GetDate(int* offset) const
{
    const std::string& text = GetString();
    const size_t open = text.find('(');
    if (open == std::string::npos || open + 1 >= text.size())
        return 0;
    // The terminator must stand after the time's first character, so that a
    // leading sign of the time is not taken for the offset's.
    const size_t sign = text.find_first_of(")+-", open + 2);
    if (sign == std::string::npos)
        return 0;
    const int64_t time = strtoll(text.c_str() + open + 1, nullptr, 10);
    if (offset != nullptr)
        *offset = static_cast<int>(strtol(text.c_str() + sign, nullptr, 10));
    return time;
}

CQJSON* CQJSON::GetMember(const std::string&) const { return CQJSONCreateUndefined(); }
CQJSON* CQJSON::GetElement(int) const { return CQJSONCreateUndefined(); }
bool CQJSON::HasMember(const std::string&) const { return false; }
std::vector<std::string> CQJSON::GetMemberNames() const { return {}; }

void CQJSON::Append(CQJSON* node, bool adopt)
{
    if (adopt && node != nullptr)
        node->Release();
}

void CQJSON::SetMember(const std::string&, CQJSON* node, bool adopt)
{
    if (adopt && node != nullptr)
        node->Release();
}

int CQJSON::GetCount() const { return 0; }
void CQJSON::RemoveMember(const std::string&) {}
void CQJSON::RemoveElement(int) {}
bool CQJSON::ContainsElement(const CQJSON*) const { return false; }

bool CQJSON::HasSameValue(const CQJSON* other) const
{
    // A missing node compares as the undefined value.
    const bool otherValid = other != nullptr && other->IsValid();
    const bool otherNull = other != nullptr && other->IsNull();
    if (IsValid() != otherValid || IsNull() != otherNull)
        return false;
    if (IsString())
        return other->IsString() && other->GetString() == GetString();
    if (IsBool())
        return other->IsBool() && other->GetBool() == GetBool();
    if (IsInt())
        return other->IsInt() && other->GetInt() == GetInt();
    if (IsDouble())
        return other->IsDouble() && other->GetDouble() == GetDouble();
    if (IsArray())
        return other->IsArray() && other->GetCount() == GetCount();
    if (IsObject())
        return other->IsObject();
    return true;
}

bool CQJSON::Equals(const CQJSON* other) const { return HasSameValue(other); }
bool CQJSON::Differs(const CQJSON* other) const { return !Equals(other); }
void CQJSON::ReservedHook() {}
void CQJSON::SetKeyOrder(const std::vector<std::string>&) {}
void CQJSON::Write(int*, CQJSONParseBuffer&) const {}

CQJSON* CQJSONCreateUndefined() { return new CQJSON(); }
CQJSON* CQJSONCreateNull() { return new CQJSONNull(); }
CQJSON* CQJSONCreateBool(bool value) { return new CQJSONBool(value); }
CQJSON* CQJSONCreateInt(int64_t value) { return new CQJSONInt(value); }
CQJSON* CQJSONCreateDouble(double value) { return new CQJSONDouble(value); }
CQJSON* CQJSONCreateString(const std::string& value) { return new CQJSONString(value); }
CQJSON* CQJSONCreateArray() { return new CQJSONArray(); }
CQJSON* CQJSONCreateObject() { return new CQJSONObject(); }

CQJSON* CQJSONCreateDate(int64_t time, int offset)
{
    const long long magnitude = offset < 0 ? -static_cast<long long>(offset) : offset;
    char text[64];
    snprintf(text, sizeof(text), "/Date(%" PRId64 "%s%04lld)/", time, offset < 0 ? "-" : "+",
             magnitude);
    return new CQJSONString(text);
}

int64_t CQJSONGetAliveCount()
{
    CountRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    int64_t alive = registry.endedCreated - registry.endedDestroyed +
                    registry.lateCreated.load(std::memory_order_relaxed) -
                    registry.lateDestroyed.load(std::memory_order_relaxed);
    for (const NodeCounts* counts = registry.threads; counts != nullptr; counts = counts->next)
        alive += counts->created.load(std::memory_order_relaxed) - counts->destroyed.load(std::memory_order_relaxed);
    return alive;
}

CQJSONReleaseBatch::CQJSONReleaseBatch() : mOutermost(tHandedOver == nullptr)
{
    if (!mOutermost)
        return;
    if (HandOverStore::sEnded) {
        tHandedOver = &mHandedOver;
        return;
    }
    static thread_local HandOverStore store;
    tHandedOver = &store.nodes;
}

CQJSONReleaseBatch::~CQJSONReleaseBatch()
{
    if (!mOutermost)
        return;
    std::vector<const CQJSON*>& nodes = *tHandedOver;
    while (!nodes.empty()) {
        const CQJSON* node = nodes.back();
        nodes.pop_back();
        node->Release();
    }
    if (nodes.capacity() > kKeptHandOverEntries)
        std::vector<const CQJSON*>().swap(nodes);
    tHandedOver = nullptr;
}

void CQJSONReleaseBatch::Release(const CQJSON* node)
{
    if (mOutermost)
        node->Release();
    else
        tHandedOver->push_back(node);
}
