#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"

#include <memory>

// Scoped write lock on a media buffer's storage, handed out as the wanted
// storage class; keeps the buffer alive and releases what it took.
class KTAVMediaBufferWriteLock {
public:
    // A null buffer takes nothing and leaves output and result untouched.
    KTAVMediaBufferWriteLock(const KTAVMediaBufferPtr& buffer, std::shared_ptr<KTAVBufferRAM>* output,
                            KTAVResult* result = nullptr);
    KTAVMediaBufferWriteLock(const KTAVMediaBufferPtr& buffer, std::shared_ptr<KTAVBufferGPU>* output,
                            KTAVResult* result = nullptr);
    ~KTAVMediaBufferWriteLock();

    KTAVMediaBufferWriteLock(const KTAVMediaBufferWriteLock&) = delete;
    KTAVMediaBufferWriteLock& operator=(const KTAVMediaBufferWriteLock&) = delete;

    bool IsLocked() const { return mLocked; }

private:
    template <typename T>
    void Take(std::shared_ptr<T>* output, KTAVResult* result);

    KTAVMediaBufferPtr mBuffer;
    bool mLocked = false;
};
