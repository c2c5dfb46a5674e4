/*
 * Tests the WAV and AIFF-C writers and the WAV reader, in memory byte by byte and on disk against
 * sox and ffmpeg. Sound goes through WriteSound into a writer set on top of a byte socket, and
 * ReadSound takes it from a reader on such a socket; SampleBytes supplies samples and ThrownBy
 * catches the codes that constructors throw. Unless told to flush after each write, a writer
 * brings its header up to date on a flush or on destruction, so a test must cause one of these
 * before it judges the sizes in the header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/endpoints/CAIFFSoundOutputSocket.h"
#include "portable-core/sockets/endpoints/CDataFILESocket.h"
#include "portable-core/sockets/endpoints/CDataTossSocket.h"
#include "portable-core/sockets/endpoints/CWAVSoundInputSocket.h"
#include "portable-core/sockets/endpoints/CWAVSoundOutputSocket.h"
#include "portable-core/sound/CSampleType.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/endpoints/WavHeaderBuilder.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using namespace socket_fixtures;
using Bytes = std::vector<uint8_t>;

namespace {

// To the sockets beneath them sound files are plain bytes: the writers and the reader refuse a
// source or sink with wider frames, and header offsets double as frame positions.
CDataTraits ByteTraits()
{
    CDataTraits traits = Int32Traits();
    traits.mFrameSize = 1;
    return traits;
}

// The sound sockets see this buffer as their file. It grows from nothing, and empty content leaves
// it untouched, so a writer starts at byte 0.
CCountedPtr<CDataBuffer> MemoryFile(const Bytes& content)
{
    CCountedPtr<CDataBuffer> buffer(new CDataBuffer(ByteTraits(), 0, CDataBuffer::kGrowable, CSidebandList(), 0, 0));
    if (!content.empty()) {
        CSocketWriteRequest write(0, static_cast<Int64>(content.size()),
                                  FramesAt(const_cast<uint8_t*>(content.data()), ByteTraits()));
        static_cast<CDataPushSocket&>(*buffer).Write(write);
    }
    return buffer;
}

// Returns a copy, so a snapshot taken before a flush stays as it was. It copies from the first
// byte of the block, which holds as long as nothing has been dropped from the buffer's head.
Bytes ContentOf(CDataBuffer& buffer)
{
    const Int64 n = static_cast<CDataPullSocket&>(buffer).GetFrameCount();
    const auto* data = static_cast<const uint8_t*>(buffer.GetBlock().mData);
    return n > 0 ? Bytes(data, data + n) : Bytes();
}

// Deterministic sample bytes; float formats get a sine so that every value is a number.
Bytes SampleBytes(int format, int channels, Int64 frames)
{
    const CSampleType type(format);
    const size_t size = static_cast<size_t>(frames * channels * type.GetBytesPerSample());
    Bytes bytes(size);
    if (type.IsFloat()) {
        const bool isDouble = type.GetBytesPerSample() == 8;
        for (size_t i = 0; i < size / type.GetBytesPerSample(); ++i) {
            const double v = 0.5 * std::sin(0.01 * static_cast<double>(i));
            // Holds the value in host order; the loop below turns it round for byte order 2, which
            // yields big-endian bytes on a little-endian host.
            uint8_t raw[8];
            if (isDouble) {
                std::memcpy(raw, &v, 8);
            } else {
                const float f = static_cast<float>(v);
                std::memcpy(raw, &f, 4);
            }
            const int n = type.GetBytesPerSample();
            for (int b = 0; b < n; ++b)  // stored in the format's own byte order
                bytes[i * n + b] = type.GetByteOrder() == 2 ? raw[n - 1 - b] : raw[b];
        }
        return bytes;
    }
    // Seeded from format and channel count, so a case gets the same bytes in each run.
    uint32_t state = 0x12345u + static_cast<uint32_t>(format * 7 + channels);
    for (auto& b : bytes) {
        // A linear congruential step that wraps modulo 2^32. The top byte is used because the low
        // bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Writes whole frames, as the socket's own traits define them, and returns how many were taken;
// bytes after the last whole frame are not sent. The code comes back through result if asked for,
// as a request may fall short without throwing.
Int64 WriteSound(CSoundPushSocket& socket, const Bytes& bytes, Int64 position = kSequential, int32_t* result = nullptr)
{
    CDataTraits traits = static_cast<const CDataTraits&>(socket);
    const Int64 frames = static_cast<Int64>(bytes.size()) / traits.mFrameSize;
    CSocketWriteRequest request(position, frames, FramesAt(const_cast<uint8_t*>(bytes.data()), traits));
    const Int64 n = socket.Write(request);
    if (result)
        *result = request.mResult;
    return n;
}

// Returns just the bytes that were read, so a comparison covers length as well as content and a
// test may ask for more than there is.
Bytes ReadSound(CSoundPullSocket& socket, Int64 position, Int64 frames, int32_t* result = nullptr)
{
    const int32_t frameSize = static_cast<const CDataTraits&>(socket).mFrameSize;
    Bytes bytes(static_cast<size_t>(frames * frameSize));
    CSocketReadRequest request(position, frames, FramesAt(bytes.data(), static_cast<const CDataTraits&>(socket)));
    const Int64 n = socket.Read(request);
    if (result)
        *result = request.mResult;
    // A negative count becomes an empty result; cast to size_t it would ask for an enormous size.
    bytes.resize(static_cast<size_t>(std::max<Int64>(n, 0) * frameSize));
    return bytes;
}

// 0 means that nothing was thrown. The object under test is built inside make, because a
// constructor has no return value to carry its code. Exceptions of another type pass through and
// fail the test.
int32_t ThrownBy(const std::function<void()>& make)
{
    try {
        make();
    } catch (int code) {
        return code;
    }
    return 0;
}

// A failing command is recorded with its text, but the test goes on with whatever output came
// back.
std::string Shell(const std::string& command)
{
    int status = 0;
    const std::string out = CTestMediaTools::Run(command, status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

// Writes the samples through a writer over a file socket; the writer is
// destroyed at the end, which writes the final header.
template <class Writer>
void WriteFile(const std::string& path, const CSoundTraits& traits, const Bytes& samples)
{
    // Both local references end with this function, the writer's first because it was declared
    // last, so the final header still finds its file, and callers can hand the path to other
    // programs afterwards.
    CCountedPtr<CDataPushSocket> file(new CDataFILESocket(path.c_str(), "w+b", 1));
    CCountedPtr<Writer> writer(new Writer(file, traits, false));
    // A failure here leaves just this function; the calling test goes on.
    ASSERT_EQ(WriteSound(*writer, samples), static_cast<Int64>(samples.size()) / writer->mFrameSize);
}

// A byte sink whose writes all fail short.
class CRefusingByteSink : public CDataPushSocket {
public:
    CRefusingByteSink() { static_cast<CDataTraits&>(*this) = ByteTraits(); }
    int mFlushes = 0;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        // Takes nothing and raises nothing, so the error a test sees comes from the writer
        // noticing the shortfall.
        request.SetResult(0, 0, false);
        return request.Finish();
    }
    int DoFlush(bool) override { return ++mFlushes, 0; }
};

}  // namespace

class SoundFilePeers : public ::testing::Test {
protected:
    CTestTemporaryFolder mFolder{"sound-files"};
};

// --- WAV writer ----------------------------------------------------------

struct WavCase {
    int format;
    int channels;
    int rate;
};

// TestWithParam would bring in a second ::testing::Test base beside the one in SoundFilePeers,
// hence the bare parameter interface.
class WavFilesInPeers : public SoundFilePeers, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavFilesInPeers, ReadBackWithTheirFormatAndBytes)
{
    const WavCase& c = GetParam();
    const CSampleType type(c.format);
    // Even, so that 24-bit mono also gives an even data size (1234 * 3 = 3702) and no RIFF pad
    // byte is needed.
    const Int64 frames = 1234;
    const Bytes samples = SampleBytes(c.format, c.channels, frames);
    const std::string path = mFolder.Path("out.wav");
    WriteFile<CWAVSoundOutputSocket>(path, CSoundTraits(c.format, c.channels, c.rate), samples);

    const int bits = 8 * type.GetBytesPerSample();
    EXPECT_EQ(Shell("soxi -c " + path), std::to_string(c.channels) + "\n");
    EXPECT_EQ(Shell("soxi -r " + path), std::to_string(c.rate) + "\n");
    EXPECT_EQ(Shell("soxi -s " + path), std::to_string(frames) + "\n");
    EXPECT_EQ(Shell("soxi -b " + path), std::to_string(bits) + "\n");
    EXPECT_EQ(Shell("soxi -e " + path), "Signed Integer PCM\n");

    const nlohmann::json probe = CTestMediaTools::Probe("-show_streams", path);
    const auto& stream = probe["streams"][0];
    const std::string codec = "pcm_s" + std::to_string(bits) + "le";
    EXPECT_EQ(stream["codec_name"], codec);
    EXPECT_EQ(stream["channels"], c.channels);
    EXPECT_EQ(stream["sample_rate"], std::to_string(c.rate));
    // Counted in the stream's time base, which for WAV is one sample period, so it equals the
    // frame count.
    EXPECT_EQ(stream["duration_ts"], frames);

    const std::string viaSox = mFolder.Path("sox.raw");
    const std::string viaFfmpeg = mFolder.Path("ffmpeg.raw");
    // Given no encoding, sox writes raw output in that of its input, so the bytes should come
    // through unchanged.
    Shell("sox " + path + " -t raw " + viaSox);
    Shell("ffmpeg -v error -y -i " + path + " -f s" + std::to_string(bits) + "le " + viaFfmpeg);
    // Two independent decoders must return what went in, so a mistake shared by this library's
    // writer and reader cannot hide.
    EXPECT_TRUE(CTestMediaTools::ReadFile(viaSox) == samples);
    EXPECT_TRUE(CTestMediaTools::ReadFile(viaFfmpeg) == samples);
}

std::vector<WavCase> AllWavCases()
{
    std::vector<WavCase> cases;
    for (int format : {kSampleType16, kSampleType24, kSampleType32})
        for (int channels : {1, 2, 6})
            for (int rate : {44100, 48000})
                cases.push_back({format, channels, rate});
    return cases;
}

// Test names may hold just letters, digits and underscores and must differ, so each carries its
// format number, channels and rate, with an ending such as c2r48000.
INSTANTIATE_TEST_SUITE_P(Formats, WavFilesInPeers, ::testing::ValuesIn(AllWavCases()), [](const auto& info) {
    return "f" + std::to_string(info.param.format) + "c" + std::to_string(info.param.channels) + "r" +
           std::to_string(info.param.rate);
});

TEST(CWAVSoundOutputSocket, HeaderFollowsTheHighestFrameWritten)
{
    CCountedPtr<CDataBuffer> file = MemoryFile({});
    CCountedPtr<CWAVSoundOutputSocket> writer(
        new CWAVSoundOutputSocket(CCountedPtr<CDataPushSocket>(file.get()), CSoundTraits(kSampleType16, 2, 48000),
                                  false));
    const Bytes samples = SampleBytes(kSampleType16, 2, 100);
    EXPECT_EQ(WriteSound(*writer, samples, 0), 100);
    const Bytes written = ContentOf(*file);
    // 44 header bytes and 100 frames of 4 bytes. No flush has run yet, so the header's numbers are
    // examined further down.
    ASSERT_EQ(written.size(), 444u);
    EXPECT_TRUE(Bytes(written.begin() + 44, written.end()) == samples);
    // 200 bytes are 50 frames, written over the start again. The count stays at 100 because it
    // follows the highest frame, not the sum of 150.
    EXPECT_EQ(WriteSound(*writer, Bytes(samples.begin(), samples.begin() + 200), 0), 50);
    EXPECT_EQ(writer->GetFramesWritten(), 100);

    EXPECT_EQ(writer->Flush(false), 0);
    const Bytes flushed = ContentOf(*file);
    const Bytes header(flushed.begin(), flushed.begin() + 44);
    // The data size is 100 * 4 = 400, the RIFF size adds the 36 header bytes that follow its own
    // field, and the byte rate is 48000 * 4.
    EXPECT_EQ(wav_header::Le32(header, 4), 436u);
    EXPECT_EQ(wav_header::Le32(header, 40), 400u);
    EXPECT_EQ(wav_header::Le32(header, 28), 192000u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
}

TEST(CWAVSoundOutputSocket, FlushEachWriteKeepsTheHeaderCurrent)
{
    CCountedPtr<CDataBuffer> file = MemoryFile({});
    CCountedPtr<CWAVSoundOutputSocket> writer(new CWAVSoundOutputSocket(
        CCountedPtr<CDataPushSocket>(file.get()), CSoundTraits(kSampleType16Swapped, 1, 8000), true));
    // The writer accepts the swapped format but turns it into WAV's byte order, so its caller must
    // supply samples as GetSampleType says, not as first requested.
    EXPECT_EQ(writer->GetSampleType().GetID(), kSampleType16);
    WriteSound(*writer, SampleBytes(kSampleType16, 1, 10));
    // 10 mono frames of 2 bytes, then 5 more, make 20 and 30 without a call to Flush.
    EXPECT_EQ(wav_header::Le32(ContentOf(*file), 40), 20u);
    WriteSound(*writer, SampleBytes(kSampleType16, 1, 5));
    EXPECT_EQ(wav_header::Le32(ContentOf(*file), 40), 30u);
}

TEST(CWAVSoundOutputSocket, RefusesFormatsSinksAndSizesItCannotDescribe)
{
    CCountedPtr<CDataPushSocket> bytes(new CDataTossSocket(ByteTraits()));
    EXPECT_EQ(ThrownBy([&] { CWAVSoundOutputSocket s(bytes, CSoundTraits(kSampleTypeFloat, 2, 48000), false); }),
              kSocketParameterError);
    CDataTraits words = ByteTraits();
    words.mFrameSize = 2;
    CCountedPtr<CDataPushSocket> wordSink(new CDataTossSocket(words));
    EXPECT_EQ(ThrownBy([&] { CWAVSoundOutputSocket s(wordSink, CSoundTraits(kSampleType16, 2, 48000), false); }),
              kSocketParameterError);

    // 16-bit stereo: a 32-bit data size ends after (2^32 - 1 - 36) / 4 frames.
    CCountedPtr<CWAVSoundOutputSocket> writer(
        new CWAVSoundOutputSocket(bytes, CSoundTraits(kSampleType16, 2, 48000), false));
    // 4294967259 / 4 rounds down to 1073741814 frames. Starting 4 below that reaches the bound
    // with 10 frames instead of 4 GiB of sound.
    const Int64 limit = (0xFFFFFFFFll - 36) / 4;
    int32_t result = 0;
    EXPECT_EQ(WriteSound(*writer, SampleBytes(kSampleType16, 2, 10), limit - 4, &result), 4);
    EXPECT_EQ(result, kSocketIOError);
    // At the limit itself not one frame fits, and the refused frames do not raise the count.
    EXPECT_EQ(WriteSound(*writer, SampleBytes(kSampleType16, 2, 1), limit, &result), 0);
    EXPECT_EQ(result, kSocketIOError);
    EXPECT_EQ(writer->GetFramesWritten(), limit);
}

TEST(CWAVSoundOutputSocket, WithoutASinkEveryTransferFails)
{
    // A missing sink is no error for the constructor; it shows at the first write or flush.
    CCountedPtr<CWAVSoundOutputSocket> writer(
        new CWAVSoundOutputSocket(nullptr, CSoundTraits(kSampleType16, 2, 48000), false));
    int32_t result = 0;
    EXPECT_EQ(WriteSound(*writer, SampleBytes(kSampleType16, 2, 4), kSequential, &result), 0);
    EXPECT_EQ(result, kSocketStateError);
    EXPECT_EQ(writer->Flush(true), kSocketStateError);
}

TEST(CWAVSoundOutputSocket, DestructionSwallowsAFailingHeaderWrite)
{
    CCountedPtr<CRefusingByteSink> sink(new CRefusingByteSink());
    auto* writer = new CWAVSoundOutputSocket(CCountedPtr<CDataPushSocket>(sink.get()),
                                             CSoundTraits(kSampleType16, 2, 48000), false);
    CCountedPtr<CWAVSoundOutputSocket> held(writer);
    // The header write fails before the flush is passed on; otherwise mFlushes would be 2 at the
    // end.
    EXPECT_EQ(ThrownBy([&] { writer->Flush(false); }), kSocketIOError);
    // Dropping the last reference runs the destructor, which tries the header again. An exception
    // leaving a destructor would end the program, so the failure has to stay inside.
    EXPECT_NO_THROW(held = nullptr);
    EXPECT_EQ(sink->mFlushes, 1);  // the base part's final flush still reaches the sink
}

// --- WAV reader ----------------------------------------------------------

TEST(CWAVSoundInputSocket, TakesItsFormatFromTheHeader)
{
    const Bytes data = SampleBytes(kSampleType16, 2, 250);
    const Bytes file = wav_header::Build({2, 48000, 16, static_cast<uint32_t>(data.size())}, data);
    // The temporary buffer lives to the end of the full expression, long enough for the new
    // pointer to take its own reference.
    CCountedPtr<CWAVSoundInputSocket> reader(
        new CWAVSoundInputSocket(CCountedPtr<CDataPullSocket>(MemoryFile(file).get())));
    EXPECT_EQ(reader->GetSampleType().GetID(), kSampleType16);
    EXPECT_EQ(reader->GetChannelCount(), 2);
    EXPECT_EQ(reader->GetSampleRate(), 48000);
    EXPECT_EQ(reader->GetDataOffset(), 44);
    EXPECT_EQ(reader->GetFrameCount(), 250);
    // Frame 10 lies at 44 + 10 * 4 = 84, and 3 frames end at 96.
    EXPECT_TRUE(ReadSound(*reader, 10, 3) == Bytes(file.begin() + 84, file.begin() + 96));
    // Sequential reads continue; nothing past the data chunk is read as sound.
    EXPECT_TRUE(ReadSound(*reader, kSequential, 2) == Bytes(file.begin() + 96, file.begin() + 104));
    int32_t result = 0;
    // Of the 5 frames asked for, 248 and 249 exist: 2 * 4 = 8 bytes, then the end-of-stream code.
    EXPECT_EQ(ReadSound(*reader, 248, 5, &result).size(), 8u);
    EXPECT_EQ(result, kSocketEndOfStream);
}

TEST(CWAVSoundInputSocket, StopsAtTheEndOfTheDataChunk)
{
    const Bytes data = SampleBytes(kSampleType8Unsigned, 1, 10);
    Bytes file = wav_header::Build({1, 8000, 8, 10}, data);
    const Bytes trailer = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    file.insert(file.end(), trailer.begin(), trailer.end());
    // The RIFF size has to take in the added chunk: 44 + 10 + 12 = 66 bytes, less 8, gives 58.
    wav_header::PutLe32(file, 4, static_cast<uint32_t>(file.size() - 8));
    CCountedPtr<CWAVSoundInputSocket> reader(
        new CWAVSoundInputSocket(CCountedPtr<CDataPullSocket>(MemoryFile(file).get())));
    EXPECT_EQ(reader->GetSampleType().GetID(), kSampleType8Unsigned);
    EXPECT_TRUE(ReadSound(*reader, 0, 100) == data);
    int32_t result = 0;
    // -1 is refused as a position, not taken for kSequential.
    EXPECT_TRUE(ReadSound(*reader, -1, 1, &result).empty());
    EXPECT_EQ(result, kSocketParameterError);
}

struct DamagedHeader {
    const char* name;
    std::function<void(Bytes&)> damage;
};

class DamagedWavHeaders : public ::testing::TestWithParam<DamagedHeader> {};

TEST_P(DamagedWavHeaders, AreRefused)
{
    // Valid until the damage is done, so the damage is what causes the refusal.
    Bytes file = wav_header::Build({2, 48000, 16, 400}, SampleBytes(kSampleType16, 2, 100));
    GetParam().damage(file);
    CCountedPtr<CDataPullSocket> source(MemoryFile(file).get());
    EXPECT_EQ(ThrownBy([&] { CWAVSoundInputSocket reader(source); }), kWAVFileRefused);
}

namespace {

// Captures by value, since at and v are gone by the time the test calls the closure.
std::function<void(Bytes&)> Set16(size_t at, uint16_t v)
{
    return [=](Bytes& b) { wav_header::PutLe16(b, at, v); };
}

std::function<void(Bytes&)> Set32(size_t at, uint32_t v)
{
    return [=](Bytes& b) { wav_header::PutLe32(b, at, v); };
}

std::function<void(Bytes&)> Cut(size_t length)
{
    return [=](Bytes& b) { b.resize(length); };
}

}  // namespace

// The offsets are those of the 44-byte header. A cut at 43 is one byte short of it, a RIFF size of
// 435 is one less than 36 + 400, and the mismatches replace a block align of 2 * 2 = 4 and a byte
// rate of 192000.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedWavHeaders,
    ::testing::Values(
        DamagedHeader{"Empty", Cut(0)}, DamagedHeader{"TenBytes", Cut(10)}, DamagedHeader{"ShortHeader", Cut(43)},
        DamagedHeader{"NoRiff", [](Bytes& b) { b[0] = 'X'; }}, DamagedHeader{"NoWave", [](Bytes& b) { b[8] = 'X'; }},
        DamagedHeader{"NoFmt", [](Bytes& b) { b[12] = 'X'; }}, DamagedHeader{"FmtOf18", Set32(16, 18)},
        DamagedHeader{"FloatTag", Set16(20, 3)}, DamagedHeader{"ExtensibleTag", Set16(20, 0xFFFE)},
        DamagedHeader{"DataNotAt36", [](Bytes& b) { b[36] = 'L'; }},
        DamagedHeader{"RiffSmallerThanData", Set32(4, 435)}, DamagedHeader{"NoChannels", Set16(22, 0)},
        DamagedHeader{"NoBlockAlign", Set16(32, 0)}, DamagedHeader{"NoRate", Set32(24, 0)},
        DamagedHeader{"BlockAlignMismatch", Set16(32, 6)}, DamagedHeader{"ByteRateMismatch", Set32(28, 1000)},
        DamagedHeader{"TwelveBits", [](Bytes& b) {
                          // Block align and byte rate are made to fit 12 bits (2 * 12 / 8 = 3 and
                          // 3 * 48000 = 144000), so the sample size itself has to be refused.
                          wav_header::PutLe16(b, 34, 12);
                          wav_header::PutLe16(b, 32, 3);
                          wav_header::PutLe32(b, 28, 144000);
                      }},
        DamagedHeader{"OddRate", [](Bytes& b) {
                          // In 32 bits 0x80000000 * 4 wraps to 0, so a byte rate of 0 would agree
                          // with it in that width; the rate has to be refused for itself.
                          wav_header::PutLe32(b, 24, 0x80000000u);
                          wav_header::PutLe32(b, 28, 0);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CWAVSoundInputSocket, ReadsACutFileUpToItsEnd)
{
    // A recording that stopped before its header was patched again.
    Bytes file = wav_header::Build({2, 48000, 16, 400}, SampleBytes(kSampleType16, 2, 100));
    // Leaves 256 of the 400 data bytes, which is 64 of 100 frames.
    file.resize(300);
    CCountedPtr<CWAVSoundInputSocket> reader(
        new CWAVSoundInputSocket(CCountedPtr<CDataPullSocket>(MemoryFile(file).get())));
    // The count comes from the header, so it can exceed what the source holds; the read then ends
    // early with the end-of-stream code.
    EXPECT_EQ(reader->GetFrameCount(), 100);
    int32_t result = 0;
    EXPECT_TRUE(ReadSound(*reader, 0, 100, &result) == Bytes(file.begin() + 44, file.end()));
    EXPECT_EQ(result, kSocketEndOfStream);
}

TEST(CWAVSoundInputSocket, RefusesMissingAndNonByteSources)
{
    EXPECT_EQ(ThrownBy([] { CWAVSoundInputSocket reader(nullptr); }), kNoxResultInvalidPointer);
    // A source with wider frames gets the parameter error, not the code for a damaged header.
    CCountedPtr<CDataPullSocket> words(new CTestSource(100));
    EXPECT_EQ(ThrownBy([&] { CWAVSoundInputSocket reader(words); }), kSocketParameterError);
}

struct PeerWav {
    const char* name;
    const char* command;  // makes %s
    int format;
    int channels;
};

class PeerWavFiles : public SoundFilePeers, public ::testing::WithParamInterface<PeerWav> {};

TEST_P(PeerWavFiles, ReadFrameForFrame)
{
    const PeerWav& c = GetParam();
    const std::string path = mFolder.Path("peer.wav");
    char command[512];
    // c.command serves as the format string, so it must hold exactly one %s and no other percent
    // sign; anything over 511 characters is cut.
    std::snprintf(command, sizeof(command), c.command, path.c_str());
    Shell(command);
    const Bytes file = CTestMediaTools::ReadFile(path);
    // The reader needs the data chunk at offset 36. If a peer put another chunk before it, the
    // test would lose its premise, so it stops here.
    ASSERT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data") << "not a canonical header";

    CCountedPtr<CDataPullSocket> source(new CDataFILESocket(path.c_str(), "rb", 1));
    CCountedPtr<CWAVSoundInputSocket> reader(new CWAVSoundInputSocket(source));
    EXPECT_EQ(reader->GetSampleType().GetID(), c.format);
    EXPECT_EQ(reader->GetChannelCount(), c.channels);
    const Int64 frames = std::stoll(Shell("soxi -s " + path));
    EXPECT_EQ(reader->GetFrameCount(), frames);

    const std::string raw = mFolder.Path("peer.raw");
    Shell("sox " + path + " -t raw " + raw);
    // Ten frames too many are asked for; equality then shows that the reader stopped where the
    // sound ends.
    EXPECT_TRUE(ReadSound(*reader, 0, frames + 10) == CTestMediaTools::ReadFile(raw));
}

// -bitexact keeps ffmpeg from adding a LIST chunk that names the encoder ahead of the data, which
// would move the data away from offset 36.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerWavFiles,
    ::testing::Values(
        PeerWav{"Sox16Stereo", "sox -n -r 48000 -c 2 -b 16 %s synth 0.25 sine 440", kSampleType16, 2},
        PeerWav{"Sox16Mono", "sox -n -r 44100 -c 1 -b 16 %s synth 0.2 sine 1000", kSampleType16, 1},
        PeerWav{"Sox8Unsigned", "sox -n -r 8000 -c 1 -b 8 -e unsigned-integer %s synth 0.1 sine 300",
                kSampleType8Unsigned, 1},
        PeerWav{"Ffmpeg16Stereo",
                "ffmpeg -v error -y -f lavfi -i sine=f=440:r=48000:d=0.25 -ac 2 -c:a pcm_s16le -bitexact %s",
                kSampleType16, 2},
        PeerWav{"FfmpegU8", "ffmpeg -v error -y -f lavfi -i sine=f=440:r=44100:d=0.1 -c:a pcm_u8 -bitexact %s",
                kSampleType8Unsigned, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- AIFF-C writer --------------------------------------------------------

TEST(CAIFFSoundOutputSocket, WritesAnEmptyHeaderAtOnce)
{
    CCountedPtr<CDataBuffer> file = MemoryFile({});
    CCountedPtr<CAIFFSoundOutputSocket> writer(new CAIFFSoundOutputSocket(
        CCountedPtr<CDataPushSocket>(file.get()), CSoundTraits(kSampleType16, 2, 44100), false));
    // Nothing has been written or flushed yet: the constructor alone produced these bytes.
    const Bytes h = ContentOf(*file);
    ASSERT_EQ(h.size(), 98u);
    // AIFF fields are big-endian. The upper two bytes are widened first, because a byte promotes
    // to int and a shift by 24 could reach its sign bit.
    auto be32 = [&](size_t at) { return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | h[at + 2] << 8 | h[at + 3]; };
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "FORM");
    // 98 bytes less the 8 of the FORM chunk's own id and size.
    EXPECT_EQ(be32(4), 90u);
    EXPECT_EQ(be32(22), 0u);
    EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "sowt");
    EXPECT_EQ(std::string(h.begin() + 60, h.begin() + 64), "sowt");
    EXPECT_EQ(h[72], 0);
    EXPECT_EQ(h[73], 1);
    // An SSND chunk without samples still holds its 4-byte offset and 4-byte block size.
    EXPECT_EQ(be32(86), 8u);
    // 44100 as an 80-bit extended float: the exponent 0x400E is 16383 + 15, and the top 16 bits of
    // the mantissa, 0xAC44, are 44100 itself.
    EXPECT_TRUE(Bytes(h.begin() + 28, h.begin() + 38) == (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(writer->GetDataOffset(), 98);

    WriteSound(*writer, SampleBytes(kSampleType16, 2, 10));
    writer->Flush(false);
    const Bytes after = ContentOf(*file);
    EXPECT_EQ(after.size(), 138u);
    // These are the low bytes of big-endian fields; 10, 130 and 48 each fit in one byte.
    EXPECT_EQ(after[25], 10);           // COMM frames
    EXPECT_EQ(after[7], 90 + 40);       // FORM size
    EXPECT_EQ(after[89], 8 + 40);       // SSND size
}

TEST(CAIFFSoundOutputSocket, RefusesNonByteSinksAndUnknownFormats)
{
    CDataTraits words = ByteTraits();
    words.mFrameSize = 2;
    CCountedPtr<CDataPushSocket> wordSink(new CDataTossSocket(words));
    EXPECT_EQ(ThrownBy([&] { CAIFFSoundOutputSocket s(wordSink, CSoundTraits(kSampleType16, 2, 48000), false); }),
              kSocketParameterError);
    CCountedPtr<CDataPushSocket> bytes(new CDataTossSocket(ByteTraits()));
    // A format with no AIFF-C description gets the same code as a refused WAV header, unlike the
    // sink above with its parameter error.
    EXPECT_EQ(ThrownBy([&] { CAIFFSoundOutputSocket s(bytes, CSoundTraits(kSampleType16Unsigned, 2, 48000), false); }),
              kWAVFileRefused);
    CCountedPtr<CAIFFSoundOutputSocket> unsunk(
        new CAIFFSoundOutputSocket(nullptr, CSoundTraits(kSampleType16, 2, 48000), false));
    EXPECT_EQ(unsunk->Flush(false), kSocketStateError);
}

struct AiffCase {
    int format;
    const char* compression;
    const char* codec;      // what ffprobe reports
    const char* rawFormat;  // ffmpeg's raw format of the same samples
    bool sox;               // sox reads this compression type (it has no "in24" or "in32")
};

class AiffFilesInPeers : public SoundFilePeers, public ::testing::WithParamInterface<AiffCase> {};

TEST_P(AiffFilesInPeers, ReadBackWithTheirFormatAndBytes)
{
    const AiffCase& c = GetParam();
    // Two channels keep the data size even for 8-bit sound too (999 * 2 = 1998), so no pad byte
    // upsets the size check below.
    const int channels = 2;
    const int rate = 48000;
    const Int64 frames = 999;
    const Bytes samples = SampleBytes(c.format, channels, frames);
    const std::string path = mFolder.Path("out.aifc");
    WriteFile<CAIFFSoundOutputSocket>(path, CSoundTraits(c.format, channels, rate), samples);
    const Bytes file = CTestMediaTools::ReadFile(path);
    ASSERT_EQ(file.size(), 98 + samples.size());
    EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), c.compression);

    const nlohmann::json probe = CTestMediaTools::Probe("-show_streams", path);
    const auto& stream = probe["streams"][0];
    EXPECT_EQ(stream["codec_name"], c.codec);
    EXPECT_EQ(stream["channels"], channels);
    EXPECT_EQ(stream["sample_rate"], std::to_string(rate));
    EXPECT_EQ(stream["duration_ts"], frames);
    const std::string viaFfmpeg = mFolder.Path("ffmpeg.raw");
    Shell("ffmpeg -v error -y -i " + path + " -f " + c.rawFormat + " " + viaFfmpeg);
    EXPECT_TRUE(CTestMediaTools::ReadFile(viaFfmpeg) == samples);

    if (c.sox) {
        EXPECT_EQ(Shell("soxi -c " + path), "2\n");
        EXPECT_EQ(Shell("soxi -r " + path), "48000\n");
        EXPECT_EQ(Shell("soxi -s " + path), std::to_string(frames) + "\n");
        const std::string viaSox = mFolder.Path("sox.raw");
        const CSampleType type(c.format);
        if (!type.IsFloat()) {
            // sox has to write the byte order the samples have, or equal sound would compare as
            // different bytes.
            const char* order = type.GetByteOrder() == 2 ? " -B " : " -L ";
            Shell("sox " + path + " -t raw" + order + viaSox);
            EXPECT_TRUE(CTestMediaTools::ReadFile(viaSox) == samples);
        } else {
            // sox carries samples as 32-bit integers, so floats come back to
            // within that resolution.
            Shell("sox " + path + " -t raw -e floating-point -b 64 -L " + viaSox);
            // Little-endian doubles, whatever float size the file itself has.
            const Bytes decoded = CTestMediaTools::ReadFile(viaSox);
            const int n = type.GetBytesPerSample();
            ASSERT_EQ(decoded.size() / 8, samples.size() / n);
            for (size_t i = 0; i < decoded.size() / 8; ++i) {
                uint8_t raw[8];
                // The float cases store their samples big-endian, so reversing the bytes gives the
                // value on a little-endian host.
                for (int b = 0; b < n; ++b)
                    raw[b] = samples[i * n + n - 1 - b];
                double expected;
                if (n == 8) {
                    std::memcpy(&expected, raw, 8);
                } else {
                    float f;
                    std::memcpy(&f, raw, 4);
                    expected = f;
                }
                double got;
                std::memcpy(&got, decoded.data() + 8 * i, 8);
                // One step of a signed 32-bit sample is 2^-31 of full scale, about 4.7e-10, well
                // inside the tolerance.
                ASSERT_NEAR(got, expected, 1e-8) << "sample " << i;
            }
        }
    }
}

// Byte order picks the type for 16 bits, sowt for little-endian and twos for big-endian, but means
// nothing for single bytes, so both 8-bit formats share NONE. The wider formats are listed in
// their swapped, big-endian form.
INSTANTIATE_TEST_SUITE_P(
    Compressions, AiffFilesInPeers,
    ::testing::Values(AiffCase{kSampleType16, "sowt", "pcm_s16le", "s16le", true},
                      AiffCase{kSampleType16Swapped, "twos", "pcm_s16be", "s16be", true},
                      AiffCase{kSampleType8, "NONE", "pcm_s8", "s8", true},
                      AiffCase{kSampleType8Swapped, "NONE", "pcm_s8", "s8", true},
                      AiffCase{kSampleType24Swapped, "in24", "pcm_s24be", "s24be", false},
                      AiffCase{kSampleType32Swapped, "in32", "pcm_s32be", "s32be", false},
                      AiffCase{kSampleTypeFloatSwapped, "fl32", "pcm_f32be", "f32be", true},
                      AiffCase{kSampleTypeDoubleSwapped, "fl64", "pcm_f64be", "f64be", true}),
    [](const auto& info) { return "f" + std::to_string(info.param.format); });
