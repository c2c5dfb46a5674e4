/*
 * Checks that the text naming a template instance becomes the same on g++ and clang, and that it
 * reduces to the type list that tells instances apart. Raw compiler texts go through
 * NormaliseSignatureText, and ExtractSignatureTypes then finds the significant part as a start and
 * a length. Hand-written texts are tested first, then the text this build really produces through
 * TSignatureIDString. A last test covers the guard that lets a registration run once, and the key
 * strings.
 */
#include "portable-core/objects/SignatureText.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/objects/TSignatureIDString.h"

// Declared but not defined: the tests need only the names of these types in the signature texts,
// so incomplete types are enough.
class CAbstractFrameLibrary;
class CCoreVideoLibrary;
class CMetalLibrary;
class CRelayLogger;
class UInteropStatics;
template <class T>
class CCountedPtr;
template <class T>
class TResamplingFilterCoefficients;

namespace {

// Copies the part found by ExtractSignatureTypes into a string, since the function answers a
// pointer into the text and a length, with no terminator at the end of the part.
std::string Piece(const char* text)
{
    // If the call left the length unset, -1 would convert to the largest size_t and the string
    // constructor would throw, so the test could not pass by chance.
    int32_t length = -1;
    const char* start = ExtractSignatureTypes(text, length);
    EXPECT_GE(start, text);
    return std::string(start, static_cast<size_t>(length));
}

struct ReductionCase {
    const char* text;
    const char* piece;
};

TEST(SignatureText, ReducesToTheSignificantPart)
{
    // The inputs cover a full signature, a class, struct or enum prefix, and a leading length as
    // in 21CAbstractFrameLibrary, whose name has 21 characters. A lone 7 stays because no name
    // follows it, and unpaired brackets are left alone. The trailing space in the
    // TResamplingFilterCoefficients piece shows that it is taken from the function name, where the
    // closers are written "> >", and not from the list after TYPES, where they are ">>".
    const ReductionCase cases[] = {
        {"static const char *TSignatureIDString<CAbstractFrameLibrary>::Get() [TYPES = <CAbstractFrameLibrary>]",
         "CAbstractFrameLibrary"},
        {"static const char *TSignatureIDString<CCoreVideoLibrary, const CCountedPtr<CRelayLogger> &>::Get() "
         "[TYPES = <CCoreVideoLibrary, const CCountedPtr<CRelayLogger> &>]",
         "CCoreVideoLibrary, const CCountedPtr<CRelayLogger> &"},
        {"static const char *TSignatureIDString<TResamplingFilterCoefficients<short> >::Get() "
         "[TYPES = <TResamplingFilterCoefficients<short>>]",
         "TResamplingFilterCoefficients<short> "},
        {"class Foo", "Foo"},
        {"struct Foo", "Foo"},
        {"enum Foo", "Foo"},
        {"21CAbstractFrameLibrary", "CAbstractFrameLibrary"},
        {"7", "7"},
        {"A>", "A>"},
        {"A]", "A]"},
        {"A<B", "A<B"},
        {"no brackets", "no brackets"},
        {"1, 2", "1, 2"},  // with a comma nothing is shortened
    };
    for (const ReductionCase& c : cases)
        EXPECT_EQ(Piece(c.text), c.piece) << c.text;
}

TEST(SignatureText, OtherWordingAroundTheSameListGivesTheSamePiece)
{
    // The return type, the function name and the tail in square brackets have no influence; only
    // the list between the outer angle brackets counts.
    EXPECT_EQ(Piece("static const char *TSignatureIDString<A, B &>::Get() [TYPES = <A, B &>]"),
              Piece("const char* X<A, B &>::Y() [with Z]"));
    // Spacing inside the list does count: "B &" and "B&" are different pieces. Texts from two
    // compilers must therefore be normalised before they are compared.
    EXPECT_NE(Piece("static const char *TSignatureIDString<A, B &>::Get() [TYPES = <A, B &>]"),
              Piece("static const char *TSignatureIDString<A, B&>::Get() [TYPES = <A, B&>]"));
}

// Both compilers' raw texts of the same instance normalise to one text.
struct CompilerCase {
    const char* gccText;
    const char* clangText;
    const char* normalised;
    const char* piece;
};

TEST(SignatureText, NormalisesBothCompilersRawTexts)
{
    // The g++ texts name the types only in the tail, so normalising has to put the list into the
    // function name as well. It also respells types: "short int" becomes "short", "long unsigned
    // int" becomes "unsigned long", and "int&" becomes "int &". Nested closers get a space in the
    // function name but stay together in the TYPES list, so clang's own text changes too in the
    // last two cases.
    const CompilerCase cases[] = {
        {"static const char* TSignatureIDString<TYPES>::Get() [with TYPES = {CMetalLibrary}]",
         "static const char *TSignatureIDString<CMetalLibrary>::Get() [TYPES = <CMetalLibrary>]",
         "static const char *TSignatureIDString<CMetalLibrary>::Get() [TYPES = <CMetalLibrary>]", "CMetalLibrary"},
        {"static const char* TSignatureIDString<TYPES>::Get() [with TYPES = {CMetalLibrary, const "
         "CCountedPtr<CRelayLogger>&}]",
         "static const char *TSignatureIDString<CMetalLibrary, const CCountedPtr<CRelayLogger> &>::Get() [TYPES = "
         "<CMetalLibrary, const CCountedPtr<CRelayLogger> &>]",
         "static const char *TSignatureIDString<CMetalLibrary, const CCountedPtr<CRelayLogger> &>::Get() [TYPES = "
         "<CMetalLibrary, const CCountedPtr<CRelayLogger> &>]",
         "CMetalLibrary, const CCountedPtr<CRelayLogger> &"},
        {"static const char* TSignatureIDString<TYPES>::Get() [with TYPES = {TResamplingFilterCoefficients<short "
         "int>}]",
         "static const char *TSignatureIDString<TResamplingFilterCoefficients<short>>::Get() [TYPES = "
         "<TResamplingFilterCoefficients<short>>]",
         "static const char *TSignatureIDString<TResamplingFilterCoefficients<short> >::Get() [TYPES = "
         "<TResamplingFilterCoefficients<short>>]",
         "TResamplingFilterCoefficients<short> "},
        {"static const char* TSignatureIDString<TYPES>::Get() [with TYPES = {CMemoryBufferBlock, int, int&, const "
         "char*, long unsigned int, long long int, short unsigned int, void* volatile, const int* const*, int (*)(int), "
         "CCountedPtr<CCountedPtr<int> >}]",
         "static const char *TSignatureIDString<CMemoryBufferBlock, int, int &, const char *, unsigned long, long long, "
         "unsigned short, void *volatile, const int *const *, int (*)(int), CCountedPtr<CCountedPtr<int>>>::Get() "
         "[TYPES = <CMemoryBufferBlock, int, int &, const char *, unsigned long, long long, unsigned short, void "
         "*volatile, const int *const *, int (*)(int), CCountedPtr<CCountedPtr<int>>>]",
         "static const char *TSignatureIDString<CMemoryBufferBlock, int, int &, const char *, unsigned long, long long, "
         "unsigned short, void *volatile, const int *const *, int (*)(int), CCountedPtr<CCountedPtr<int> > >::Get() "
         "[TYPES = <CMemoryBufferBlock, int, int &, const char *, unsigned long, long long, unsigned short, void "
         "*volatile, const int *const *, int (*)(int), CCountedPtr<CCountedPtr<int>>>]",
         "CMemoryBufferBlock, int, int &, const char *, unsigned long, long long, unsigned short, void *volatile, "
         "const int *const *, int (*)(int), CCountedPtr<CCountedPtr<int> > "},
    };
    for (const CompilerCase& c : cases) {
        // Both raw texts must meet in the same string; comparing them only with each other would
        // miss a change that affects both alike.
        EXPECT_EQ(NormaliseSignatureText(c.gccText), c.normalised);
        EXPECT_EQ(NormaliseSignatureText(c.clangText), c.normalised);
        // The temporary string lives until the end of the full expression, and Piece has copied
        // its part out by then.
        EXPECT_EQ(Piece(NormaliseSignatureText(c.gccText).c_str()), c.piece);
    }
    // Unnormalised, every g++ text would reduce to the same piece.
    EXPECT_EQ(Piece(cases[0].gccText), "TYPES");
    EXPECT_EQ(Piece(cases[1].gccText), "TYPES");
    // Text without the expected shape comes back unchanged.
    EXPECT_EQ(NormaliseSignatureText("something else"), "something else");
}

TEST(SignatureText, TheCompiledTextIsInTheCommonForm)
{
    // Compares the characters, so it holds on either compiler only if Get already answers the
    // normalised form.
    EXPECT_STREQ(TSignatureIDString<CAbstractFrameLibrary>::Get(),
                 "static const char *TSignatureIDString<CAbstractFrameLibrary>::Get() [TYPES = "
                 "<CAbstractFrameLibrary>]");
    // The source writes the reference without a space, yet the piece has one: the spelling comes
    // from the normalised text, not from the source.
    EXPECT_EQ(Piece(TSignatureIDString<UInteropStatics, const CCountedPtr<CRelayLogger>&>::Get()),
              "UInteropStatics, const CCountedPtr<CRelayLogger> &");
    EXPECT_EQ(Piece(TSignatureIDString<TResamplingFilterCoefficients<short>>::Get()),
              "TResamplingFilterCoefficients<short> ");
    EXPECT_EQ(Piece(TSignatureIDString<TResamplingFilterCoefficients<float>>::Get()),
              "TResamplingFilterCoefficients<float> ");
    // Different types must give different pieces, or their registrations could not be told apart
    // by this text.
    EXPECT_NE(Piece(TSignatureIDString<CMetalLibrary>::Get()), Piece(TSignatureIDString<CCoreVideoLibrary>::Get()));
    // Compares the two pointers, not the characters: repeated calls for one instance must answer
    // the same address.
    EXPECT_EQ(TSignatureIDString<CMetalLibrary>::Get(), TSignatureIDString<CMetalLibrary>::Get());
}

// At namespace scope because the release runs at exit, when the locals of the test are long gone.
int gRegistrations = 0;
int gReleases = 0;

TEST(GuardedRegistration, RegistersOncePerGuard)
{
    // Zero means not registered yet. The first call changes the guard, so the second one finds it
    // set, runs nothing and answers false.
    unsigned char guard = 0;
    EXPECT_TRUE(RunGuardedRegistration(guard, [] { ++gRegistrations; }, [] { ++gReleases; }));
    EXPECT_FALSE(RunGuardedRegistration(guard, [] { ++gRegistrations; }, [] { ++gReleases; }));
    EXPECT_EQ(gRegistrations, 1);
    EXPECT_EQ(gReleases, 0);  // the release runs at exit
    // The key texts are spelled out here, so a changed constant fails the test.
    EXPECT_STREQ(kAppVarKeyDynamicCast, "@DC");
    EXPECT_STREQ(kAppVarKeyConstructor, "@CT");
    EXPECT_STREQ(kAppVarKeySingleton, "@ST");
}

} // namespace
