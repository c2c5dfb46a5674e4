/*
 * Keeps app-wide variables as reference-counted slots in a chain of 256-slot pages, the first of
 * which lies inside the registry block. FindEntry adds a reference to a live match; CreateEntry
 * does not look for duplicates, so a caller searches first and holds the lock across both calls.
 * Key and signature texts are copied into the block's arena, or onto the heap when they do not
 * fit.
 */
#include "portable-core/objects/CAppVarRegistry.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/posix/PosixModuleImage.h"
#include "portable-core/objects/SignatureText.h"

namespace {

void FillTag(char* tag)
{
    // Writes whole 4-byte groups, 12 of them for 48 bytes, so the tag size must stay a multiple of
    // 4. The tag has no terminating zero.
    for (int32_t i = 0; i < kAppVarTagSize; i += 4)
        std::memcpy(tag + i, "AWGR", 4);
}

bool KeysEqual(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// The piece is given by pointer and length, so the lengths are compared first, which keeps memcmp
// inside the stored text. A null signature matches only a null one.
bool SignatureMatches(const char* stored, const char* piece, int32_t length)
{
    if (!stored || !piece)
        return stored == nullptr && piece == nullptr;
    return static_cast<int32_t>(std::strlen(stored)) == length && std::memcmp(stored, piece, length) == 0;
}

} // namespace

CAppVarRegistry::CAppVarRegistry() : mLock(0), mUseCount(0), mArenaCursor(mArena), mFirstPage{}
{
    FillTag(mTag);
}

bool CAppVarRegistry::HasRegistryTag(const void* address)
{
    char expected[kAppVarTagSize];
    char found[kAppVarTagSize];
    FillTag(expected);
    return PosixReadOwnMemory(address, found, sizeof(found)) && std::memcmp(found, expected, sizeof(found)) == 0;
}

CAppVarEntry* CAppVarRegistry::FindEntry(const char* key, const char* signature)
{
    const char* piece = nullptr;
    int32_t length = 0;
    if (signature)
        piece = ExtractSignatureTypes(signature, length);
    for (CAppVarEntryPage* page = &mFirstPage; page; page = page->next) {
        for (int32_t i = 0; i < page->used; ++i) {
            CAppVarEntry& entry = page->entries[i];
            // Released slots stay below used with a null key, so they must be skipped before the
            // key is compared.
            if (entry.references <= 0)
                continue;
            if (KeysEqual(entry.key, key) && SignatureMatches(entry.signature, piece, length)) {
                ++entry.references;
                return &entry;
            }
        }
    }
    return nullptr;
}

CAppVarEntry* CAppVarRegistry::CreateEntry(const char* key, const char* signature, uint64_t datum)
{
    char* keyCopy = CopyText(key, -1, nullptr);
    if (!keyCopy)
        return nullptr;
    char* signatureCopy = nullptr;
    if (signature) {
        int32_t length = 0;
        const char* piece = ExtractSignatureTypes(signature, length);
        signatureCopy = CopyText(piece, length, nullptr);
        if (!signatureCopy) {
            FreeText(keyCopy);
            return nullptr;
        }
    }

    CAppVarEntryPage* page = &mFirstPage;
    CAppVarEntry* slot = nullptr;
    while (!slot) {
        // Fewer live than used slots means a released one lies among them: with used 5 and live 4,
        // the scan finds it. Otherwise the next untouched slot is taken, until used reaches 256
        // and the search moves to the next page.
        if (page->live < page->used) {
            for (int32_t i = 0; i < page->used && !slot; ++i) {
                if (page->entries[i].references <= 0)
                    slot = &page->entries[i];
            }
        } else if (page->used < kAppVarEntriesPerPage) {
            slot = &page->entries[page->used++];
        }
        if (slot)
            break;
        if (!page->next) {
            CAppVarEntryPage* fresh = new (std::nothrow) CAppVarEntryPage{};
            if (!fresh) {
                FreeText(keyCopy);
                FreeText(signatureCopy);
                return nullptr;
            }
            page->next = fresh;
        }
        page = page->next;
    }

    ++page->live;
    slot->key = keyCopy;
    slot->signature = signatureCopy;
    slot->registry = this;
    slot->datum.Set(datum);
    slot->references = 1;
    return slot;
}

bool CAppVarRegistry::ReleaseEntry(CAppVarEntry* entry)
{
    // While references remain, the entry is left as it is. After the last one the datum is kept,
    // because the caller still needs it to destroy the value.
    if (--entry->references > 0)
        return false;
    FreeText(entry->key);
    FreeText(entry->signature);
    entry->key = nullptr;
    entry->signature = nullptr;
    entry->registry = nullptr;
    for (CAppVarEntryPage* page = &mFirstPage; page; page = page->next) {
        if (entry >= page->entries && entry < page->entries + kAppVarEntriesPerPage) {
            // An emptied page starts over at slot 0, and searches pass it without looking at its
            // slots.
            if (--page->live == 0)
                page->used = 0;
            break;
        }
    }
    return true;
}

char* CAppVarRegistry::CopyText(const char* text, int32_t length, const char* prefix)
{
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    // A negative length means the text ends at its zero byte; a null text counts as empty.
    const size_t textLength = !text ? 0 : (length < 0 ? std::strlen(text) : static_cast<size_t>(length));
    const size_t size = prefixLength + textLength + 1;
    char* copy = nullptr;
    // Copying "abc" without a prefix takes 4 bytes with the terminator, and a text that exactly
    // fills the rest of the arena still goes there.
    if (size <= static_cast<size_t>(mArena + kAppVarArenaSize - mArenaCursor)) {
        copy = mArenaCursor;
        mArenaCursor += size;
    } else {
        copy = static_cast<char*>(std::malloc(size));
        if (!copy)
            return nullptr;
    }
    if (prefixLength)
        std::memcpy(copy, prefix, prefixLength);
    if (textLength)
        std::memcpy(copy + prefixLength, text, textLength);
    copy[prefixLength + textLength] = '\0';
    return copy;
}

void CAppVarRegistry::FreeText(const char* text)
{
    // Arena text is left in place: the cursor only moves forward, so those bytes are not handed
    // out again.
    if (text && !IsArenaText(text))
        std::free(const_cast<char*>(text));
}
