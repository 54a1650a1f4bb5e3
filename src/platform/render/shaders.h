// The renderer's GLSL ES 3.00 programs: lit and unlit surfaces (instanced), the shadow
// depth pass, the procedural sky, the interface and debug lines.
//
// They are written for a software rasteriser as much as for a phone's GPU: every fragment
// instruction costs, and both sides of a branch are paid for, so fragment programs are short
// and straight.
#pragma once

namespace td::render::shaders {

// Attribute locations shared by the surface and shadow programs.
enum Location {
    kPosition = 0,
    kNormal = 1,
    kUv = 2,
    kModel = 3,       // 3..6, a mat4 by columns
    kNormalMatrix = 7,  // 7..9, three columns
    kColour = 10,
    kEmission = 11,   // rgb; w is 1 for unlit
    kUvRect = 12,     // scale, offset of the mesh's texture coordinates
};

// Surfaces are lit per vertex (a directional sun, ambient light from above and a darker share
// from below; fog by depth is taken per pixel, as a large face's corners can lie far beyond
// its middle): the software rasteriser pays for every instruction of a
// fragment program, and flat faces lit by a sun look the same either way. The fragment
// programs come in variants rather than branches, which the rasteriser would run both
// sides of: lit (with or without the shadow map) or unlit, with or without a texture, with
// or without fog.
inline constexpr const char* kSurfaceVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 a_model;
layout(location = 7) in vec3 a_n0;
layout(location = 8) in vec3 a_n1;
layout(location = 9) in vec3 a_n2;
layout(location = 10) in vec4 a_colour;
layout(location = 11) in vec4 a_emission;
layout(location = 12) in vec4 a_uvRect;
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
uniform vec4 u_uvTransform;
uniform float u_shadowNormalOffset;
uniform vec3 u_toSun;
uniform vec3 u_sunColour;
uniform vec3 u_ambientTop;
uniform vec3 u_ambientBottom;
uniform vec3 u_cameraPos;
uniform float u_shininess;
uniform vec3 u_cameraForward;
out vec2 v_uv;
out vec3 v_ambient;  // colour x ambient + emission
out vec3 v_sun;      // colour x sunlight (and its highlight), before the shadow
out vec3 v_shadow;
out float v_depth;  // along the camera's forward; fog is taken from it per pixel
out float v_alpha;
void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(a_n0, a_n1, a_n2) * a_normal);
    vec3 base = a_colour.rgb;
    if (a_emission.w > 0.5) {
        v_ambient = base + a_emission.rgb;
        v_sun = vec3(0.0);
    } else {
        float ndl = max(dot(n, u_toSun), 0.0);
        vec3 view = normalize(u_cameraPos - world.xyz);
        float highlight = u_shininess > 0.0 && ndl > 0.0
            ? pow(max(dot(n, normalize(u_toSun + view)), 0.0), 4.0 + u_shininess * 60.0) *
              u_shininess * 0.5 : 0.0;
        v_ambient = base * mix(u_ambientBottom, u_ambientTop, n.y * 0.5 + 0.5) + a_emission.rgb;
        v_sun = u_sunColour * (base * ndl + highlight);
    }
    v_uv = (a_uv * a_uvRect.xy + a_uvRect.zw) * u_uvTransform.xy + u_uvTransform.zw;
    vec4 s = u_lightViewProj * vec4(world.xyz + n * u_shadowNormalOffset, 1.0);
    // Outside the map the coordinates reach its empty rim (clamped to the edge): lit.
    v_shadow = s.xyz * 0.5 + 0.5;
    v_depth = dot(world.xyz - u_cameraPos, u_cameraForward);
    v_alpha = a_colour.a;
    gl_Position = u_viewProj * world;
}
)";

// The surface fragment programs are put together from a head, the fog's part (or the part
// that leaves it out) and a body: the fog's few instructions cost the software rasteriser a
// quarter of a lit pixel, so meshes wholly nearer than the fog's start go without.
inline constexpr const char* kSurfaceFragmentHead = "#version 300 es\nprecision highp float;\n";
inline constexpr const char* kFogPart = R"(
uniform vec3 u_fogColour;
uniform vec3 u_fog;  // start, 1 / (end - start), on (0 or 1)
in float v_depth;
vec3 fogged(vec3 c) {
    return mix(c, u_fogColour, clamp((v_depth - u_fog.x) * u_fog.y, 0.0, 1.0) * u_fog.z);
}
)";
inline constexpr const char* kNoFogPart = R"(
vec3 fogged(vec3 c) { return c; }
)";

inline constexpr const char* kLitTexturedFragment = R"(
precision highp sampler2DShadow;
in vec2 v_uv;
in vec3 v_ambient;
in vec3 v_sun;
in vec3 v_shadow;
in float v_alpha;
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadowMap;
out vec4 o_colour;
void main() {
    vec3 t = texture(u_texture, v_uv).rgb;
    o_colour = vec4(fogged(t * (v_ambient + v_sun * texture(u_shadowMap, v_shadow))), v_alpha);
}
)";

inline constexpr const char* kLitPlainFragment = R"(
precision highp sampler2DShadow;
in vec3 v_ambient;
in vec3 v_sun;
in vec3 v_shadow;
in float v_alpha;
uniform sampler2DShadow u_shadowMap;
out vec4 o_colour;
void main() {
    o_colour = vec4(fogged(v_ambient + v_sun * texture(u_shadowMap, v_shadow)), v_alpha);
}
)";

