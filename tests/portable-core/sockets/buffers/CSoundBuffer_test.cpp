/*
 * Checks that one buffer can be used as a sound socket and as a data socket, for pushing and for
 * pulling, with the same frames behind each view. Frames written through one face are read back
 * through others, at a position inside the buffer and at its last frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/buffers/CSoundBuffer.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

// Stereo 16-bit frames (sample format 2): 4 bytes a frame.
CSoundTraits Stereo16() { return CSoundTraits(CSampleType(2), 2, 48000); }

}  // namespace

TEST(CSoundBuffer, EveryFaceReachesTheOneBuffer)
{
    CCountedPtr<CSoundBuffer> buffer(new CSoundBuffer(Stereo16(), 64));
    CSoundPushSocket& soundPush = *buffer;
    CSoundPullSocket& soundPull = *buffer;
    // CDataPullSocket can be reached through CDataBuffer and through CSoundPullSocket; the cast
    // picks the first path.
    CDataPullSocket& dataPull = static_cast<CDataBuffer&>(*buffer);
    CDataPushSocket& dataPush = static_cast<CDataBuffer&>(*buffer);
    EXPECT_EQ(soundPull.mFrameSize, 4);
    EXPECT_EQ(soundPush.GetChannelCount(), 2);
    for (Int64 count : {dataPull.GetFrameCount(), static_cast<CDataPullSocket&>(soundPull).GetFrameCount()})
        EXPECT_EQ(count, 64);

    std::vector<int16_t> in = {100, -100, 200, -200, 300, -300};
    CSocketWriteRequest write(10, 3, FramesAt(in.data(), soundPush));
    EXPECT_EQ(static_cast<CDataPushSocket&>(soundPush).Write(write), 3);

    for (CDataPullSocket* face : {&dataPull, static_cast<CDataPullSocket*>(&soundPull)}) {
        std::vector<int16_t> out(6, 0);
        CSocketReadRequest read(10, 3, FramesAt(out.data(), *face));
        EXPECT_EQ(face->Read(read), 3);
        EXPECT_EQ(out, in);
    }
    std::vector<int16_t> more = {1, 2};
    // Frame 63 is the last of 64, so one frame just fits; it goes in by the data face and comes
    // out by the sound face.
    CSocketWriteRequest second(63, 1, FramesAt(more.data(), dataPush));
    EXPECT_EQ(dataPush.Write(second), 1);
    std::vector<int16_t> back(2, 0);
    CSocketReadRequest read(63, 1, FramesAt(back.data(), soundPull));
    EXPECT_EQ(static_cast<CDataPullSocket&>(soundPull).Read(read), 1);
    EXPECT_EQ(back, more);
}
