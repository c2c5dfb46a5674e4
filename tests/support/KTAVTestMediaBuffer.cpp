/*
 * Makes stamped buffers that can be recognised later by serial number, with RAM storage when a
 * positive size is asked for.
 */
#include "tests/support/KTAVTestMediaBuffer.h"

#include "engine/manager/KTAVManager.h"

KTAVTestMediaBuffer::KTAVTestMediaBuffer(int64_t serial, KTAVMediaType type)
    : KTAVMediaBuffer("test buffer " + std::to_string(serial)),
      mSerial(serial),
      mType(type)
{
}

std::shared_ptr<KTAVTestMediaBuffer> KTAVTestMediaBuffer::Make(int64_t serial, int64_t timestampUs,
                                                               int64_t durationUs, int64_t bytes, KTAVMediaType type)
{
    // Plain new is used because the constructor is private and std::make_shared could not call it.
    std::shared_ptr<KTAVTestMediaBuffer> buffer(new KTAVTestMediaBuffer(serial, type));
    buffer->SetTimestamp(KTAVTimestamp(timestampUs));
    buffer->SetDuration(KTAVDuration(durationUs));
    if (bytes > 0) {
        KTAVManager* manager = KTAVManager::GetInstance();
        // The pool must exist before AllocateRAM draws on it; an existing pool is kept.
        if (!manager->GetMemoryPoolRAM())
            manager->CreateMemoryPoolRAM();
        buffer->AllocateRAM(bytes, nullptr, 0);
        std::shared_ptr<KTAVBufferRAM> ram;
        if (buffer->LockWrite(&ram).Succeeded()) {
            // The size is set under the write lock. If the lock fails, the buffer is still
            // returned, without this step.
            ram->SetSize(bytes);
            buffer->UnlockWrite();
        }
    }
    return buffer;
}

int64_t KTAVTestMediaBuffer::SerialOf(const KTAVMediaBufferPtr& buffer)
{
    auto* test = dynamic_cast<KTAVTestMediaBuffer*>(buffer.get());
    // A null pointer also gives -1, since dynamic_cast of null yields null.
    return test ? test->GetSerial() : -1;
}
