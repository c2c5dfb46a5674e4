/*
 * Encodes an RGB picture through libpng into a temporary file and moves it into place once every
 * step has succeeded. WriteRGB owns the file and its cleanup, while Encode owns the libpng
 * structures and frees them on each of its exits.
 */
#include "engine/buffers/KTAVPNGWriter.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by long jump; this writes the whole file inside one
// such frame, with nothing that needs unwinding.
bool Encode(FILE* file, const uint8_t* rows, int32_t width, int32_t height, int32_t bytesPerRow)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_const_bytep> rowPointers(static_cast<size_t>(height));
    // Rows may be padded: at width 100 and 320 bytes per row, row 2 starts at byte 640 and the
    // last 20 bytes of each row are ignored.
    for (int32_t y = 0; y < height; ++y)
        rowPointers[static_cast<size_t>(y)] = rows + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow);
    // An error in a libpng call below lands here a second time with a nonzero value. The row
    // pointers are built earlier, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // BT.709 primaries with the D65 white point.
    png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    // This writes out the header chunks, so size, colour type and primaries must be set before it.
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rowPointers.data()), static_cast<png_uint_32>(height));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool KTAVPNGWriter::WriteRGB(const std::string& path, const uint8_t* rows, int32_t width, int32_t height,
                             int32_t bytesPerRow)
{
    if (!rows || width <= 0 || height <= 0 || bytesPerRow < 3 * width || path.empty())
        return false;
    const size_t slash = path.rfind('/');
    // "a.png" gives ".", "/a.png" gives "/" and "/x/a.png" gives "/x". Rename cannot cross file
    // systems, hence the target's own folder.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string temporary = folder + "/.png-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    // mkstemp replaces the X's in place, so it needs a writable, terminated copy.
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    temporary.assign(name.data());
    // mkstemp creates the file for its owner alone; this lets others read it.
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = Encode(file, rows, width, height, bytesPerRow);
    // Each call stands left of && so that it runs even after a failure, and the file gets closed.
    // Flushing comes first because fsync does not see stdio's buffer.
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
