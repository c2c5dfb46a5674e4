// The placeholder picture: its size and bytes at the NDI output's maximum
// resolution, the byte order both readers take, and where message and device
// name land, found as the areas that differ from the bare background.

#include "application/DXUStatusItemController.h"
#include "platform/appkit/NSGraphicsContext.h"
#include "tests/application/DXUApplicationTest.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::vector<uint8_t> bytes;
    CGSize size;
    int calls = 0;
    // Whether the drawing was still the thread's graphics context when the
    // picture was handed over.
    bool drawingCurrent = false;
};

// The rectangle of pixels that differ between two pictures of one size, top-down.
struct Area {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool empty() const { return left < 0; }
};

Area Difference(const Picture& a, const Picture& b)
{
    Area area;
    const int width = int(a.size.width), height = int(a.size.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * width + x) * 4;
            if (std::equal(a.bytes.begin() + at, a.bytes.begin() + at + 4, b.bytes.begin() + at))
                continue;
            if (area.empty()) {
                area = {x, y, x, y};
                continue;
            }
            area.left = std::min(area.left, x);
            area.right = std::max(area.right, x);
            area.top = std::min(area.top, y);
            area.bottom = std::max(area.bottom, y);
        }
    return area;
}

class DXUStatusItemControllerPlaceholderTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        mController = DXUStatusItemController::controller();
    }
    void SetMaximumResolution(int32_t width, int32_t height)
    {
        KTAVEngineSettings settings = mEngine->GetEngineSettings();
        settings.corvane.maxResolutionWidth = width;
        settings.corvane.maxResolutionHeight = height;
        mEngine->SetSettingsDirectly(settings);
    }
    Picture Draw(const std::optional<std::string>& message, const std::optional<std::string>& name)
    {
        Picture picture;
        mController->_produceNDIPlaceholderImageWithMessage(message, name,
                                                            [&](const std::vector<uint8_t>& bytes, CGSize size) {
                                                                picture.bytes = bytes;
                                                                picture.size = size;
                                                                ++picture.calls;
                                                                picture.drawingCurrent =
                                                                    NSGraphicsContext::currentContext() != nullptr;
                                                            });
        return picture;
    }

    DXUStatusItemControllerPtr mController;
};

TEST_F(DXUStatusItemControllerPlaceholderTest, PictureHasTheMaximumResolutionInRowsOfFourBytesAPixel)
{
    struct Case {
        int32_t width, height;
        size_t bytes;
    };
    for (const Case& c : {Case{1920, 1080, 8294400}, Case{1280, 720, 3686400}, Case{641, 361, 641 * 361 * 4}}) {
        SetMaximumResolution(c.width, c.height);
        const Picture picture = Draw("Searching for Signal…", "Lumicap Calix S");
        EXPECT_EQ(picture.calls, 1) << c.width;
        EXPECT_EQ(picture.bytes.size(), c.bytes) << c.width;
        EXPECT_EQ(picture.size.width, c.width);
        EXPECT_EQ(picture.size.height, c.height);
    }
    // A size no picture can have: no callback rather than a wrong picture.
    SetMaximumResolution(0, 1080);
    EXPECT_EQ(Draw("Searching for Signal…", std::nullopt).calls, 0);
}

TEST_F(DXUStatusItemControllerPlaceholderTest, ThePictureIsHandedOverBeforeTheDrawingEnds)
{
    const Picture picture = Draw("Searching for Signal…", "Lumicap Calix S");
    EXPECT_TRUE(picture.drawingCurrent);
    // Afterwards the thread has no graphics context of the drawing's.
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

TEST_F(DXUStatusItemControllerPlaceholderTest, BackgroundPixelsArePremultipliedBlueGreenRedAlpha)
{
    const Picture picture = Draw(std::nullopt, std::nullopt);
    ASSERT_EQ(picture.bytes.size(), 1920u * 1080u * 4u);
    // The background's top-left pixel is red 0x18, green 0x20, blue 0x30, opaque.
    EXPECT_EQ(std::vector<uint8_t>(picture.bytes.begin(), picture.bytes.begin() + 4),
              (std::vector<uint8_t>{0x30, 0x20, 0x18, 0xFF}));
    const size_t lastRow = 1079u * 1920u * 4u;
    EXPECT_EQ(picture.bytes[lastRow + 3], 0xFF);
}

TEST_F(DXUStatusItemControllerPlaceholderTest, MessageIsCentredAndTheNameSitsOneTextHeightAboveTheBottom)
{
    const Picture background = Draw(std::nullopt, std::nullopt);
    const Area message = Difference(background, Draw("Searching for Signal…", std::nullopt));
    ASSERT_FALSE(message.empty());
    // Centred both ways, to within the glyphs' own side bearings.
    EXPECT_NEAR(message.left, 1919 - message.right, 8);
    EXPECT_NEAR(message.top + message.bottom, 1079, 24);
    EXPECT_LT(message.bottom - message.top, 60);

    const Area name = Difference(background, Draw(std::nullopt, "Lumicap Calix S"));
    ASSERT_FALSE(name.empty());
    EXPECT_NEAR(name.left, 1919 - name.right, 8);
    // Its text box spans [H - 2h, H - h) from the top, h about 1.2 x 22 pixels.
    EXPECT_GT(name.top, 1080 - 2 * 30);
    EXPECT_LT(name.bottom, 1080 - 22);
    EXPECT_GT(name.top, message.bottom);

    // Both at once: the name's area lies where it lay alone.
    const Area both = Difference(background, Draw("Searching for Signal…", "Lumicap Calix S"));
    EXPECT_EQ(both.top, message.top);
    EXPECT_EQ(both.bottom, name.bottom);
}

TEST_F(DXUStatusItemControllerPlaceholderTest, LongMessageWrapsWithinTheWidthAndStaysCentred)
{
    SetMaximumResolution(640, 360);
    const Picture background = Draw(std::nullopt, std::nullopt);
    const std::string longMessage = "Device in Use by Other Software, and a second and third line of explanation";
    const Area oneLine = Difference(background, Draw("Device in Use", std::nullopt));
    const Area wrapped = Difference(background, Draw(longMessage, std::nullopt));
    ASSERT_FALSE(oneLine.empty());
    ASSERT_FALSE(wrapped.empty());
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (oneLine.bottom - oneLine.top));
    EXPECT_GE(wrapped.left, 0);
    EXPECT_LE(wrapped.right, 639);
    EXPECT_NEAR(wrapped.top + wrapped.bottom, 359, 24);
}

} // namespace
