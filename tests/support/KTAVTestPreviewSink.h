#pragma once

#include "tests/support/KTAVPushLogSink.h"

// The preview sink as the pipelines see it (sink type 1): when initialised
// it makes, through the engine manager and owned by itself, the video
// renderer (sink type 3) and the audio renderer (sink type 5), handing both
// the preview target; it fails when either cannot be made. It logs what the
// processor pushes to it.
class KTAVTestPreviewSink : public KTAVPushLogSink {
public:
    explicit KTAVTestPreviewSink(const KTAVSinkCreationDescriptor& descriptor);

    KTAVResult Init() override;
    uintptr_t GetPreviewTarget() const { return mPreviewTarget; }

private:
    const uintptr_t mPreviewTarget;
};
