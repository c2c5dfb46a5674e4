/*
 * Checks how socket result codes become text, first through the global lookup and then by walking
 * the linked list of providers to the socket one and asking it directly.
 */
#include "portable-core/sockets/SocketResults.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxResult.h"

namespace {

TEST(SocketResultNames, NamesTheSocketFacilityOnly)
{
    // The facility comes from the upper half: 0x8C00 & 0x1FFF = 0x0C00 = 3072, while 0x8C01 gives
    // 3073. Codes 0 and 9 sit just outside the named range 1 to 8.
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0x8C000001, "Socket operation timed out"},
        {0x8C000002, "End of socket stream"},
        {0x8C000003, "Socket I/O error"},
        {0x8C000004, "Socket parameter error"},
        {0x8C000005, "Socket state error"},
        {0x8C000006, "Socket unblocked"},
        {0x8C000007, "Socket operation completed partially"},
        {0x8C000008, "Socket reentrancy check failed"},
        {0x8C000000, "UnknownError"},
        {0x8C000009, "UnknownError"},
        {0x8C010001, "UnknownError"},  // facility 3073
        {0x80004005, "Generic failure"},  // the core's names are still reached
    };
    for (const auto& c : cases)
        EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(c.code)), c.name) << std::hex << c.code;
}

TEST(SocketResultNames, ProviderCoversFacility3072Alone)
{
    // Without this flag a provider missing from the list would let the test pass with no check
    // run.
    bool found = false;
    for (NOXResultNameProvider* p = NOXResultNameProvider::Head(); p != nullptr; p = p->Next()) {
        if (dynamic_cast<SocketResultNames44*>(p) == nullptr)
            continue;
        found = true;
        EXPECT_EQ(p->FirstFacility(), 3072);
        EXPECT_EQ(p->EndFacility(), 3073);
        EXPECT_EQ(p->GetResultName(static_cast<int32_t>(0x80004005)), nullptr);
    }
    EXPECT_TRUE(found);
}

} // namespace
