// Textures made in code: light tones that a material's colour tints, with a visible pattern,
// tiling without a seam.
#include "platform/render/texture_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace td::render;

namespace {

// Pixels are stored row by row, four bytes each; the fourth byte is not read. The weights add up
// to 1, so a white pixel gives 1 and a black one 0. Both coordinates must lie in 0 to size - 1, as
// nothing wraps here.
float luminance(const TextureData& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.size + x) * 4];
    return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f;
}

// Mean absolute difference between neighbouring columns a and b (wrapping).
float columnStep(const TextureData& t, int a, int b) {
    float sum = 0;
    // Differences are taken pixel by pixel and without sign, so a rise in one row cannot cancel a
    // fall in another.
    for (int y = 0; y < t.size; ++y) sum += std::abs(luminance(t, a, y) - luminance(t, b, y));
    return sum / t.size;
}
float rowStep(const TextureData& t, int a, int b) {
    float sum = 0;
    for (int x = 0; x < t.size; ++x) sum += std::abs(luminance(t, x, a) - luminance(t, x, b));
    return sum / t.size;
}

class PatternTexture : public ::testing::TestWithParam<const char*> {};

TEST_P(PatternTexture, IsLightPatternedAndTiles) {
    TextureData t;
    ASSERT_TRUE(makeTexture(GetParam(), t));
    ASSERT_GT(t.size, 16);
    // These checks are fatal because the loops below index rgba by size and divide by it.
    ASSERT_EQ(t.rgba.size(), static_cast<std::size_t>(t.size) * t.size * 4);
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
    float typicalColumns = 0, typicalRows = 0;
    // Starting at 1 leaves out the pair (n - 1, 0), which is the wrap itself. The largest step is
    // kept, not the average, since a hard-edged pattern changes in few places and the seam may
    // fall on such an edge.
    for (int i = 1; i < n; ++i) {
        typicalColumns = std::max(typicalColumns, columnStep(t, i - 1, i));
        typicalRows = std::max(typicalRows, rowStep(t, i - 1, i));
    }
    EXPECT_LE(columnStep(t, n - 1, 0), typicalColumns + 0.01f);
    EXPECT_LE(rowStep(t, n - 1, 0), typicalRows + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Textures, PatternTexture,
                         ::testing::Values("checker", "stripes", "tiles", "wood", "grass",
                                           "noise", "dots"));

TEST(TextureData, NoneIsPlainWhiteAndUnknownNamesAreRefused) {
    TextureData t;
    ASSERT_TRUE(makeTexture("none", t));
    for (std::uint8_t v : t.rgba) EXPECT_EQ(v, 255);
    TextureData u;
    EXPECT_FALSE(makeTexture("marble", u));
    // A refused name leaves size at the 0 of a fresh TextureData.
    EXPECT_EQ(u.size, 0);
    for (std::string_view name : textureNames()) {
        TextureData x;
        EXPECT_TRUE(makeTexture(name, x)) << name;
    }
}

}  // namespace
