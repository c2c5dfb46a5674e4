#include "tests/support/CTestGuardedBuffer.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

CTestGuardedBuffer::CTestGuardedBuffer(const uint8_t* bytes, size_t size) : mSize(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page;
    mMappingSize = (dataPages + 1) * page;
    void* mapping = mmap(nullptr, mMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "mmap");
    mMapping = static_cast<uint8_t*>(mapping);
    if (mprotect(mMapping + dataPages * page, page, PROT_NONE) != 0) {
        const int error = errno;
        munmap(mMapping, mMappingSize);
        throw std::system_error(error, std::generic_category(), "mprotect");
    }
    mData = mMapping + dataPages * page - size;
    if (size)
        std::memcpy(mData, bytes, size);
}

CTestGuardedBuffer::~CTestGuardedBuffer() { munmap(mMapping, mMappingSize); }
