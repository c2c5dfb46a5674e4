#include "portable-core/JSON/CQJSON.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"
#include "portable-core/JSON/CQJSONScalars.h"

namespace {

// Diagnostic counters; relaxed atomics so concurrent creation stays defined.
std::atomic<int64_t> sCreated{0};
std::atomic<int64_t> sAlive{0};
std::atomic<int64_t> sDestroyed{0};

// The outermost release batch of this thread, which takes the children of
// containers freed while it runs.
thread_local std::vector<const CQJSON*>* tHandedOver = nullptr;

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

CQJSON::CQJSON() : CQJSON(kCQJSONUndefined) {}

CQJSON::CQJSON(int32_t kind) : mKind(kind)
{
    sCreated.fetch_add(1, std::memory_order_relaxed);
    sAlive.fetch_add(1, std::memory_order_relaxed);
}

CQJSON::~CQJSON()
{
    mKind = -1;
    sDestroyed.fetch_add(1, std::memory_order_relaxed);
    sAlive.fetch_sub(1, std::memory_order_relaxed);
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
    return sAlive.load(std::memory_order_relaxed);
}

CQJSONReleaseBatch::CQJSONReleaseBatch() : mOutermost(tHandedOver == nullptr)
{
    if (mOutermost)
        tHandedOver = &mHandedOver;
}

CQJSONReleaseBatch::~CQJSONReleaseBatch()
{
    if (!mOutermost)
        return;
    while (!mHandedOver.empty()) {
        const CQJSON* node = mHandedOver.back();
        mHandedOver.pop_back();
        node->Release();
    }
    tHandedOver = nullptr;
}

void CQJSONReleaseBatch::Release(const CQJSON* node)
{
    if (mOutermost)
        node->Release();
    else
        tHandedOver->push_back(node);
}
