// Textures made in code, by name: "checker", "stripes", "tiles", "wood", "grass", "noise",
// "dots" (and "none", plain white). Each is a square, seamlessly tiling RGBA image of light
// tones around white, so that a material's colour tints it; the renderer uploads each once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace td::render {

struct TextureData {
    int size = 0;                     // width = height, in texels
    std::vector<std::uint8_t> rgba;   // size * size * 4, row by row from v = 0
    // Soft noise and grain with no crisp lines across it ("grass", "noise", "wood", "none"): it
    // looks the same read at its nearest texel as filtered, which costs a software rasteriser
    // much less. Stripes, checks, tiles and dots are filtered, or their edges crawl.
    bool soft = false;
    // The smaller levels, half the size each down to 1x1 (each a 2x2 average of the one
    // before), when made on the CPU (addMipLevels); empty: the renderer has GL make them.
    std::vector<std::vector<std::uint8_t>> mips;
};

// The names makeTexture knows, "none" first.
const std::vector<std::string_view>& textureNames();
// Builds the named texture; false (out untouched) for a name it does not know.
bool makeTexture(std::string_view name, TextureData& out);
// Fills t.mips (t.size a power of two).
void addMipLevels(TextureData& t);

// Textures made ahead, on worker threads, while the game does other things (the window and
// its context are made): the first frame that draws them then only hands them to GL, where
// making them there and then, with GL's own smaller levels, is most of a level's first frame.
// Called on the main thread; a name asked for twice, or unknown, is made once or not at all.
void makeTexturesAhead(const std::vector<std::string>& names);
// The texture made ahead under this name (waited for when not ready yet); false when none was
// asked for. It is handed out once.
bool takeTextureMadeAhead(std::string_view name, TextureData& out);

}  // namespace td::render

namespace td::render {

// Soft tiling noise in the full 0..1 range (grey), for the sky's clouds.
TextureData makeCloudNoise(int size);

}  // namespace td::render
