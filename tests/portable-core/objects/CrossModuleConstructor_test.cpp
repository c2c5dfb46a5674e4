#include "portable-core/objects/CrossModuleConstructor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/logging/SafeNewChecked.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

namespace {

class CThrowing : public virtual CCountedObject {
public:
    enum Mode { Ok, IntZero, Runtime, BadAlloc };
    explicit CThrowing(Mode mode)
    {
        if (mode == IntZero)
            throw 0;
        if (mode == Runtime)
            throw std::runtime_error("no");
        if (mode == BadAlloc)
            throw std::bad_alloc();
    }
};

class CTracked : public virtual CCountedObject {
public:
    static inline int sLive = 0;
    CTracked() { ++sLive; }
    ~CTracked() override { --sLive; }
};

std::string EntrySignature(const CModuleVar& list)
{
    const CAppVarEntry* entry = list.GetHandle().GetEntry();
    return entry && entry->signature ? entry->signature : "";
}

TEST(SafeNew, FailureCodeLeavesPointerUnchanged)
{
    CCountedPtr<CTestBlock> block(new CTestBlock(8, 8));
    CTestBlock* before = block.get();
    EXPECT_EQ(SafeNew(block, -1, 16), static_cast<int32_t>(0x80004003));
    EXPECT_EQ(block.get(), before);
}

TEST(SafeNew, ExceptionsBecomeCodes)
{
    struct Case {
        CThrowing::Mode mode;
        uint32_t code;
    };
    for (const Case& c : {Case{CThrowing::IntZero, 0x8007023Eu}, Case{CThrowing::Runtime, 0x8007023Eu},
                          Case{CThrowing::BadAlloc, 0x8007000Eu}}) {
        SCOPED_TRACE(c.mode);
        CCountedPtr<CThrowing> out;
        EXPECT_EQ(static_cast<uint32_t>(SafeNew(out, CThrowing::Mode(c.mode))), c.code);
        EXPECT_FALSE(out);
    }
}

TEST(SafeNew, SuccessTakesFirstReferenceAndReleasesPreviousObject)
{
    CCountedPtr<CTracked> out(new CTracked);
    ASSERT_EQ(CTracked::sLive, 1);
    EXPECT_EQ(SafeNew(out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetRefCount(), 1);
    EXPECT_EQ(CTracked::sLive, 1);  // the old object was released
    out.reset();
    EXPECT_EQ(CTracked::sLive, 0);

    CCountedPtr<CTracked> local;
    EXPECT_EQ(SafeNewLocal(local), 0);
    EXPECT_EQ(local->GetRefCount(), 1);
}

TEST(CrossModuleConstructor, LiteralAndNamedArgumentsUseTwoLists)
{
    int alignment = 32;
    CCountedPtr<CTestBlock> a;
    CCountedPtr<CTestBlock> b;
    EXPECT_EQ(SafeNew(a, 64, 16), 0);
    EXPECT_EQ(SafeNew(b, 64, alignment), 0);
    EXPECT_EQ(a->mAlignment, 16);
    EXPECT_EQ(b->mAlignment, 32);

    CModuleVar& literal = CrossModuleConstructor<CTestBlock, int, int>::GetModuleList();
    CModuleVar& named = CrossModuleConstructor<CTestBlock, int, int&>::GetModuleList();
    ASSERT_TRUE(literal.GetHandle().HasEntry());
    ASSERT_TRUE(named.GetHandle().HasEntry());
    EXPECT_NE(literal.GetHandle().GetEntry(), named.GetHandle().GetEntry());
    EXPECT_EQ(EntrySignature(literal), "CTestBlock, int, int");
    EXPECT_EQ(EntrySignature(named), "CTestBlock, int, int &");
    EXPECT_STREQ(literal.GetHandle().GetEntry()->key, "@CT");

    // Both lists give this program's own constructor functions.
    using LiteralList = CrossModuleConstructor<CTestBlock, int, int>;
    using NamedList = CrossModuleConstructor<CTestBlock, int, int&>;
    using LiteralLocal = TGenericConstructionLocal<CTestBlock, int, int>;
    using NamedLocal = TGenericConstructionLocal<CTestBlock, int, int&>;
    EXPECT_EQ(LiteralList::_GetExeConstructor(), &LiteralLocal::Construct);
    EXPECT_EQ(NamedList::_GetExeConstructor(), &NamedLocal::Construct);
}

class CCapture : public CRelayLogger {
public:
    int Relay(const char* origin, int level, const char* text, int length) override
    {
        mOrigin = origin ? origin : "";
        mLevel = level;
        mText.assign(text, static_cast<size_t>(length));
        ++mLines;
        return length;
    }
    std::string mOrigin;
    std::string mText;
    int mLevel = -1;
    int mLines = 0;
};

TEST(SafeNewChecked, LogsTheCallAsWrittenWithCodeAndName)
{
    CCountedPtr<CCapture> capture(new CCapture);
    CCountedPtr<CRelayLogger> logger = capture;
    CCountedPtr<CTestBlock> block;
    const int line = __LINE__ + 1;
    const int32_t code = NOX_SAFE_NEW_CHECKED(logger, block, -1, 16);
    EXPECT_EQ(code, static_cast<int32_t>(0x80004003));
    EXPECT_FALSE(block);
    EXPECT_EQ(capture->mLevel, 4);
    EXPECT_EQ(capture->mText, "Error -2147467261 (Invalid pointer) evaluating SafeNew(-1, 16) at line " +
                                  std::to_string(line) + ".");
    EXPECT_NE(capture->mOrigin.find("LogsTheCallAsWritten"), std::string::npos);

    CCountedPtr<CTracked> tracked;
    EXPECT_EQ(NOX_SAFE_NEW_CHECKED(logger, tracked), 0);
    EXPECT_EQ(capture->mLines, 1);
}

}  // namespace
