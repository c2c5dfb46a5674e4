#include "portable-core/objects/CCountedObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "portable-core/objects/CRecycledCountedObject.h"
#include "portable-core/objects/CRecycledCountedObjectStore.h"
#include "portable-core/objects/RecycledObjectSerial.h"

namespace {

struct Hooks {
    int firstReferences = 0;
    int finalReleases = 0;
    int destroyed = 0;
};

class Probe : public virtual CCountedObject {
public:
    explicit Probe(Hooks& hooks) : mHooks(hooks) {}
    ~Probe() override { ++mHooks.destroyed; }
    void OnFirstReference() override { ++mHooks.firstReferences; }
    void OnFinalRelease() override
    {
        ++mHooks.finalReleases;
        CCountedObject::OnFinalRelease();
    }

private:
    Hooks& mHooks;
};

TEST(CCountedObject, HeapObjectStartsAtZeroAndDiesWithItsLastPointer)
{
    Hooks hooks;
    Probe* raw = new Probe(hooks);
    EXPECT_EQ(raw->GetRefCount(), 0);
    {
        CCountedPtr<Probe> first(raw);
        EXPECT_EQ(hooks.firstReferences, 1);
        CCountedPtr<Probe> second = first;
        CCountedPtr<Probe> third(std::move(second));
        EXPECT_FALSE(second);
        EXPECT_EQ(raw->GetRefCount(), 2);
        first = first;  // self-assignment changes no count
        EXPECT_EQ(raw->GetRefCount(), 2);
        third.reset();
        EXPECT_EQ(hooks.destroyed, 0);
    }
    EXPECT_EQ(hooks.firstReferences, 1);
    EXPECT_EQ(hooks.finalReleases, 1);
    EXPECT_EQ(hooks.destroyed, 1);
}

// Builds the object far up the stack, beyond the neighbourhood of the stack
// test's own frame.
int CountOfDeepStackObject(int depth, Hooks& hooks)
{
    volatile char padding[8192];
    padding[0] = 0;
    if (depth > 0)
        return CountOfDeepStackObject(depth - 1, hooks) + padding[0];
    Probe deep(hooks);
    return deep.GetRefCount();
}

TEST(CCountedObject, StackObjectStaysAtOneAfterBalancedReferences)
{
    Hooks hooks;
    {
        Probe onStack(hooks);
        EXPECT_EQ(onStack.GetRefCount(), 1);
        for (int i = 0; i < 3; ++i) {
            CCountedPtr<Probe> a(&onStack);
            CCountedPtr<Probe> b = a;
            a = nullptr;
        }
        EXPECT_EQ(onStack.GetRefCount(), 1);
        Probe copy(onStack);  // the count is never copied
        EXPECT_EQ(copy.GetRefCount(), 1);
    }
    EXPECT_EQ(hooks.finalReleases, 0);
    EXPECT_EQ(hooks.destroyed, 2);
    EXPECT_EQ(CountOfDeepStackObject(2, hooks), 1);
}

TEST(CCountedObject, PlainInstanceAndResourceUsage)
{
    Hooks hooks;
    Probe* raw = new Probe(hooks);
    CCountedPtr<Probe> holder(raw);
    CCountedObjectPtr plain = raw->CreatePlainInstance();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetRefCount(), 1);
    EXPECT_EQ(plain->GetResourceUsage(1), 0);
}

// A store whose new objects and refusals the tests control.
class TestObject;

class TestStore : public CRecycledCountedObjectStore {
public:
    CRecycledCountedObjectPtr AttemptToMakeNewObject() override;
    int made = 0;
    int deleted = 0;
};

class TestObject : public CRecycledCountedObject {
public:
    explicit TestObject(const CRecycledCountedObjectStorePtr& store, int* deleted)
        : CRecycledCountedObject(store), mDeleted(deleted)
    {
    }
    ~TestObject() override
    {
        if (mDeleted)
            ++*mDeleted;
    }
    bool PrepareForRecycling() override
    {
        ++recycled;
        if (throwOnRecycling)
            throw 5;
        return acceptRecycling;
    }
    bool PrepareForReuse() override
    {
        ++reused;
        return acceptReuse;
    }
    bool acceptRecycling = true;
    bool throwOnRecycling = false;
    bool acceptReuse = true;
    int recycled = 0;
    int reused = 0;

private:
    int* mDeleted;
};

CRecycledCountedObjectPtr TestStore::AttemptToMakeNewObject()
{
    ++made;
    return CRecycledCountedObjectPtr(new TestObject(this, &deleted));
}

class RecycledStoreTest : public ::testing::Test {
protected:
    CCountedPtr<TestStore> store{new TestStore()};

    TestObject* Take(bool makeNew = true) { return static_cast<TestObject*>(store->Acquire(makeNew).detach()); }
    static void Give(TestObject* object) { object->Release(); }
};

TEST_F(RecycledStoreTest, EmptyBaseStoreHandsOutNothing)
{
    CRecycledCountedObjectStorePtr base(new CRecycledCountedObjectStore());
    EXPECT_EQ(base->GetFreeLimit(), -1);
    EXPECT_FALSE(base->Acquire(false));
    EXPECT_FALSE(base->Acquire(true));
    EXPECT_FALSE(store->Acquire(false));
    EXPECT_EQ(store->made, 0);
}

TEST_F(RecycledStoreTest, ObjectsComeBackAndGoOutWithNewSerials)
{
    TestObject* object = Take();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->reused, 0);  // a new object is not prepared for reuse
    const int32_t firstSerial = object->GetSerial();
    EXPECT_EQ(store->GetLiveCount(), 1);
    Give(object);
    EXPECT_EQ(store->GetFreeCount(), 1);
    EXPECT_EQ(store->GetLiveCount(), 1);
    EXPECT_FALSE(object->GetStore());

    TestObject* again = Take();
    EXPECT_EQ(again, object);
    EXPECT_EQ(again->reused, 1);
    EXPECT_NE(again->GetSerial(), firstSerial);
    EXPECT_EQ(again->GetStore().get(), store.get());
    EXPECT_EQ(store->GetFreeCount(), 0);
    Give(again);
    EXPECT_EQ(store->made, 1);
}

