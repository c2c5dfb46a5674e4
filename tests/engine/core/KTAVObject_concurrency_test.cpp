/*
 * Puts property changes, observer registration and observer removal under load from several
 * threads, then checks two locking rules on their own. Setting a property calls its observers on
 * the setting thread, while other threads may be editing the same list. That list belongs to the
 * class, so two objects of one class feed the same observers. A slow weak observer must not block
 * registration, whereas removal of a plain-pointer observer must wait for a call in progress.
 * Flags and promises fix the order of events in the two focused tests.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVObject.h"
#include "engine/core/KVCMapBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

const std::string kCounter = "Stress Counter";

// A minimal object with one integer property and the pseudo-property for common observers, which
// makes registration under an empty name possible.
class StressObject : public KTAVObject {
public:
    StressObject()
        : KTAVObject("Stress", GetPropertyList())
    {
    }
    static const KVCMap* GetPropertyList()
    {
        // Built once, on the first call; C++ makes the initialisation of a local static safe
        // against concurrent first calls. All objects of the class share this map and with it the
        // observer lists.
        static const KVCMap* map =
            KVCMapBuilder<StressObject>(KTAVObject::GetPropertyList())
                .Int(kCounter, KVCPropertyAccessReadWrite, &StressObject::SetCounter, &StressObject::GetCounter)
                .Observer(kKTAVPropCommonObserver)
                .Build();
        return map;
    }
    void SetCounter(int64_t v) { mCounter.store(v); }
    int64_t GetCounter() const { return mCounter.load(); }

private:
    // Atomic because several threads set and read the counter of one object at the same time.
    std::atomic<int64_t> mCounter{0};
};

class CountingObserver : public KVObserver {
public:
    using KVObserver::UpdateObserver;
    // Counts changes of the counter only, but runs the hook for each notification. The
    // using-declaration above keeps the base's other overloads visible, which this override would
    // otherwise hide.
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        if (pair.key == kCounter)
            calls.fetch_add(1);
        if (onUpdate)
            onUpdate();
    }
    std::atomic<int> calls{0};
    // Not guarded by a lock, so set it before the observer is registered.
    std::function<void()> onUpdate;
};

TEST(KTAVObjectConcurrencyTest, SetAndObserveFromSeveralThreads)
{
    auto a = std::make_shared<StressObject>();
    auto b = std::make_shared<StressObject>();
    auto permanent = std::make_shared<CountingObserver>();
    // Registered through a, yet it hears changes of b as well, since the list belongs to the
    // class.
    a->AddPropertyObserver(KVOItem::FromWeak(permanent), kCounter);

    // Removes and adds itself again on every change it hears.
    auto restless = std::make_shared<CountingObserver>();
    restless->onUpdate = [&] {
        a->RemovePropertyObserver(KVOItem::FromWeak(restless), kCounter);
        a->AddPropertyObserver(KVOItem::FromWeak(restless), kCounter);
    };
    a->AddPropertyObserver(KVOItem::FromWeak(restless), kCounter);

    // Plain-pointer observers that outlive every thread.
    std::vector<std::unique_ptr<CountingObserver>> plain;
    for (int i = 0; i < 4; ++i)
        plain.push_back(std::make_unique<CountingObserver>());

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Odd rounds set a and even ones b, 1000 each per thread. The offset of t * 100000
            // keeps the values of different threads apart, so that sets are rarely dropped as
            // unchanged.
            for (int64_t i = 0; i < 2000; ++i) {
                (i % 2 ? a : b)->SetIntProperty(kCounter, t * 100000 + i);
                // Writes back the value just read; it may equal the current one, so the set is
                // forced to make sure it notifies.
                if (i % 100 == 0)
                    a->SetIntProperty(kCounter, a->GetIntProperty(kCounter), true);
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load()) {
            for (auto& observer : plain) {
                b->AddPropertyObserver(KVOItem::FromPointer(observer.get()), kCounter);
                a->AddPropertyObserver(KVOItem::FromPointer(observer.get()), "");
            }
            // Removes through the other object what was added through the first, which works
            // because both reach the same lists. The stop flag is tested only between full rounds,
            // so no plain pointer is still listed when the thread ends.
            for (auto& observer : plain) {
                a->RemovePropertyObserver(KVOItem::FromPointer(observer.get()), kCounter);
                b->RemovePropertyObserver(KVOItem::FromPointer(observer.get()), "");
            }
        }
    });
    threads.emplace_back([&] {
        // Observers that come and go; every tenth dies while still listed.
        for (int i = 0; !stop.load(); ++i) {
            auto brief = std::make_shared<CountingObserver>();
            a->AddPropertyObserver(KVOItem::FromWeak(brief), kCounter);
            a->AddPropertyObserver(KVOItem::FromStrong(brief), "");
            std::this_thread::yield();
            a->RemovePropertyObserver(KVOItem::FromStrong(brief), "");
            // The weak entry stays behind for i = 0, 10, ..., 200, so at most 21 dead entries
            // collect and the list that each set walks stays short.
            if (i % 10 != 0 || i > 200)
                a->RemovePropertyObserver(KVOItem::FromWeak(brief), kCounter);
        }
    });

    // The first four threads are the setters and end by themselves. The other two loop until the
    // flag is set, so joining them before that would hang.
    for (int t = 0; t < 4; ++t)
        threads[t].join();
    stop.store(true);
    for (size_t t = 4; t < threads.size(); ++t)
        threads[t].join();

    // The setters make 8000 ordinary sets over both objects. The bound asks for half of them,
    // which leaves room for sets that find the value unchanged.
    EXPECT_GE(permanent->calls.load(), 4 * 1000);
    EXPECT_GT(restless->calls.load(), 0);
    const int before = permanent->calls.load();
    // No thread writes -1, so this is surely a change, and with all threads joined it must be
    // heard exactly once.
    a->SetIntProperty(kCounter, -1);
    EXPECT_EQ(permanent->calls.load(), before + 1);

    // Some dead weak entries and the long-lived observers are still listed. The lists outlive this
    // test, so they are emptied, each under its property's lock.
    for (const auto& [name, property] : *StressObject::GetPropertyList()) {
        property->Lock();
        property->GetObservers().clear();
        property->Unlock();
    }
}

// Observers are called without the property's lock: one that waits for
// another thread to register on the same property does not hold it up.
TEST(KTAVObjectConcurrencyTest, AnObserverMayWaitForAnotherThreadThatRegisters)
{
    auto object = std::make_shared<StressObject>();
    auto waiting = std::make_shared<CountingObserver>();
    auto late = std::make_shared<CountingObserver>();
    // Deferred stands for "not run yet". A task started with launch::async makes wait_for return
    // ready or timeout, so the guard in the hook lets only the first call through.
    std::future_status status = std::future_status::deferred;
    waiting->onUpdate = [&] {
        if (status != std::future_status::deferred)
            return;
        std::future<void> other = std::async(std::launch::async, [&] {
            object->AddPropertyObserver(KVOItem::FromWeak(late), kCounter);
        });
        // The limit lets the status record a blocked registration. The future's destructor still
        // waits for the task to end, so a registration that needs this call to return would hang
        // the test here.
        status = other.wait_for(std::chrono::seconds(60));
    };
    object->AddPropertyObserver(KVOItem::FromWeak(waiting), kCounter);
    object->SetIntProperty(kCounter, 1);
    EXPECT_EQ(status, std::future_status::ready);
    // The late observer hears the next change, not the one in progress.
    EXPECT_EQ(late->calls.load(), 0);
    object->SetIntProperty(kCounter, 2);
    EXPECT_EQ(late->calls.load(), 1);
    object->RemovePropertyObserver(KVOItem::FromWeak(waiting), kCounter);
    object->RemovePropertyObserver(KVOItem::FromWeak(late), kCounter);
}

// A plain-pointer observer keeps nothing alive, so its removal on another
// thread must not return while a call to it is under way: the owner frees it
// right after.
TEST(KTAVObjectConcurrencyTest, RemovingAPlainPointerObserverWaitsForItsCall)
{
    auto object = std::make_shared<StressObject>();
    CountingObserver plain;
    std::promise<void> inCall;
    std::atomic<bool> removed{false};
    std::atomic<bool> removedDuringCall{false};
    std::atomic<bool> removerStarted{false};
    // A plain bool is enough, since only the thread that sets the property runs the hook.
    bool first = true;
    plain.onUpdate = [&] {
        if (!first)
            return;
        first = false;
        inCall.set_value();
        // Holds the call open until the other thread is about to remove the observer; otherwise
        // the call might be over before the removal begins.
        while (!removerStarted.load())
            std::this_thread::yield();
        // The remover is on its way; it must not get past the lock while
        // this call runs.
        for (int i = 0; i < 2000; ++i) {
            // The yields give the remover ample chance to finish. A removal that returned too
            // early would set the flag during these rounds.
            if (removed.load())
                removedDuringCall = true;
            std::this_thread::yield();
        }
    };
    object->AddPropertyObserver(KVOItem::FromPointer(&plain), kCounter);
    std::thread remover([&] {
        // Waits until the observer is inside its call, so the removal is bound to meet a call
        // under way.
        inCall.get_future().wait();
        removerStarted = true;
        object->RemovePropertyObserver(KVOItem::FromPointer(&plain), kCounter);
        removed = true;
    });
    object->SetIntProperty(kCounter, 1);
    // Joined before the checks, and before the observer and the flags on this stack go away.
    remover.join();
    EXPECT_FALSE(removedDuringCall.load());
    EXPECT_EQ(plain.calls.load(), 1);
    // Removed: the next change does not reach it.
    object->SetIntProperty(kCounter, 2);
    EXPECT_EQ(plain.calls.load(), 1);
}

} // namespace
