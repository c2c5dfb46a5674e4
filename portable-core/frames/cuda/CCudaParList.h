#pragma once

#include <cstddef>

// The parameter values of one kernel launch, packed as cuLaunchKernel takes
// them: each value aligned to the largest power of two not above its length,
// with a pointer to each. A value past 32 values or past the storage is
// dropped.
class CCudaParList {
public:
    static constexpr int kMaxValues = 32;
    static constexpr int kStorageBytes = 256;

    CCudaParList() { Reset(); }
    CCudaParList(const CCudaParList&) = delete;
    CCudaParList& operator=(const CCudaParList&) = delete;

    void Reset();
    void Add(const void* value, int length);
    template <class T>
    void AddValue(const T& value)
    {
        Add(&value, static_cast<int>(sizeof(T)));
    }

    int GetCount() const { return mCount; }
    // The kernel-parameter array handed to the driver.
    void** GetParams() const { return const_cast<void**>(mParams); }
    // The offset of value i in the storage; -1 when there is none.
    int GetOffset(int i) const;

private:
    alignas(16) unsigned char mStorage[kStorageBytes];
    unsigned char* mWrite = mStorage;
    void* mParams[kMaxValues];
    int mCount = 0;
};