// The same without the sun's shadow map, for what no shadow can reach this frame.
inline constexpr const char* kLitTexturedUnshadowedFragment = R"(
in vec2 v_uv;
in vec3 v_ambient;
in vec3 v_sun;
in float v_alpha;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
    o_colour = vec4(fogged(texture(u_texture, v_uv).rgb * (v_ambient + v_sun)), v_alpha);
}
)";

inline constexpr const char* kLitPlainUnshadowedFragment = R"(
in vec3 v_ambient;
in vec3 v_sun;
in float v_alpha;
out vec4 o_colour;
void main() { o_colour = vec4(fogged(v_ambient + v_sun), v_alpha); }
)";

inline constexpr const char* kUnlitTexturedFragment = R"(
in vec2 v_uv;
in vec3 v_ambient;
in float v_alpha;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = vec4(fogged(texture(u_texture, v_uv).rgb * v_ambient), v_alpha); }
)";

inline constexpr const char* kUnlitPlainFragment = R"(
in vec3 v_ambient;
in float v_alpha;
out vec4 o_colour;
void main() { o_colour = vec4(fogged(v_ambient), v_alpha); }
)";

inline constexpr const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 3) in mat4 a_model;
uniform mat4 u_lightViewProj;
void main() { gl_Position = u_lightViewProj * (a_model * vec4(a_position, 1.0)); }
)";

inline constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky: a dome of directions around the camera, coloured per vertex on the CPU (see
// sky_colours.h), drawn on the far plane after the opaque meshes; then the sun's disc and halo
// as a small additive quad.
inline constexpr const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 a_direction;
layout(location = 1) in vec3 a_colour;
uniform mat4 u_viewProjRotation;
out vec3 v_colour;
void main() {
    v_colour = a_colour;
    gl_Position = (u_viewProjRotation * vec4(a_direction, 1.0)).xyww;
}
)";

inline constexpr const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 v_colour;
out vec4 o_colour;
void main() { o_colour = vec4(v_colour, 1.0); }
)";

// The sun: a quad facing the camera around the sun's direction; local runs -1..1 across it.
inline constexpr const char* kSunVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
uniform mat4 u_viewProjRotation;
uniform vec3 u_toSun;
uniform float u_size;
out vec2 v_local;
void main() {
    vec3 up = abs(u_toSun.y) > 0.95 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    vec3 right = normalize(cross(up, u_toSun));
    vec3 top = cross(u_toSun, right);
    vec3 dir = normalize(u_toSun + (right * a_corner.x + top * a_corner.y) * u_size);
    v_local = a_corner;
    gl_Position = (u_viewProjRotation * vec4(dir, 1.0)).xyww;
}
)";

// The disc fills the inner quarter of the quad; the halo fades out to its rim.
inline constexpr const char* kSunFragment = R"(#version 300 es
precision highp float;
in vec2 v_local;
uniform vec3 u_sunColour;
out vec4 o_colour;
void main() {
    float d = length(v_local);
    float disc = 1.0 - smoothstep(0.22, 0.26, d);
    float halo = pow(max(1.0 - d, 0.0), 3.0) * 0.45;
    o_colour = vec4(u_sunColour * (disc * 0.9 + halo), 1.0);
}
)";

// The interface: triangles in window pixels. Three programs, one per kind of element
// (plain, round-cornered, distance-field glyphs and shapes), so that a plain panel costs no
// more than a colour; fills are cut out of the geometry on the CPU.
// Attributes: position (pixels), atlas uv, local position in the element (0..1), the element's
// size in pixels, colour, and extra: corner radius in pixels (distance quads: 1 when the atlas
// holds a glyph's coverage rather than a distance), edge softness, shade.
inline constexpr const char* kInterfaceVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec2 a_size;
layout(location = 4) in vec4 a_colour;
layout(location = 5) in vec3 a_extra;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec2 v_size;
out vec4 v_colour;
out vec3 v_extra;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_size = a_size;
    // A gentle gloss: darker toward the bottom by `shade`.
    v_colour = vec4(a_colour.rgb * (1.0 - a_extra.z * (1.0 - a_local.y)), a_colour.a);
    v_extra = a_extra;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kInterfacePlainFragment = R"(#version 300 es
precision mediump float;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = v_colour; }
)";

inline constexpr const char* kInterfaceRoundedFragment = R"(#version 300 es
precision highp float;
in vec2 v_local;
in vec2 v_size;
in vec4 v_colour;
in vec3 v_extra;
out vec4 o_colour;
void main() {
    float r = v_extra.x;
    vec2 q = abs((v_local - 0.5) * v_size) - (v_size * 0.5 - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float w = 0.75 + v_extra.y;
    o_colour = vec4(v_colour.rgb, v_colour.a * (1.0 - smoothstep(-w, w, d)));
}
)";

inline constexpr const char* kInterfaceDistanceFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_colour;
in vec3 v_extra;
uniform sampler2D u_atlas;
out vec4 o_colour;
void main() {
    float d = texture(u_atlas, v_uv).r;
    float w = max(fwidth(d) * 0.7, 0.004) + v_extra.y;
    float a = mix(smoothstep(0.5 - w, 0.5 + w, d), d, v_extra.x);
    o_colour = vec4(v_colour.rgb, v_colour.a * a);
}
)";

inline constexpr const char* kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
uniform mat4 u_viewProj;
out vec4 v_colour;
void main() {
    v_colour = a_colour;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = v_colour; }
)";

}  // namespace td::render::shaders
