/*
 * Checks how names of the UMVBlit and UMVConvert families are split into the fields of a
 * UMVFunctionVariant, and which names are refused. One table pairs accepted names with the fields
 * they must yield; a second lists names for which the parser must return nothing. The last test
 * looks names up through an MTLLibrary, where the same grammar decides which members of an
 * admitted family can be had.
 */
#include "portable-core/frames/metal/shaders/UMVFunctionVariant.h"

#include <gtest/gtest.h>

#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLLibrary.h"
#include "portable-core/frames/metal/shaders/UMVShaderFunctions.h"

namespace {

TEST(UMVFunctionVariant, NamesOfTheGrammarParse)
{
    // One accepted name and the fields it must give. In UMVConvert_YUYV_111_half_float_read_false
    // the prefix gives blit = false, 111 means three planes of one channel each, half is the
    // output type, read gives sample = false and the last word gives matrix = false. The float
    // before read has no field here.
    struct Case {
        const char* name;
        bool blit;
        UMVFunctionVariant::Layout layout;
        int planes;
        int channels[4];
        const char* outputType;
        bool sample;
        bool matrix;
    };
    const Case cases[] = {
        {"UMVBlit_Base_12_float_sample_true", true, UMVFunctionVariant::kBase, 2, {1, 2}, "", true, true},
        {"UMVConvert_Base_12_float_float_sample_true", false, UMVFunctionVariant::kBase, 2, {1, 2}, "float", true,
         true},
        {"UMVConvert_Base_4_float_float_read_true", false, UMVFunctionVariant::kBase, 1, {4}, "float", false, true},
        {"UMVBlit_UYVY_4_float_read_true", true, UMVFunctionVariant::kUYVY, 1, {4}, "", false, true},
        {"UMVConvert_YUYV_111_half_float_read_false", false, UMVFunctionVariant::kYUYV, 3, {1, 1, 1}, "half",
         false, false},
        {"UMVBlit_Base_0_float_read_false", true, UMVFunctionVariant::kBase, 0, {}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UMVFunctionVariant> v = ParseUMVFunctionName(c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->blit, c.blit);
        EXPECT_EQ(v->layout, c.layout);
        // Ends the test on a mismatch, so channels are compared only once the plane counts agree.
        // Slots past the count are not looked at.
        ASSERT_EQ(v->sourcePlaneCount, c.planes);
        for (int k = 0; k < c.planes; ++k)
            EXPECT_EQ(v->sourceChannels[k], c.channels[k]);
        EXPECT_EQ(v->outputType, c.outputType);
        EXPECT_EQ(v->sample, c.sample);
        EXPECT_EQ(v->matrix, c.matrix);
    }
}

TEST(UMVFunctionVariant, NamesOutsideTheGrammarAreRefused)
{
    // An empty channel field is refused, while the single digit 0 in the table above is accepted
    // and means no source planes.
    const char* const names[] = {
        "UMVConvert_Base_4_<null>_float_read_true",  // an output type without a name
        "UMVBlit_Base_4_<null>_read_true",
        "UMVConvert_Base_4_float_read_true",          // the compute form lacks its output type
        "UMVBlit_Base_4_float_float_read_true",       // the render form has none
        "UMVBlit_Tiled_4_float_read_true",
        "UMVBlit_Base_5_float_read_true",             // no plane has five channels
        "UMVBlit_Base_11111_float_read_true",         // at most four planes
        "UMVBlit_Base__float_read_true",
        "UMVBlit_Base_4_float_filter_true",
        "UMVBlit_Base_4_float_read_maybe",
        "UMVBlit_Vertex",
        "UMVCopy_Base_4_float_read_true",
        "",
    };
    for (const char* name : names)
        EXPECT_FALSE(ParseUMVFunctionName(name)) << name;
}

// A library admitting the families hands out functions only for names that
// parse; the rest are missing, as an absent function is.
TEST(UMVShaderFunctions, LibrariesOfferOnlyNamesThatParse)
{
    RegisterUMVShaderFunctions();
    // UMVBlit_Vertex is found although the parser refuses that name, so it does not depend on the
    // grammar.
    const MTLLibrary library({"UMVBlit_Vertex", "UMVBlit_*", "UMVConvert_*"});
    const std::shared_ptr<MTLFunction> vertex = library.newFunctionWithName("UMVBlit_Vertex");
    ASSERT_TRUE(vertex);
    EXPECT_EQ(vertex->functionType(), MTLFunctionType::Vertex);
    const std::shared_ptr<MTLFunction> fragment = library.newFunctionWithName("UMVBlit_Base_12_float_sample_true");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->functionType(), MTLFunctionType::Fragment);
    EXPECT_NE(fragment->GetContext(), nullptr);
    const std::shared_ptr<MTLFunction> kernel =
        library.newFunctionWithName("UMVConvert_Base_12_float_float_sample_true");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->functionType(), MTLFunctionType::Kernel);
    // The name fits the UMVConvert_* pattern, so being admitted by the library is not enough.
    EXPECT_FALSE(library.newFunctionWithName("UMVConvert_Base_12_<null>_float_sample_true"));
    EXPECT_TRUE(AreUMVShaderFunctionsRegistered());
}

}  // namespace
