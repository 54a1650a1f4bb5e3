// Textures made in code: light tones that a material's colour tints, with a visible pattern,
// tiling without a seam.
#include "platform/render/texture_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace td::render;

namespace {

// The weights add up to 1, so the result runs from 0 to 1; alpha is ignored. x and y must lie
// within the texture, as nothing wraps them here.
float luminance(const TextureData& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.size + x) * 4];
    return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f;
}

// Mean absolute difference between neighbouring columns a and b (wrapping).
float columnStep(const TextureData& t, int a, int b) {
    float sum = 0;
    for (int y = 0; y < t.size; ++y) sum += std::abs(luminance(t, a, y) - luminance(t, b, y));
    return sum / t.size;
}
// The same measure as columnStep with the axes swapped: the mean is taken along x between rows a
// and b.
float rowStep(const TextureData& t, int a, int b) {
    float sum = 0;
    for (int x = 0; x < t.size; ++x) sum += std::abs(luminance(t, x, a) - luminance(t, x, b));
    return sum / t.size;
}

class PatternTexture : public ::testing::TestWithParam<const char*> {};

TEST_P(PatternTexture, IsLightPatternedAndTiles) {
    TextureData t;
    ASSERT_TRUE(makeTexture(GetParam(), t));
    // Checked before the loops, which index rgba by size and divide by it.
    ASSERT_GT(t.size, 16);
    ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(t.size) * t.size * 4);
    // lo and hi start at the opposite ends of the luminance range, so the texels pull them inward
    // to the real extremes.
    float lo = 1, hi = 0, sum = 0;
    for (int y = 0; y < t.size; ++y)
        for (int x = 0; x < t.size; ++x) {
            float l = luminance(t, x, y);
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            sum += l;
        }
    float mean = sum / (t.size * t.size);
    EXPECT_GT(mean, 0.6f) << "light, so the material's colour shows";
    EXPECT_GT(hi - lo, 0.08f) << "a pattern one can see";
    // Across the wrap the image changes no more than between ordinary neighbours.
    const int n = t.size;
    // These hold the largest step found between inner neighbours, not an average, so a pattern
    // with hard edges may have an equally hard edge at the wrap.
    float typicalColumns = 0, typicalRows = 0;
    for (int i = 1; i < n; ++i) {
        typicalColumns = std::max(typicalColumns, columnStep(t, i - 1, i));
        typicalRows = std::max(typicalRows, rowStep(t, i - 1, i));
    }
    // When the texture repeats, column n - 1 lies next to column 0, so this pair is the seam.
    EXPECT_LE(columnStep(t, n - 1, 0), typicalColumns + 0.01f);
    EXPECT_LE(rowStep(t, n - 1, 0), typicalRows + 0.01f);
}

// "none" is left out because plain white has no contrast and would fail the pattern check.
INSTANTIATE_TEST_SUITE_P(Textures, PatternTexture,
                         ::testing::Values("checker", "stripes", "tiles", "wood", "grass",
                                           "noise", "dots"));

TEST(TextureData, NoneIsPlainWhiteAndUnknownNamesAreRefused) {
    TextureData t;
    ASSERT_TRUE(makeTexture("none", t));
    for (std::uint8_t v : t.rgba) EXPECT_EQ(v, 255);
    TextureData u;
    EXPECT_FALSE(makeTexture("marble", u));
    EXPECT_EQ(u.size, 0);
    for (std::string_view name : textureNames()) {
        TextureData x;
        EXPECT_TRUE(makeTexture(name, x)) << name;
    }
}

}  // namespace

namespace {

TEST(TextureMips, EachLevelIsHalfTheOneBeforeAndItsTwoByTwoAverage) {
    td::render::TextureData t;
    t.size = 4;
    // Texel i holds i * 16 + c in channel c, at most 15 * 16 + 3 = 243, so no value overflows a
    // byte and each channel has its own average.
    t.rgba.resize(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) t.rgba[i * 4 + c] = static_cast<std::uint8_t>(i * 16 + c);
    td::render::addMipLevels(t);
    ASSERT_EQ(t.mips.size(), 2u);  // 2x2, 1x1
    EXPECT_EQ(t.mips[0].size(), 2u * 2 * 4);
    EXPECT_EQ(t.mips[1].size(), 4u);
    // The first texel of the 2x2 level: texels 0, 1, 4 and 5 of the 4x4.
    EXPECT_EQ(t.mips[0][0], (0 + 16 + 64 + 80 + 2) / 4);
    // Adding 2 before dividing by 4 rounds to nearest: here 174 / 4 gives 43, and 162 / 4 gives 40
    // for the channel above.
    EXPECT_EQ(t.mips[0][3], (3 + 19 + 67 + 83 + 2) / 4);
    // The 1x1 level: the average of the 2x2.
    int sum = t.mips[0][0] + t.mips[0][4] + t.mips[0][8] + t.mips[0][12];
    // Built from the rounded 2x2 level, not from the full image: 40 + 72 + 168 + 200 = 480, and
    // 482 / 4 gives 120.
    EXPECT_EQ(t.mips[1][0], (sum + 2) / 4);
}

TEST(TextureMips, ATextureMadeAheadIsTheSameAsOneMadeThereAndThenAndIsHandedOutOnce) {
    // The repeated name must still yield one texture, and the unknown one must be passed over
    // without spoiling the rest.
    td::render::makeTexturesAhead({"wood", "tiles", "no such texture", "wood"});
    td::render::TextureData ahead, now;
    ASSERT_TRUE(td::render::takeTextureMadeAhead("wood", ahead));
    ASSERT_TRUE(td::render::makeTexture("wood", now));
    EXPECT_EQ(ahead.size, now.size);
    EXPECT_EQ(ahead.rgba, now.rgba);
    EXPECT_EQ(ahead.soft, now.soft);
    // The mips leave out the full-size image: 128, 64, 32, 16, 8, 4, 2 and 1 make eight.
    EXPECT_EQ(ahead.mips.size(), 8u);  // 128 down to 1
    // The first take used up the only "wood", although it was asked for twice.
    EXPECT_FALSE(td::render::takeTextureMadeAhead("wood", ahead));
    EXPECT_FALSE(td::render::takeTextureMadeAhead("no such texture", ahead));
    EXPECT_TRUE(td::render::takeTextureMadeAhead("tiles", ahead));
}

}  // namespace
