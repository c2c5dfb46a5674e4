/*
 * Answers two questions about addresses in the running process: whether one belongs to the main
 * executable, and what bytes lie at one. The first compares the base the loader gives for the
 * address with the base of the first object it lists. The second lets the kernel do the copying,
 * so that an unreadable page comes back as an error, and turns to a pipe where the direct call is
 * refused.
 */
#include "platform/posix/PosixModuleImage.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The first object the loader reports is the main executable; its header
// sits at the load bias plus the address of the segment that maps offset 0.
int FindMainHeader(struct dl_phdr_info* info, size_t, void* data)
{
    uintptr_t header = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
            header = info->dlpi_addr + segment.p_vaddr;
            break;
        }
    }
    *static_cast<uintptr_t*>(data) = header;
    // A nonzero return ends dl_iterate_phdr, so no library listed later overwrites the result.
    return 1;
}

bool ReadThroughPipe(const void* address, void* out, size_t size)
{
    // write() reports EFAULT for an unreadable source instead of faulting.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    bool ok = true;
    const char* from = static_cast<const char*>(address);
    char* to = static_cast<char*>(out);
    while (ok && size > 0) {
        // A chunk fits an empty pipe and is drained before the next is written, so this one thread
        // never waits on itself. A size of 10000 goes as 4096, 4096 and 1808.
        const size_t chunk = size < 4096 ? size : 4096;
        const ssize_t written = write(fds[1], from, chunk);
        ok = written > 0 && read(fds[0], to, static_cast<size_t>(written)) == written;
        if (ok) {
            from += written;
            to += written;
            size -= static_cast<size_t>(written);
        }
    }
    close(fds[0]);
    close(fds[1]);
    return ok;
}

} // namespace

bool PosixIsInMainExecutable(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return false;
    uintptr_t mainHeader = 0;
    dl_iterate_phdr(FindMainHeader, &mainHeader);
    return mainHeader != 0 && reinterpret_cast<uintptr_t>(info.dli_fbase) == mainHeader;
}

bool PosixReadOwnMemory(const void* address, void* out, size_t size)
{
    if (size == 0)
        return true;
    iovec local{out, size};
    iovec remote{const_cast<void*>(address), size};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(size))
        return true;
    if (got < 0 && (errno == ENOSYS || errno == EPERM))
        return ReadThroughPipe(address, out, size);
    // A short count means that only part of the range was readable; out may then hold that part.
    return false;
}
