/*
 * Checks how 32-bit result codes become texts, how they are thrown as exceptions, and how name
 * providers share out the facilities. A provider joins a global list when constructed, and a
 * lookup goes from the newest one to older ones until one returns a name. The last test adds
 * providers that stay for the rest of the process. They answer only codes whose low half is
 * 0x4242, so lookups of other codes still give the same names.
 */
#include "portable-core/base/NoxResult.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/base/NOXResultNameProvider.h"

namespace {

struct NameCase {
    uint32_t code;
    const char* name;
};

TEST(NoxResultNames, NamesCodesOfTheCoreFacilities)
{
    // 0xC0070002 differs from 0x80070002 only in bit 30 and yet has no name, so matching the
    // facility and the low half is not enough.
    const NameCase cases[] = {
        {0, "Success"},
        {1, "UnknownError"},
        {0x7FFFFFFF, "UnknownError"},
        {0xA0000000, "UnknownError"},
        {0xC0070002, "UnknownError"},
        {0x80004001, "Functionality or interface not implemented"},
        {0x80004002, "UnknownError"},
        {0x80004003, "Invalid pointer"},
        {0x80004004, "Call aborted"},
        {0x80004005, "Generic failure"},
        {0x8000FFFF, "Unexpected parameter or condition"},
        {0x80070002, "File not found"},
        {0x80070005, "UnknownError"},
        {0x80070006, "Invalid handle"},
        {0x8007000E, "Out of memory"},
        {0x80070057, "Invalid argument"},
        {0x80070078, "Function not implemented"},
        {0x8007023E, "Exception not handled"},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(c.code)), c.name) << std::hex << c.code;
}

TEST(NoxResultNames, ThrowsNonZeroCodesUnchanged)
{
    EXPECT_NO_THROW(NoxThrowResult(0));
    EXPECT_NO_THROW(NoxThrowIfFailed(0));
    EXPECT_FALSE(NoxAreResultExceptionsDisabled());
    // The value 1 is thrown by both functions although it is positive: unlike with COM's FAILED
    // macro, the sign does not decide.
    for (int32_t code : {1, -5, kNoxResultInvalidPointer}) {
        try {
            NoxThrowResult(code);
            ADD_FAILURE() << "no throw for " << code;
        } catch (int thrown) {
            EXPECT_EQ(thrown, code);
        }
        EXPECT_THROW(NoxThrowIfFailed(code), int);
    }
}

// Names every code it is asked about with the facility, so a test can tell
// which facilities reach it.
class FacilityEcho final : public NOXResultNameProvider {
public:
    FacilityEcho(int32_t first, int32_t end, const char* tag) : NOXResultNameProvider(first, end), mTag(tag) {}
    // Returning null passes the code on to the next provider.
    const char* GetResultName(int32_t code) override { return (code & 0xFFFF) == 0x4242 ? mTag : nullptr; }

private:
    // Only the pointer is kept, so the text must outlive the provider; the tests pass literals.
    const char* mTag;
};

int32_t CodeOfFacility(int32_t facility)
{
    // Facility 5 gives 0x80054242. The shift is done unsigned so that it cannot overflow a signed
    // int.
    return static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(facility) << 16) | 0x4242u);
}

TEST(NoxResultNames, ProviderRangesFollowTheConstructorRules)
{
    // Providers are static objects that empty the list when destroyed, so
    // these live until the process ends.
    static FacilityEcho* all = new FacilityEcho(-1, -1, "all");
    // An end of -1 means the one facility given, while -1 for both means 0 up to 8192. Ends are
    // exclusive. The catch-all must be built first, or as the newest provider it would answer for
    // facility 5 as well.
    static FacilityEcho* five = new FacilityEcho(5, -1, "five");
    static FacilityEcho* range = new FacilityEcho(3072, 3074, "sockets");
    EXPECT_EQ(all->FirstFacility(), 0);
    EXPECT_EQ(all->EndFacility(), 8192);
    EXPECT_EQ(five->FirstFacility(), 5);
    EXPECT_EQ(five->EndFacility(), 6);
    EXPECT_EQ(NOXResultNameProvider::Head(), range);

    EXPECT_STREQ(NoxGetResultName(CodeOfFacility(5)), "five");  // newest covering provider first
    EXPECT_STREQ(NoxGetResultName(CodeOfFacility(6)), "all");
    EXPECT_STREQ(NoxGetResultName(CodeOfFacility(8191)), "all");
    EXPECT_STREQ(NoxGetResultName(CodeOfFacility(3073)), "sockets");
    // Codes the newer providers do not know still reach the core's tables.
    EXPECT_STREQ(NoxGetResultName(kNoxResultGenericFailure), "Generic failure");
    EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(0x8000FFFF)), "Unexpected parameter or condition");
}

} // namespace