TEST_F(RecycledStoreTest, FreeLimitZeroDeletesEveryReturningObject)
{
    std::vector<TestObject*> objects{Take(), Take(), Take()};
    store->SetFreeLimit(0);
    for (int i = 0; i < 3; ++i) {
        Give(objects[i]);
        EXPECT_EQ(store->GetLiveCount(), 2 - i);
        EXPECT_EQ(store->deleted, i + 1);
    }
    EXPECT_EQ(store->GetFreeCount(), 0);
}

TEST_F(RecycledStoreTest, RefusedOrFailedRecyclingDeletes)
{
    TestObject* refused = Take();
    TestObject* throwing = Take();
    refused->acceptRecycling = false;
    throwing->throwOnRecycling = true;
    Give(refused);
    Give(throwing);
    EXPECT_EQ(store->deleted, 2);
    EXPECT_EQ(store->GetLiveCount(), 0);
    EXPECT_EQ(store->GetFreeCount(), 0);
}

TEST_F(RecycledStoreTest, RefusedReuseDropsThatObjectAndTriesTheNext)
{
    TestObject* second = Take();
    TestObject* first = Take();
    Give(second);
    Give(first);  // first is now at the head
    first->acceptReuse = false;
    TestObject* got = Take(false);
    EXPECT_EQ(got, second);
    EXPECT_EQ(store->deleted, 1);
    EXPECT_EQ(store->GetFreeCount(), 0);
    EXPECT_EQ(store->GetLiveCount(), 1);
    Give(got);
}

TEST_F(RecycledStoreTest, SetStoreMovesTheLiveCount)
{
    CCountedPtr<TestStore> other(new TestStore());
    TestObject* object = Take();
    EXPECT_TRUE(object->SetStore(store));
    EXPECT_EQ(store->GetLiveCount(), 1);
    EXPECT_TRUE(object->SetStore(other));
    EXPECT_EQ(store->GetLiveCount(), 0);
    EXPECT_EQ(other->GetLiveCount(), 1);
    Give(object);
    EXPECT_EQ(other->GetFreeCount(), 1);
    EXPECT_FALSE(object->SetStore(store));  // pooled: count 0
    EXPECT_EQ(store->GetLiveCount(), 0);
}

TEST_F(RecycledStoreTest, ReattachKeepsObjectsPushedDuringEnumeration)
{
    TestObject* a = Take();
    TestObject* b = Take();
    TestObject* c = Take();
    Give(a);
    Give(b);
    struct Walk {
        RecycledStoreTest* test;
        TestObject* late;
        std::vector<CRecycledCountedObject*> seen;
    } walk{this, c, {}};
    store->EnumerateFreeObjects(
        [](void* context, CRecycledCountedObject* object) {
            auto* w = static_cast<Walk*>(context);
            w->seen.push_back(object);
            if (w->late) {
                Give(w->late);
                w->late = nullptr;
            }
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<CRecycledCountedObject*>{b, a}));
    EXPECT_EQ(Take(false), c);
    EXPECT_EQ(Take(false), b);
    EXPECT_EQ(Take(false), a);
    Give(a);
    Give(b);
    Give(c);
}

TEST_F(RecycledStoreTest, StoreWithOnlyPooledObjectsDiesWithItsLastReference)
{
    int deleted = 0;
    TestStore* raw = store.get();
    Give(Take());
    Give(Take());
    EXPECT_EQ(raw->GetFreeCount(), 1);
    TestObject* extra = new TestObject(store, &deleted);
    CRecycledCountedObjectPtr(extra).reset();
    EXPECT_EQ(raw->GetFreeCount(), 2);
    store.reset();  // the store flushes the pool as it goes
    EXPECT_EQ(deleted, 1);
}

// Its base has registered with the store by the time its own body throws.
class ThrowingObject : public TestObject {
public:
    ThrowingObject(const CRecycledCountedObjectStorePtr& store, int* deleted) : TestObject(store, deleted)
    {
        throw 7;
    }
};

TEST_F(RecycledStoreTest, ObjectsThatDieOutsideTheStoreLeaveTheLiveCount)
{
    TestObject* kept = Take();
    EXPECT_THROW(new ThrowingObject(store, &store->deleted), int);
    EXPECT_EQ(store->deleted, 1);
    EXPECT_EQ(store->GetLiveCount(), 1);
    {
        TestObject onStack(store, &store->deleted);
        EXPECT_EQ(store->GetLiveCount(), 2);
    }
    EXPECT_EQ(store->GetLiveCount(), 1);
    Give(kept);
    EXPECT_EQ(store->GetLiveCount(), 1);
    EXPECT_EQ(store->GetFreeCount(), 1);
}

TEST(RecycledObjectSerial, WrapsFromTheLargestValueToOne)
{
    std::atomic<int32_t> local{INT32_MAX - 1};
    std::atomic<int32_t>* previous = CurrentRecycledObjectSerialCounter().exchange(&local);
    EXPECT_EQ(NextRecycledObjectSerial(), INT32_MAX);
    EXPECT_EQ(NextRecycledObjectSerial(), 1);
    EXPECT_EQ(NextRecycledObjectSerial(), 2);
    local.store(-7);
    EXPECT_EQ(NextRecycledObjectSerial(), 1);
    CurrentRecycledObjectSerialCounter().store(previous);
}

} // namespace
