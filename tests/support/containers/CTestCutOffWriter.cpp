/*
 * Forks a child that runs a job with cut-off files installed, then turns the child's exit status
 * and a byte count sent over a pipe into the result. The counters are process globals, so the
 * child's copies leave the parent's untouched.
 */
#include "tests/support/containers/CTestCutOffWriter.h"

#include <sys/wait.h>
#include <unistd.h>

#include "engine/containers/testing/MP4FileFactoryTesting.h"

namespace {

// Bytes the process may still write, shared by every file it opens.
int64_t gBudget = -1;
int64_t gWritten = 0;

// Writes until the budget is spent, pushes what it wrote to the file and
// ends the process there.
class CCrashingFile : public KTAVFile {
public:
    KTAVResult Write(const void* data, size_t length, size_t* written) override
    {
        // With a budget of 100 and 90 written, a 20-byte write stores 10 bytes and ends the
        // process.
        if (gBudget >= 0 && gWritten + static_cast<int64_t>(length) > gBudget) {
            KTAVFile::Write(data, static_cast<size_t>(gBudget - gWritten), nullptr);
            Seek(0, 1);
            _exit(3);
        }
        gWritten += static_cast<int64_t>(length);
        return KTAVFile::Write(data, length, written);
    }
};

}  // namespace

std::shared_ptr<KTAVFile> CTestCutOffWriter::MakeFile()
{
    return std::make_shared<CCrashingFile>();
}

int CTestCutOffWriter::Run(const std::function<KTAVResult()>& job, int64_t budget, int64_t* written)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        gBudget = budget;
        gWritten = 0;
        MP4FileFactorySetForTesting([] { return std::make_shared<CCrashingFile>(); });
        const bool ok = job().Succeeded();
        ssize_t n = ::write(pipeFds[1], &gWritten, sizeof(gWritten));
        (void)n;
        _exit(ok ? 0 : 1);
    }
    // The parent drops its write end so that a child cut off before reporting gives end of file,
    // not a hang; the count then stays -1.
    close(pipeFds[1]);
    int64_t count = -1;
    if (::read(pipeFds[0], &count, sizeof(count)) != sizeof(count))
        count = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (written)
        *written = count;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
