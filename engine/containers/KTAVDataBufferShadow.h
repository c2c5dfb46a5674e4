#pragma once

#include "engine/buffers/KTAVCompressedData.h"

#include <memory>

// A compressed buffer without bytes of its own: reading it reads its source,
// which it keeps alive. Used for repeated pictures.
class KTAVDataBufferShadow : public KTAVCompressedData {
public:
    // Null for a null source.
    static std::shared_ptr<KTAVDataBufferShadow> Make(const KTAVMediaBufferPtr& source);

    void UnlockRead() override;
    // ErrNullPointer without a source.
    KTAVResult LockReadStorage(std::shared_ptr<KTAVBuffer>* output) override;
    KTAVResult TryLockReadStorage(std::shared_ptr<KTAVBuffer>* output) override;
    const KTAVMediaBufferPtr& GetSource() const { return mSource; }

private:
    explicit KTAVDataBufferShadow(const KTAVMediaBufferPtr& source);

    KTAVMediaBufferPtr mSource;
};
