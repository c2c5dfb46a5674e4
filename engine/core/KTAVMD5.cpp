/*
 * Computes MD5 digests through OpenSSL, for a range in memory and for whole files. The file
 * comparison tries the cheap checks first, existence and size, and then digests both files in
 * blocks, so neither has to fit in memory. Digests are written to the caller's string only on
 * success.
 */
#include "engine/core/KTAVMD5.h"

#include "portable-core/files/NoxFile.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// The digest of a whole open file, read in blocks; false on a read error or
// when the file holds another number of bytes than expected.
bool DigestOfFile(FILE* file, int64_t expectedSize, std::string& digest)
{
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return false;
    char block[65536];
    int64_t total = 0;
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) {
        if (EVP_DigestUpdate(context.get(), block, got) != 1)
            return false;
        total += static_cast<int64_t>(got);
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // fread returns 0 at the end as well as on an error, so ferror tells them apart; a differing
    // total can mean that the size changed between the query and the read.
    if (ferror(file) || total != expectedSize || EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return false;
    digest.assign(reinterpret_cast<const char*>(value), length);
    return true;
}

} // namespace

bool KTAVComputeMD5(const void* bytes, size_t length, std::string& digest)
{
    if (bytes == nullptr && length > 0)
        return false;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int valueLength = 0;
    // Takes the place of a null pointer when the length is 0, so an empty range still gets a
    // digest; the byte itself is not hashed.
    static const unsigned char kEmpty = 0;
    if (EVP_Digest(bytes ? bytes : &kEmpty, length, value, &valueLength, EVP_md5(), nullptr) != 1)
        return false;
    digest.assign(reinterpret_cast<const char*>(value), valueLength);
    return true;
}

bool KTAVFilesHaveSameContent(const std::string& pathA, const std::string& pathB)
{
    if (!NoxFile_Exists(pathA) || !NoxFile_Exists(pathB))
        return false;
    std::unique_ptr<FILE, FileCloser> fileA(fopen(pathA.c_str(), "rb"));
    std::unique_ptr<FILE, FileCloser> fileB(fopen(pathB.c_str(), "rb"));
    if (!fileA || !fileB)
        return false;
    int64_t size = NoxFile_GetSize(pathA);
    if (size != NoxFile_GetSize(pathB))
        return false;
    std::string digestA, digestB;
    return DigestOfFile(fileA.get(), size, digestA) && DigestOfFile(fileB.get(), size, digestB) &&
           digestA == digestB;
}
