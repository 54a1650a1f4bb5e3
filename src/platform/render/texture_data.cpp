/*
 * Paints square RGBA images on the CPU: a painter chosen by name maps the texture coordinates (u,
 * v) to a tone, and makeTexture runs it once per texel. The irregular patterns are built from one
 * integer hash, smoothed into noise that wraps at the texture's edge, so opposite sides meet.
 * Painters keep no state, which lets worker threads run them at the same time. Work started ahead
 * waits in a map of futures, shared by makeTexturesAhead and takeTextureMadeAhead, until it is
 * taken by name.
 */
#include "platform/render/texture_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>

namespace td::render {

namespace {

constexpr int kSize = 256;

float fract(float x) { return x - std::floor(x); }

// A hash of a lattice point, in [0, 1).
float hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

// Value noise on a lattice of `period` cells that wraps, so the texture tiles; x, y in cells.
float valueNoise(float x, float y, int period, int seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // The second modulo is for negative cells, as % keeps the sign: with period 4, -1 gives -1,
    // then 3. Cell 4 wraps to 0, so the last cell blends into the first.
    auto w = [&](int v) { return ((v % period) + period) % period; };
    // Smoothed weights have zero slope at the lattice lines, so no creases show between cells.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = hash(w(x0), w(y0), seed), b = hash(w(x0 + 1), w(y0), seed);
    float c = hash(w(x0), w(y0 + 1), seed), d = hash(w(x0 + 1), w(y0 + 1), seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Octaves of value noise, in [0, 1]; u, v in 0..1 of the texture.
float fbm(float u, float v, int basePeriod, int octaves, int seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * period, v * period, period, seed + o);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

// Eases from 0 at e0 to 1 at e1; e0 must be below e1. Painters write 1 - smooth(...) for a falling
// edge.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A tone per texel: grey level, or a colour when rgb is given.
struct Texel {
    float r, g, b;
};
using Painter = std::function<Texel(float u, float v)>;

Texel grey(float l) { return {l, l, l}; }

// An even number of squares per side keeps the alternation unbroken where the texture repeats.
Texel checker(float u, float v) {
    int cx = static_cast<int>(u * 8), cy = static_cast<int>(v * 8);
    // Soft edges keep the squares from shimmering when far away.
    float edge = std::min({fract(u * 8), 1 - fract(u * 8), fract(v * 8), 1 - fract(v * 8)});
    float l = ((cx + cy) & 1) ? 0.72f : 1.0f;
    return grey(l - 0.04f * (1 - smooth(0, 0.06f, edge)));
}

// The dark band rises over 0.44..0.5 of each period and is back to 0 at 1, so it meets the next
// period's light start without a step.
Texel stripes(float u, float v) {
    float s = fract(u * 8);
    float band = smooth(0.44f, 0.5f, s) * (1 - smooth(0.94f, 1.0f, s));
    return grey(1.0f - 0.22f * band - 0.03f * fbm(u, v, 8, 3, 11));
}

Texel tiles(float u, float v) {
    const int n = 4;
    float fu = fract(u * n), fv = fract(v * n);
    // Distance to the nearest side of the cell, in cell widths: grout is full below 0.025 and gone
    // by 0.045, where the bevel begins to fade.
    float d = std::min({fu, 1 - fu, fv, 1 - fv});
    float grout = 1 - smooth(0.025f, 0.045f, d);
    int cx = static_cast<int>(u * n), cy = static_cast<int>(v * n);
    float tint = 0.94f + 0.06f * hash(cx, cy, 5);
    float bevel = 0.04f * (1 - smooth(0.045f, 0.12f, d));
    return grey(tint - bevel - 0.35f * grout);
}

Texel wood(float u, float v) {
    // Planks along u with grain rings, each plank a little different.
    const int planks = 4;
    int p = static_cast<int>(v * planks);
    float fv = fract(v * planks);
    float seam = 1 - smooth(0.0f, 0.03f, std::min(fv, 1 - fv));
    float offset = hash(p, 0, 3);
    // Shifting u by a random offset moves the grain along the plank without breaking the tiling,
    // because the noise wraps in u. The plank number also changes the seed, and the dark seam
    // covers the jump between neighbours.
    float grain = fbm(u + offset, v, 4, 4, 21 + p);
    float rings = 0.5f + 0.5f * std::sin((v * planks * 6 + grain * 7) * 3.14159f);
    float l = 0.80f + 0.10f * rings + 0.08f * hash(p, 1, 9) - 0.25f * seam;
    return {l * 1.0f, l * 0.93f, l * 0.86f};
}

Texel grass(float u, float v) {
    // Broad patches of lighter and darker green with fine speckles of blades.
    float patches = fbm(u, v, 4, 3, 31);
    float fine = valueNoise(u * 64, v * 64, 64, 37);
    float l = 0.74f + 0.18f * patches + 0.10f * (fine - 0.5f);
    return {l * 0.94f, l, l * 0.86f};
}

Texel noise(float u, float v) { return grey(0.80f + 0.20f * fbm(u, v, 8, 5, 41)); }

Texel dots(float u, float v) {
    const int n = 8;
    float fu = fract(u * n) - 0.5f, fv = fract(v * n) - 0.5f;
    float d = std::sqrt(fu * fu + fv * fv);
    return grey(1.0f - 0.3f * (1 - smooth(0.2f, 0.24f, d)));
}

Texel none(float, float) { return grey(1); }

// Gives an empty function for an unknown name, which makeTexture tests for. Keep the names in step
// with textureNames: makeTexturesAhead checks that list and ignores makeTexture's result.
Painter painterFor(std::string_view name) {
    if (name == "none") return none;
    if (name == "checker") return checker;
    if (name == "stripes") return stripes;
    if (name == "tiles") return tiles;
    if (name == "wood") return wood;
    if (name == "grass") return grass;
    if (name == "noise") return noise;
    if (name == "dots") return dots;
    return {};
}

std::uint8_t toByte(float x) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1.0 gives 255.5, cut to 255.
    return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

const std::vector<std::string_view>& textureNames() {
    static const std::vector<std::string_view> names{"none",  "checker", "stripes", "tiles",
                                                     "wood",  "grass",   "noise",   "dots"};
    return names;
}

bool makeTexture(std::string_view name, TextureData& out) {
    Painter paint = painterFor(name);
    if (!paint) return false;
    int size = name == "none" ? 4 : kSize;
    TextureData t;
    t.size = size;
    t.soft = name == "grass" || name == "noise" || name == "wood" || name == "none";
    t.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at texel centres keeps u and v strictly inside 0..1, so cell numbers such
            // as int(u * 8) stop at 7.
            Texel c = paint((x + 0.5f) / size, (y + 0.5f) / size);
            std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = 255;
        }
    out = std::move(t);
    return true;
}

}  // namespace td::render

namespace td::render {

TextureData makeCloudNoise(int size) {
    TextureData t;
    t.size = size;
    t.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = fbm((x + 0.5f) / size, (y + 0.5f) / size, 4, 5, 77);
            // Stretches the contrast, as averaged octaves crowd around the middle: noise up to
            // 0.25 becomes 0, from 0.8 up it becomes 1, and 0.525 stays near a half.
            n = smooth(0.25f, 0.8f, n);
            std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = toByte(n);
            p[3] = 255;
        }
    return t;
}

}  // namespace td::render

namespace td::render {

void addMipLevels(TextureData& t) {
    t.mips.clear();
    const std::vector<std::uint8_t>* above = &t.rgba;
    for (int size = t.size / 2; size >= 1; size /= 2) {
        const int from = size * 2;
        std::vector<std::uint8_t> level(static_cast<std::size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        return (*above)[(static_cast<std::size_t>(yy) * from + xx) * 4 + c];
                    };
                    // Adding 2 before dividing by 4 rounds to nearest; four texels of 255 give
                    // 1022 / 4 = 255, so the byte can't overflow.
                    int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1);
                    level[(static_cast<std::size_t>(y) * size + x) * 4 + c] =
                        static_cast<std::uint8_t>((sum + 2) / 4);
                }
        t.mips.push_back(std::move(level));
        // Must be set again after each push_back, which may move the stored levels and leave the
        // old pointer dangling.
        above = &t.mips.back();
    }
}

