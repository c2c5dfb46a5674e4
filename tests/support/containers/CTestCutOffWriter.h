#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/KTAVFile.h"
#include "engine/core/KTAVResult.h"

// Runs a write job in a forked child whose files end the process after a
// budget of bytes, as a crash would: every file MP4FileFactory hands out in
// the child, and every file the job makes with MakeFile, shares the budget.
class CTestCutOffWriter {
public:
    // The child's exit status: 3 when a write was cut off, 0 or 1 when the
    // job finished and succeeded or failed, or what the job's own _exit gave;
    // -1 when the child did not exit. A budget below 0 cuts nothing off.
    // written receives how many bytes the child wrote (-1 when unknown).
    static int Run(const std::function<KTAVResult()>& job, int64_t budget, int64_t* written = nullptr);

    // A file that writes under the child's budget.
    static std::shared_ptr<KTAVFile> MakeFile();
};
