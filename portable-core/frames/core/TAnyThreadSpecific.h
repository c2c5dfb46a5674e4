#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// A per-thread slot: each thread that uses it owns one heap cell holding a
// T. Only the owning thread reads or writes its cell's value.
//
// Keys come from a process-wide pool and go back to it when the slot is
// released, so making and destroying slots never uses up the system's keys.
// Releasing the slot takes the values out of every cell it made; the cells
// themselves stay with their threads, which free them when they end or hand
// them to the next slot that gets the same key. Cells are linked to their
// slot under one process-wide lock, which is what the thread-exit destructor
// and the slot's release both take, so neither can free or empty a cell the
// other is still using.
template <class T>
class TAnyThreadSpecific {
public:
    TAnyThreadSpecific() = default;
    ~TAnyThreadSpecific() { ReleaseAll(); }
    TAnyThreadSpecific(const TAnyThreadSpecific&) = delete;
    TAnyThreadSpecific& operator=(const TAnyThreadSpecific&) = delete;

    struct Cell {
        T mValue{};
        uint64_t mOwnerSerial = 0;
        TAnyThreadSpecific* mOwner = nullptr;
        Cell* mPrevious = nullptr;
        Cell* mNext = nullptr;
    };

    // Takes a key; false when the system has none to give.
    bool Create()
    {
        if (mCreated.load(std::memory_order_acquire))
            return true;
        pthread_key_t key;
        if (!TakeKey(key))
            return false;
        mKey = key;
        mSerial = NextSerial();
        mCreated.store(true, std::memory_order_release);
        return true;
    }
    bool IsCreated() const { return mCreated.load(std::memory_order_acquire); }

    // The calling thread's cell, made (holding an empty T) on first use.
    // Raises std::bad_alloc when no cell can be made.
    Cell& GetElem()
    {
        Cell* cell = static_cast<Cell*>(pthread_getspecific(mKey));
        if (!cell) {
            cell = new Cell;
            if (pthread_setspecific(mKey, cell) != 0) {
                delete cell;
                throw std::bad_alloc();
            }
        }
        if (cell->mOwnerSerial != mSerial) {
            // A new cell, or one a released slot of this key left behind.
            std::lock_guard<std::mutex> hold(CellLock());
            cell->mOwnerSerial = mSerial;
            Link(cell);
        }
        return *cell;
    }

    // Empties every cell this slot made and gives its key back to the pool;
    // the slot may be created again afterwards.
    void ReleaseAll()
    {
        if (!mCreated.load(std::memory_order_acquire))
            return;
        std::vector<T> values;
        {
            std::lock_guard<std::mutex> hold(CellLock());
            while (Cell* cell = mCells) {
                values.push_back(std::move(cell->mValue));
                cell->mValue = T{};
                Unlink(cell);
            }
        }
        mCreated.store(false, std::memory_order_release);
        GiveKey(mKey);
        // The values die outside the lock: their destructors may use slots.
        while (!values.empty())
            values.pop_back();
    }

    // Run by the system for each cell of a thread that ends.
    static void DestructElem(void* element)
    {
        Cell* cell = static_cast<Cell*>(element);
        T value{};
        {
            std::lock_guard<std::mutex> hold(CellLock());
            value = std::move(cell->mValue);
            cell->mValue = T{};
            if (cell->mOwner)
                cell->mOwner->Unlink(cell);
        }
        value = T{};
        delete cell;
    }

    // Cells linked to this slot (for tests).
    int CountCells()
    {
        std::lock_guard<std::mutex> hold(CellLock());
        int n = 0;
        for (Cell* cell = mCells; cell; cell = cell->mNext)
            ++n;
        return n;
    }

private:
    void Link(Cell* cell)
    {
        cell->mOwner = this;
        cell->mPrevious = nullptr;
        cell->mNext = mCells;
        if (mCells)
            mCells->mPrevious = cell;
        mCells = cell;
    }
    void Unlink(Cell* cell)
    {
        if (cell->mPrevious)
            cell->mPrevious->mNext = cell->mNext;
        else
            mCells = cell->mNext;
        if (cell->mNext)
            cell->mNext->mPrevious = cell->mPrevious;
        cell->mOwner = nullptr;
        cell->mPrevious = nullptr;
        cell->mNext = nullptr;
    }

    // Never destroyed, like the pool: threads may end after static
    // destruction.
    static std::mutex& CellLock()
    {
        static std::mutex* lock = new std::mutex;
        return *lock;
    }
    static uint64_t NextSerial()
    {
        static std::atomic<uint64_t> serial{0};
        return ++serial;
    }

    struct KeyPool {
        std::mutex lock;
        std::vector<pthread_key_t> keys;
    };
    // Never destroyed: threads may end after static destruction.
    static KeyPool& Pool()
    {
        static KeyPool* pool = new KeyPool;
        return *pool;
    }
    static bool TakeKey(pthread_key_t& key)
    {
        KeyPool& pool = Pool();
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            if (!pool.keys.empty()) {
                key = pool.keys.back();
                pool.keys.pop_back();
                return true;
            }
        }
        return pthread_key_create(&key, &DestructElem) == 0;
    }
    static void GiveKey(pthread_key_t key)
    {
        KeyPool& pool = Pool();
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.keys.push_back(key);
    }

    std::atomic<bool> mCreated{false};
    pthread_key_t mKey{};
    uint64_t mSerial = 0;
    Cell* mCells = nullptr;
};