namespace {
// Has no lock, so only one thread may use the map; workers touch just their own texture.
// std::less<> allows lookup by string_view without building a string. A future from std::async
// waits in its destructor, so entries never taken are waited for at exit.
std::map<std::string, std::future<TextureData>, std::less<>>& texturesAhead() {
    static std::map<std::string, std::future<TextureData>, std::less<>> ahead;
    return ahead;
}
}  // namespace

void makeTexturesAhead(const std::vector<std::string>& names) {
    const auto& known = textureNames();
    for (const std::string& name : names) {
        // Only entries not yet taken count here; a name asked for again after it was taken is made
        // anew.
        if (texturesAhead().count(name)) continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) continue;
        // The name is captured by value, since the worker may outlive the caller's list.
        texturesAhead().emplace(name, std::async(std::launch::async, [name] {
                                    TextureData t;
                                    makeTexture(name, t);
                                    addMipLevels(t);
                                    return t;
                                }));
    }
}

bool takeTextureMadeAhead(std::string_view name, TextureData& out) {
    auto it = texturesAhead().find(name);
    if (it == texturesAhead().end()) return false;
    // get() blocks until the worker is done and empties the future, so the entry must be erased
    // before the name can be looked up again.
    out = it->second.get();
    texturesAhead().erase(it);
    return true;
}

}  // namespace td::render
