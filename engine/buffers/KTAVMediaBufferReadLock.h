#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"

#include <memory>

// Scoped read lock on a media buffer's storage, handed out as the wanted
// storage class; keeps the buffer alive and releases what it took.
class KTAVMediaBufferReadLock {
public:
    // A null buffer takes nothing and leaves output and result untouched.
    KTAVMediaBufferReadLock(const KTAVMediaBufferPtr& buffer, std::shared_ptr<KTAVBufferRAM>* output,
                            KTAVResult* result = nullptr);
    KTAVMediaBufferReadLock(const KTAVMediaBufferPtr& buffer, std::shared_ptr<KTAVBufferGPU>* output,
                            KTAVResult* result = nullptr);
    ~KTAVMediaBufferReadLock();

    KTAVMediaBufferReadLock(const KTAVMediaBufferReadLock&) = delete;
    KTAVMediaBufferReadLock& operator=(const KTAVMediaBufferReadLock&) = delete;

    bool IsLocked() const { return mLocked; }

private:
    template <typename T>
    void Take(std::shared_ptr<T>* output, KTAVResult* result);

    KTAVMediaBufferPtr mBuffer;
    bool mLocked = false;
};
