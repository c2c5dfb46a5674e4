/*
 * Runs ffmpeg or mpeg2dec through the shell, reads the video from standard output and cuts it into
 * planes. Decode takes the frame size from the committed listing and hands frames out only after
 * their count and each MD5 have matched it. The two raw-video functions take a stream from memory
 * instead, pass it through a temporary file and have no listing to compare with. Failure is an
 * empty optional, and error may be null everywhere.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"

#include "tests/support/decoderkernels/CFrameMd5File.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Gives the command's standard output; standard error is left to the redirection in the command
// itself. A command that succeeds but prints nothing gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> RunAndRead(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // The pipe is drained to its end before pclose: a decoder writes far more than a pipe holds
    // and would block, or be stopped by SIGPIPE, if reading ended early.
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // pclose waits for the child, so its status is known only here. Output already collected from
    // a command that failed is dropped.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return bytes;
}

// Single quotes keep the shell from splitting or expanding a path; s must hold no single quote of
// its own.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// Asks the shell whether the program is on the PATH. It does not run the decoder, so this tells
// nothing about its version or output.
bool CMpegFixtureDecodes::Available(Decoder decoder)
{
    const char* probe = decoder == Decoder::Ffmpeg ? "command -v ffmpeg >/dev/null 2>&1"
                                                   : "command -v mpeg2dec >/dev/null 2>&1";
    return std::system(probe) == 0;
}

std::optional<std::vector<MpegDecodedFrame>> CMpegFixtureDecodes::Decode(const std::string& streamPath,
                                                                         Decoder decoder, std::string* error)
{
    // For "clips/a.m2v" the base is "clips/a" and the ffmpeg listing "clips/a.ffmpeg.framemd5".
    const std::string base = streamPath.substr(0, streamPath.rfind('.'));
    const std::string listingPath = base + (decoder == Decoder::Ffmpeg ? ".ffmpeg.framemd5" : ".mpeg2dec.framemd5");
    std::string why;
    const std::optional<CFrameMd5File> listing = CFrameMd5File::Load(listingPath, &why);
    if (!listing || listing->Frames().empty()) {
        Fail(error, listingPath + ": " + why);
        return std::nullopt;
    }
    const std::optional<std::string> dimensions = listing->HeaderValue("dimensions 0");
    int width = 0, height = 0;
    if (!dimensions || std::sscanf(dimensions->c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        Fail(error, listingPath + ": no dimensions");
        return std::nullopt;
    }
    // The first frame's size stands for the whole stream: the output is cut in steps of this many
    // bytes.
    const int64_t frameBytes = listing->Frames()[0].size;
    // The picture's size and chroma format come from the planar listing (an mpeg2dec PGM is
    // as wide as the picture and as high as its luma and chroma lines together).
    int64_t planarBytes = frameBytes;
    // A 352x288 picture in 4:2:0 comes as a 352x432 PGM. Its height alone does not tell luma from
    // chroma, so width and height are overwritten here with those of the planar listing.
    if (decoder == Decoder::Mpeg2dec) {
        const std::optional<CFrameMd5File> planar = CFrameMd5File::Load(base + ".ffmpeg.framemd5", &why);
        const std::optional<std::string> d = planar ? planar->HeaderValue("dimensions 0") : std::nullopt;
        if (!d || planar->Frames().empty() || std::sscanf(d->c_str(), "%dx%d", &width, &height) != 2) {
            Fail(error, base + ".ffmpeg.framemd5: " + why);
            return std::nullopt;
        }
        planarBytes = planar->Frames()[0].size;
    }

    const std::string command =
        decoder == Decoder::Ffmpeg
            ? "ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -flags +bitexact -idct simple -i " +
                  Quoted(streamPath) + " -fps_mode passthrough -f rawvideo - 2>/dev/null"
            : "mpeg2dec -c -o pgmpipe " + Quoted(streamPath) + " 2>/dev/null";
    const std::optional<std::vector<uint8_t>> bytes = RunAndRead(command);
    if (!bytes) {
        Fail(error, "the decoder failed: " + command);
        return std::nullopt;
    }

    // Cut the output into frames: raw planar frames, or PGM images with a text header each.
    std::vector<std::span<const uint8_t>> frames;
    // The spans collected below point into bytes, which therefore has to outlive them; the planes
    // are copied out before the function returns.
    size_t at = 0;
    while (at < bytes->size()) {
        // The header ends after its fourth blank or newline: "P5\n352 432\n255\n" is 15 bytes, so
        // the samples start 15 bytes on. Only the header is scanned, as samples may have the
        // values of a blank or newline too.
        if (decoder == Decoder::Mpeg2dec) {
            int fields = 0;
            size_t p = at;
            while (p < bytes->size() && fields < 4) {
                if ((*bytes)[p] == ' ' || (*bytes)[p] == '\n')
                    ++fields;
                ++p;
            }
            at = p;  // "P5\n<w> <h>\n255\n"
        }
        // A cut-off last frame is not kept, and the count check below then reports it.
        if (at + size_t(frameBytes) > bytes->size())
            break;
        frames.push_back(std::span<const uint8_t>(bytes->data() + at, size_t(frameBytes)));
        at += size_t(frameBytes);
    }
    // This has to come before the loop below, which uses one index for both lists.
    if (frames.size() != listing->Frames().size()) {
        Fail(error, "the decoder gave " + std::to_string(frames.size()) + " frames, the listing has " +
                        std::to_string(listing->Frames().size()));
        return std::nullopt;
    }

    std::vector<MpegDecodedFrame> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The MD5 covers the samples only; the PGM header was skipped above.
        if (CFrameMd5File::Md5Hex(frames[i]) != listing->Frames()[i].md5) {
            Fail(error, "frame " + std::to_string(i) + " differs from " + listingPath);
            return std::nullopt;
        }
        MpegDecodedFrame f;
        f.displayIndex = int(i);
        // 1.5, 2 or 3 bytes a pixel: 4:2:0, 4:2:2 or 4:4:4.
        const int64_t luma = int64_t(width) * height;
        f.width = width;
        f.height = height;
        // Whole-number comparisons replace the fractions. With 352x288, luma is 101376 bytes:
        // 152064 bytes a frame give 176x144 chroma, 202752 give 176x288 and 304128 give 352x288.
        f.chromaWidth = planarBytes == 3 * luma ? width : (width + 1) / 2;
        f.chromaHeight = planarBytes * 2 == 3 * luma ? (height + 1) / 2 : height;
        if (decoder == Decoder::Ffmpeg) {
            const size_t y = size_t(luma), c = size_t(f.chromaWidth) * size_t(f.chromaHeight);
            f.planes[0].assign(frames[i].begin(), frames[i].begin() + y);
            f.planes[1].assign(frames[i].begin() + y, frames[i].begin() + y + c);
            f.planes[2].assign(frames[i].begin() + y + c, frames[i].begin() + y + 2 * c);
        } else {
            // The PGM holds luma, then per chroma line Cb and Cr side by side.
            const size_t lumaBytes = size_t(f.width) * size_t(f.height);
            f.planes[0].assign(frames[i].begin(), frames[i].begin() + lumaBytes);
            for (int line = 0; line < f.chromaHeight; ++line) {
                // Chroma lines have the pitch of the PGM, the full width: at width 352 with halved
                // chroma, bytes 0 to 175 are Cb and 176 to 351 are Cr.
                const uint8_t* row = frames[i].data() + lumaBytes + size_t(line) * size_t(width);
                f.planes[1].insert(f.planes[1].end(), row, row + f.chromaWidth);
                f.planes[2].insert(f.planes[2].end(), row + f.chromaWidth, row + 2 * f.chromaWidth);
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<std::vector<uint8_t>> CMpegFixtureDecodes::FfmpegRawVideo(std::span<const uint8_t> stream,
                                                                        std::string* error)
{
    char path[] = "/tmp/pontaro-mpeg-XXXXXX.m2v";
    // mkstemps writes the unique name into path itself, hence the array rather than a literal; 4
    // is the length of the ".m2v" suffix it must keep.
    const int fd = mkstemps(path, 4);
    if (fd < 0) {
        Fail(error, "no temporary file");
        return std::nullopt;
    }
    // A short write counts as a failure, so that ffmpeg never decodes a truncated stream.
    const bool written = write(fd, stream.data(), stream.size()) == ssize_t(stream.size());
    close(fd);
    std::optional<std::vector<uint8_t>> bytes;
    std::string log = std::string(path) + ".log";
    if (written) {
        // Any message the decoder prints (a damaged macroblock, say) fails the run. (Its
        // explode mode is not used: it refuses the packet that holds a lone first field.)
        bytes = RunAndRead("ffmpeg -hide_banner -loglevel error -nostdin -threads 1 "
                           "-flags +bitexact -idct simple -f mpegvideo -i " + Quoted(path) +
                           " -fps_mode passthrough -f rawvideo - 2>" + Quoted(log));
        // The log is read whether or not ffmpeg succeeded, because both outcomes below quote it.
        std::vector<uint8_t> messages;
        if (FILE* f = std::fopen(log.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                messages.push_back(uint8_t(c));
            std::fclose(f);
        }
        // ffmpeg can report damage and still exit with 0, so the exit status alone is not enough.
        // At log level "error" ordinary notices stay out of the log.
        if (bytes && !messages.empty()) {
            Fail(error, "ffmpeg: " + std::string(messages.begin(), messages.end()));
            bytes.reset();
        } else if (!bytes) {
            Fail(error, "ffmpeg failed: " + std::string(messages.begin(), messages.end()));
        }
    }
    unlink(path);
    unlink(log.c_str());
    return bytes;
}

// Takes the size from each image's own header, unlike Decode, and reorders the samples into planar
// frames. Success rests on the exit status, since the messages are discarded.
std::optional<std::vector<uint8_t>> CMpegFixtureDecodes::Mpeg2decRawVideo(std::span<const uint8_t> stream,
                                                                          std::string* error)
{
    char path[] = "/tmp/pontaro-mpeg-XXXXXX.m2v";
    const int fd = mkstemps(path, 4);
    if (fd < 0) {
        Fail(error, "no temporary file");
        return std::nullopt;
    }
    const bool written = write(fd, stream.data(), stream.size()) == ssize_t(stream.size());
    close(fd);
    const std::optional<std::vector<uint8_t>> bytes =
        written ? RunAndRead("mpeg2dec -c -o pgmpipe " + Quoted(path) + " 2>/dev/null") : std::nullopt;
    unlink(path);
    if (!bytes) {
        Fail(error, "mpeg2dec failed");
        return std::nullopt;
    }
    // PGM images "P5\n<w> <h>\n255\n": luma, then per chroma line Cb and Cr side by side.
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < bytes->size()) {
        int width = 0, lines = 0, consumed = 0;
        // sscanf needs a terminated string, which the image data is not, so a piece of at most 32
        // bytes is copied.
        const std::string header(reinterpret_cast<const char*>(bytes->data() + at),
                                 std::min<size_t>(32, bytes->size() - at));
        // %n is not counted in the result, so 2 means both sizes were read. consumed stays 0
        // unless "255" matched as well.
        if (std::sscanf(header.c_str(), "P5 %d %d 255%n", &width, &lines, &consumed) != 2 || consumed == 0 ||
            width <= 0 || lines % 3 != 0) {
            Fail(error, "mpeg2dec gave no 4:2:0 PGM image");
            return std::nullopt;
        }
        // The one byte after "255" is stepped over by hand: white space in the format would also
        // swallow first samples that look like blanks.
        at += size_t(consumed) + 1;
        // Luma is two thirds of the lines: 432 give 288, which leaves 144 chroma lines.
        const int height = lines / 3 * 2;
        if (at + size_t(width) * size_t(lines) > bytes->size())
            break;
        const uint8_t* image = bytes->data() + at;
        out.insert(out.end(), image, image + size_t(width) * size_t(height));
        for (int plane = 0; plane < 2; ++plane)
            for (int line = 0; line < height / 2; ++line) {
                // Plane 0 is the left half of the chroma lines, plane 1 the right half. At 352x288
                // the first Cr line starts in row 288 at byte 176.
                const uint8_t* row = image + size_t(width) * size_t(height + line) + size_t(plane * width / 2);
                out.insert(out.end(), row, row + width / 2);
            }
        at += size_t(width) * size_t(lines);
    }
    return out;
}
