// The Win32 front-end's core picture, which the build decodes
// (ui/win32/predecode_picture.py) and the program resamples for densities
// between its two renderings (ui/win32/picturescale.cpp). Plain C++ on both
// sides, so checked natively: the decoding against Qt's PNG reader, the
// resampling against what averaging and interpolation must give.
#include "ui/win32/picturedata.h"
#include "ui/win32/picturescale.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using voltrane::win32::PicturePixels;
using voltrane::win32::scalePremultiplied;

namespace {

constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

int channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

struct Stored {
    const PicturePixels *pixels;
    const char *png;
};

class PredecodedPicture : public ::testing::TestWithParam<Stored> {};

TEST_P(PredecodedPicture, IsQtsDecodingPremultiplied)
{
    const PicturePixels &stored = *GetParam().pixels;
    QImage reference(QString::fromUtf8(VOLTRANE_SOURCE_DIR "/resources/") + QString::fromUtf8(GetParam().png));
    ASSERT_FALSE(reference.isNull());
    reference = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(stored.width, reference.width());
    ASSERT_EQ(stored.height, reference.height());
    int differing = 0;
    int transparent = 0;
    for (int y = 0; y < stored.height; ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(reference.constScanLine(y));
        for (int x = 0; x < stored.width; ++x) {
            const std::uint32_t got = stored.pixels[y * stored.width + x];
            transparent += got >> 24 == 0;
            // Qt's premultiplication may round a colour the other way.
            for (int shift : {24, 16, 8, 0})
                if (std::abs(channel(got, shift) - channel(line[x], shift)) > (shift == 24 ? 0 : 1)) {
                    ++differing;
                    break;
                }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(transparent, 0) << "the picture has transparent parts, where the window's white shows";
}

INSTANTIATE_TEST_SUITE_P(BothRenderings, PredecodedPicture,
                         ::testing::Values(Stored{&voltrane::win32::kInductorPicture, "inductor.png"},
                                           Stored{&voltrane::win32::kInductorPicture2x, "inductor@2x.png"}));

TEST(PictureScale, SameSizeIsACopy)
{
    const std::vector<std::uint32_t> source{argb(255, 1, 2, 3), argb(0, 0, 0, 0), argb(128, 100, 50, 0),
                                            argb(7, 7, 6, 5)};
    EXPECT_EQ(scalePremultiplied(source.data(), 2, 2, 2, 2), source);
}

TEST(PictureScale, HalvingAveragesEachBlockOfFour)
{
    // Opaque red beside transparent pixels averages to half-transparent red,
    // with no dark fringe (premultiplied transparent pixels are all zero).
    const std::vector<std::uint32_t> source{
        argb(255, 255, 0, 0), 0, argb(255, 0, 0, 255), argb(255, 0, 0, 255),
        argb(255, 255, 0, 0), 0, argb(255, 0, 0, 255), argb(255, 0, 0, 255),
        argb(200, 100, 40, 0), argb(100, 20, 0, 60), 0, 0,
        argb(0, 0, 0, 0), argb(100, 0, 80, 60), 0, argb(4, 4, 4, 4),
    };
    const std::vector<std::uint32_t> expected{
        argb(128, 128, 0, 0), argb(255, 0, 0, 255),
        argb(100, 30, 30, 30), argb(1, 1, 1, 1),
    };
    EXPECT_EQ(scalePremultiplied(source.data(), 4, 4, 2, 2), expected);
}

TEST(PictureScale, FlatColourStaysFlatAtAnySize)
{
    // The weights of every target pixel add up to one, shrinking by any
    // fraction or enlarging.
    const std::uint32_t colour = argb(200, 150, 100, 50);
    const std::vector<std::uint32_t> source(151 * 154, colour);
    const struct {
        int width, height;
    } sizes[] = {{189, 193}, {227, 231}, {113, 116}, {302, 308}, {1, 1}, {150, 154}, {151, 77}};
    for (const auto &size : sizes) {
        const std::vector<std::uint32_t> scaled = scalePremultiplied(source.data(), 151, 154, size.width, size.height);
        ASSERT_EQ(scaled.size(), static_cast<std::size_t>(size.width * size.height));
        int off = 0;
        for (std::uint32_t p : scaled)
            off += p != colour;
        EXPECT_EQ(off, 0) << size.width << " x " << size.height;
    }
}

TEST(PictureScale, ShrinkingByAFractionWeighsCoveredShares)
{
    // Three pixels into two: each target covers one and a half source
    // pixels, the middle one shared.
    const std::vector<std::uint32_t> source{argb(255, 255, 255, 255), argb(255, 0, 0, 0), argb(255, 90, 90, 90)};
    const std::vector<std::uint32_t> scaled = scalePremultiplied(source.data(), 3, 1, 2, 1);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_EQ(scaled[0], argb(255, 170, 170, 170));  // (255 + 0 / 2) / 1.5
    EXPECT_EQ(scaled[1], argb(255, 60, 60, 60));     // (0 / 2 + 90) / 1.5
}

TEST(PictureScale, EnlargingInterpolatesBetweenNeighbours)
{
    const std::vector<std::uint32_t> source{argb(255, 0, 0, 0), argb(255, 200, 100, 40)};
    const std::vector<std::uint32_t> scaled = scalePremultiplied(source.data(), 2, 1, 4, 1);
    const std::vector<std::uint32_t> expected{argb(255, 0, 0, 0), argb(255, 50, 25, 10), argb(255, 150, 75, 30),
                                              argb(255, 200, 100, 40)};
    EXPECT_EQ(scaled, expected);
}

TEST(PictureScale, ColoursNeverExceedAlpha)
{
    // Alpha blending adds the colour to what the transparency lets through:
    // a colour above its alpha would brighten past white.
    std::mt19937 random(17);
    std::vector<std::uint32_t> source(37 * 23);
    for (std::uint32_t &p : source) {
        const std::uint32_t a = random() % 256;
        p = argb(a, random() % (a + 1), random() % (a + 1), random() % (a + 1));
    }
    for (const auto &[w, h] : {std::pair{23, 11}, std::pair{50, 31}, std::pair{36, 22}, std::pair{74, 46}}) {
        int bad = 0;
        for (std::uint32_t p : scalePremultiplied(source.data(), 37, 23, w, h)) {
            const int a = channel(p, 24);
            bad += channel(p, 16) > a || channel(p, 8) > a || channel(p, 0) > a;
        }
        EXPECT_EQ(bad, 0) << w << " x " << h;
    }
}

TEST(PictureScale, NoSizeNoPixels)
{
    const std::uint32_t pixel = argb(255, 1, 1, 1);
    EXPECT_TRUE(scalePremultiplied(&pixel, 1, 1, 0, 5).empty());
    EXPECT_TRUE(scalePremultiplied(&pixel, 1, 1, 5, -1).empty());
    EXPECT_TRUE(scalePremultiplied(nullptr, 1, 1, 1, 1).empty());
}

}  // namespace
