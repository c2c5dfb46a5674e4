/*
 * Checks that shared libraries are loaded on first use and that failures are reported as text.
 * LazyLibrary is tried directly with an absent library and with the maths library. The codec and
 * HTTP wrappers are each run in a child process, which compares its memory map before and after
 * the first call.
 */
#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/lazylibs/LazyCurl.h"
#include "platform/lazylibs/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Linux lists a process's mapped files here. The match is on part of the path, so a name without
// its version suffix is enough.
bool IsMapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(name) != std::string::npos;
}

TEST(LazyLibraryTest, AMissingLibraryOrFunctionAnswersNullAndSaysWhich)
{
    LazyLibrary missing("libpontaro-no-such-library.so.1");
    // Construction alone tries nothing, so there is no error yet.
    EXPECT_EQ(missing.Error(), "");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.Symbol("cos"), nullptr);
    EXPECT_EQ(missing.Error().rfind("libpontaro-no-such-library.so.1 could not be opened: ", 0), 0u)
        << missing.Error();

    LazyLibrary maths("libm.so.6");
    EXPECT_NE(maths.Symbol("cos"), nullptr);
    EXPECT_EQ(maths.Error(), "");
    EXPECT_EQ(maths.Symbol("pontaro_no_such_function"), nullptr);
    EXPECT_EQ(maths.Error(), "libm.so.6 has no pontaro_no_such_function");
    // A failed lookup does not spoil the open library: later lookups still work.
    EXPECT_NE(maths.Symbol("sin"), nullptr);
}

// In a child of its own, so that no earlier test has opened the library.
TEST(LazyLibraryTest, CodecLibraryIsOpenedByTheFirstSessionThatAsks)
{
    // The exit code names the step that failed: 1 mapped too early, 2 not mapped after use, 3
    // decoder not opened, 4 an error left behind.
    EXPECT_EXIT(
        {
            if (IsMapped("libavcodec"))
                std::exit(1);
            const AVCodec* decoder = LazyAVCodec::avcodec_find_decoder(AV_CODEC_ID_H264);
            AVCodecContext* context = LazyAVCodec::avcodec_alloc_context3(decoder);
            const bool opened = context != nullptr && LazyAVCodec::avcodec_open2(context, decoder, nullptr) == 0;
            LazyAVCodec::avcodec_free_context(&context);
            std::exit(!IsMapped("libavcodec") ? 2 : !opened ? 3 : !LazyAVCodec::Error().empty() ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LazyLibraryTest, HttpLibraryIsOpenedByTheFirstTransfer)
{
    // Setting the URL starts no transfer, so no server has to listen. The exit codes follow the
    // codec test, with 3 for a handle or option that failed.
    EXPECT_EXIT(
        {
            if (IsMapped("libcurl"))
                std::exit(1);
            CURL* curl = LazyCurl::EasyInit();
            const bool set = curl != nullptr && LazyCurl::EasySetopt(curl, CURLOPT_URL, "http://127.0.0.1/") == CURLE_OK;
            if (curl != nullptr)
                LazyCurl::EasyCleanup(curl);
            std::exit(!IsMapped("libcurl") ? 2 : !set ? 3 : !LazyCurl::Error().empty() ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
