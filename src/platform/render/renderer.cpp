#include "platform/render/renderer.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/gl.h"
#include "platform/render/material.h"
#include "platform/render/mesh_data.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shaders.h"
#include "platform/render/sky_colours.h"
#include "platform/render/sky_cover.h"
#include "platform/render/texture_data.h"
#include "platform/render/ui_atlas.h"
#include "platform/render/ui_layout.h"
#include "platform/scene/scene_object.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace td {

namespace {

using render::UiQuad;

constexpr int kShadowMapSize = 1024;
// The software rasteriser starts on the scene at a flush; see drawSurfaces.
constexpr long kFirstFlushTriangles = 500;
constexpr long kTrianglesPerFlush = 3000;
// A caster that has not moved for this many frames is drawn into the resting shadow map.
constexpr int kRestFrames = 30;
// The shadow map's centre moves in steps of this many texels, so that the resting map holds
// while the camera drifts.
constexpr int kShadowStepTexels = 100;
// The light's box is fitted to the part of the view where a shadow can fall (see fitLightBox):
// at most this far (world units) on each side of the camera's focus, kShadowFocus ahead of it,
// and never less than kShadowMinHalfExtent. Its half sizes come in steps of kShadowSizeStep
// (each that much smaller than the one before), so that the map's texels keep their size, and
// the shadows' edges their place, while the camera moves a little.
constexpr float kShadowHalfExtent = 20.0f;
constexpr float kShadowFocus = 16.0f;
constexpr float kShadowMinHalfExtent = 4.0f;
constexpr float kShadowSizeStep = 0.9f;
// Shadows are drawn on what lies up to this far along the camera's forward.
constexpr float kShadowDistance = 40.0f;
// The box is fitted this far (world units) round the casters, so that a caster on the move
// leaves it, and the resting map is drawn again, only once it has gone that far.
constexpr float kShadowCasterPad = 2.0f;
// Casters whose bounds are smaller than this many texels across their radius cast none: their
// shadow would be under a texel.
constexpr float kTinyCasterTexels = 0.75f;
// The receiver's point is moved this many texels along its normal before it is looked up in
// the map, against the stair-stepped depths of faces the light meets at a slant.
constexpr float kNormalOffsetTexels = 1.0f;
// Level planes that cast no shadow and are larger than this (world units) are cut into cells
// of about kGroundTile, so that only the parts a shadow can reach pay for reading the map (see
// addGround).
constexpr float kLargePlane = 12.0f;
constexpr float kGroundTile = 3.0f;
// At most this many cells a side are drawn as one rectangle: the software rasteriser's choice
// of texture level drifts over triangles much larger than 12 units, which shows along their
// diagonals.
constexpr int kMaxSpan = 4;
// Round meshes smaller than this on screen (pixels across the radius of their bounds) are drawn
// in their coarse form, whose silhouette stays within a pixel of the full one at that size.
constexpr float kCoarseBelowPx = 20.0f;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float radius = 0;
    Vec3 boundsCentre{0}, boundsHalf{0};  // the box around its vertices
    float flatTop = std::numeric_limits<float>::quiet_NaN();  // a level top face |x|,|z| <= 0.5
    bool plane = false;
    // No part of it can stand between the sun and another part of it (every mesh but the
    // torus): it casts no shadow on itself.
    bool convex = false;
    bool valid = false;
    const GpuMesh* coarse = nullptr;  // the same shape in fewer triangles, for small on screen
};

// One mesh instance as the surface program reads it.
struct Instance {
    float model[16];
    float n0[3], n1[3], n2[3];
    float colour[4];
    float emission[4];
    float uvRect[4];  // scale, offset of the mesh's texture coordinates (a tile's share)
};
static_assert(sizeof(Instance) == 37 * sizeof(float));

struct Item {
    const GpuMesh* mesh;
    const Material* material;
    Mat4 model;
    Vec4 colour;
    Vec4 emission;
    Vec3 centre;
    float radius;
    Vec4 uvRect;     // see Instance
    float distance;  // from the camera, for sorting
    bool transparent;
    bool casts;      // casts a shadow this frame
    bool castsFlag;  // its MeshRenderer asks to cast shadows
    bool unlit;
    bool resting;    // has not moved for kRestFrames frames
    bool tile;       // one piece of a large plane (see addGround)
    bool shadowed;   // a shadow may fall on it this frame
    bool fogged;     // some of it may lie beyond the fog's start
    const void* key; // its MeshRenderer, to follow it from frame to frame
};

struct Group {
    const GpuMesh* mesh;
    const Material* material;
    bool unlit;
    bool shadowed;
    bool fogged;
    std::size_t first;  // into the instance list
    std::size_t count;
    float nearest;  // the least distance + radius of its meshes: the drawing order
    bool receiverOnly = false;  // no instance casts a shadow (floors, the ground)
    float top = 0;  // the highest point of its meshes
};

// The surface programs: lit with the shadow map, lit without it (nothing casts a shadow this
// frame), unlit; each with or without a texture.
enum SurfaceVariant {
    kLitTextured = 0,
    kLitPlain,
    kUnlitTextured,
    kUnlitPlain,
    kLitTexturedUnshadowed,
    kLitPlainUnshadowed,
    kSurfaceVariants
};

struct SurfaceProgram {
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, uvTransform = -1, shadowNormalOffset = -1,
          toSun = -1, sunColour = -1, ambientTop = -1, ambientBottom = -1, cameraPos = -1,
          shininess = -1, fog = -1, fogColour = -1, cameraForward = -1;
};

// The interface programs, one per kind of element (render::ShapeKind).
struct InterfaceProgram {
    GLuint id = 0;
    GLint screen = -1;
};

bool textured(const Material* m) { return m && !m->texture.empty() && m->texture != "none"; }

Vec3 toVec3(const Colour& c) { return {c.r, c.g, c.b}; }
Vec4 toVec4(const Colour& c) { return {c.r, c.g, c.b, c.a}; }

// The six planes (inward normals) of a view-projection's frustum.
std::array<Vec4, 6> frustumPlanes(const Mat4& vp) {
    auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
    std::array<Vec4, 6> p{row(3) + row(0), row(3) - row(0), row(3) + row(1),
                          row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vec4& v : p) v /= glm::length(Vec3(v));
    return p;
}

bool sphereVisible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

void fillInstance(Instance& in, const Item& item) {
    std::memcpy(in.model, glm::value_ptr(item.model), sizeof in.model);
    glm::mat3 n = glm::inverseTranspose(glm::mat3(item.model));
    for (int i = 0; i < 3; ++i) {
        in.n0[i] = n[0][i];
        in.n1[i] = n[1][i];
        in.n2[i] = n[2][i];
    }
    std::memcpy(in.colour, glm::value_ptr(item.colour), sizeof in.colour);
    std::memcpy(in.emission, glm::value_ptr(item.emission), sizeof in.emission);
    std::memcpy(in.uvRect, glm::value_ptr(item.uvRect), sizeof in.uvRect);
}

// The box a mesh's bounds make in the frame `view` (a rigid turn and shift) when placed by
// `model`: its centre and half sizes.
void boxIn(const Mat4& view, const Item& it, Vec3& centre, Vec3& half) {
    const Mat4 m = view * it.model;
    centre = Vec3(m * Vec4(it.mesh->boundsCentre, 1));
    const glm::mat3 a(m);
    half = glm::abs(a[0]) * it.mesh->boundsHalf.x + glm::abs(a[1]) * it.mesh->boundsHalf.y +
           glm::abs(a[2]) * it.mesh->boundsHalf.z;
}

// The convex hull of points, counter-clockwise (Andrew's monotone chain); points is reordered.
void convexHull(std::vector<Vec2>& points, std::vector<Vec2>& hull) {
    std::sort(points.begin(), points.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    hull.clear();
    if (points.size() < 3) {
        hull = points;
        return;
    }
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    hull.resize(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
}

// Whether the rectangle lo..hi and a convex polygon (counter-clockwise) may overlap: no edge
// of the polygon separates them (the rectangle's own axes are the caller's test of bounds). A
// polygon fallen flat to a line or a point is taken by its bounds alone.
bool rectMeetsHull(Vec2 lo, Vec2 hi, const std::vector<Vec2>& hull) {
    const std::size_t n = hull.size();
    if (n < 3) return true;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = hull[i], e = hull[(i + 1) % n] - a;
        // Outward normal (e.y, -e.x): separated when every corner lies beyond the edge.
        const Vec2 out{e.y, -e.x};
        const float nearest = std::min(std::min(glm::dot(Vec2(lo.x, lo.y) - a, out),
                                                glm::dot(Vec2(hi.x, lo.y) - a, out)),
                                       std::min(glm::dot(Vec2(hi.x, hi.y) - a, out),
                                                glm::dot(Vec2(lo.x, hi.y) - a, out)));
        if (nearest > 0) return false;
    }
    return true;
}

}  // namespace

struct Renderer::Impl {
    bool ready = false;
    GLuint output = 0;
    int width = 1, height = 1;

    // Programs and their uniforms.
    SurfaceProgram surfaces[2][kSurfaceVariants];  // without fog, with fog
    GLuint shadow = 0, sky = 0, lines = 0;
    GLint shadowLightViewProj = -1;
    GLint skyViewProjRotation = -1;
    GLuint sun = 0;
    GLint sunViewProjRotation = -1, sunToSun = -1, sunSize = -1, sunColour = -1;
    InterfaceProgram interfaces[3];
    GLint lineViewProj = -1;

    // Resources.
    std::unordered_map<std::string, GpuMesh> meshes, coarseMeshes;
    std::unordered_map<std::string, GLuint> textures;
    GLuint shadowFbo = 0, shadowDepth = 0;     // the map that is read
    GLuint restingFbo = 0, restingDepth = 0;   // the casters at rest only
    GLuint instanceBuffer = 0;
    GLuint skyVao = 0, skyVbo = 0, skyIbo = 0, skyColourVbo = 0;
    std::vector<Vec3> skyDirs;          // the dome's vertices, unit directions
    render::TextureData cloudNoise;     // read on the CPU for the sky's colours
    std::vector<float> skyColourScratch;
    std::vector<std::uint16_t> skyIndices, skyShownScratch;  // the dome's; this frame's
    std::vector<render::FlatFace> skyCovers;
    long unflushedTriangles = 0;  // drawn since the last flush
    bool flushedThisFrame = false;
    GLuint sunVao = 0, sunVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, atlasTexture = 0;
    GLuint lineVao = 0, lineVbo = 0;

    render::UiAtlas atlas;
    render::UiLayout layout{atlas};
    DebugOverlay overlay;
    RenderStats stats, lastStats;  // this frame's, the one before (shown by the overlay)
    std::unordered_set<const void*> reported;  // content errors already logged

    // Per-frame scratch.
    std::vector<Item> items;
    std::vector<std::size_t> visible, casters, opaque, seeThrough;
    std::vector<Group> groups, clearGroups, restingCasters, movingCasters;
    // How long each caster has stood where it is, by its MeshRenderer.
    struct Track {
        Mat4 model;
        int stillFrames = 0;
        unsigned seen = 0;
    };
    // Kept for each of the last few worlds drawn, so that drawing another world in between (a
    // preview, the benchmark's yardstick) does not set every caster of this one moving again.
    struct WorldTracks {
        const World* world = nullptr;
        std::unordered_map<const void*, Track> tracks;
        unsigned frame = 0;
    };
    std::vector<WorldTracks> worldTracks;  // the most recently drawn first
    void followCasters(const World& world);
    std::vector<Instance> instances;
    std::vector<UiQuad> quads;
    std::vector<float> uiVertices;
    struct Run {
        render::ShapeKind kind;
        bool opaque;  // plain and fully opaque: drawn without blending
        std::size_t firstVertex, vertexCount;
    };
    bool screenCovered = false;  // an opaque interface rectangle hides the whole scene
    std::vector<Run> uiRuns;
    std::vector<float> lineVertices;

    bool failed = false;  // a program did not compile (logged once)
    bool timePasses = false;
    std::chrono::steady_clock::time_point passStart;
    void mark(double& into);

    // What every surface program is told once a frame, when it is first used in the frame.
    struct FrameLight {
        Mat4 viewProj{1}, lightViewProj{1};
        Vec3 toSun{0, 1, 0}, sun{0}, ambientTop{0}, ambientBottom{0}, cameraPos{0};
        Vec3 cameraForward{0, 0, 1};
        Vec3 fog{0};  // start, 1 / span, on
        Vec3 fogColour{0};
    } light;
    long frameNumber = 0;
    long surfaceFrame[2][kSurfaceVariants] = {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}};
    float normalOffsetTold[2][kSurfaceVariants] = {};  // the normal offset each program was told
    float fogFrom = 0;  // this frame's fog start along the camera's forward (infinite: none)
    bool shadowsThisFrame = false;
    // This frame's light box in the light's frame (centred on its origin): half sizes across,
    // and the size of a texel of the map (the larger of its two sides).
    Vec2 shadowHalf{kShadowHalfExtent};
    struct LightBox {
        Mat4 turn{1};
        Vec2 half{0}, centre{0};
        float depth = 0;
        bool valid = false;
    } lightBox;  // the last frame's, kept while it serves
    float shadowTexel = 2 * kShadowHalfExtent / kShadowMapSize;
    bool fitLightBox(const Mat4& turn, const Mat4& view, float fieldOfView, float aspect,
                     float nearClip, float farClip, const Vec3& camPos, const Vec3& camForward,
                     Mat4& lightView, Mat4& lightViewProj);
    // What the two maps hold (valid while shadowMapsCurrent).
    bool shadowMapsCurrent = false;
    bool restingEmpty = true;  // no caster was drawn into the resting map
    std::uint64_t restingSignature = 0, movingSignature = 0;
    // The texels of the read map that its moving casters were drawn over: the rest of it is
    // the resting map's copy.
    glm::ivec4 movingTexels{0};  // x0, y0, x1, y1 (exclusive); empty when x0 >= x1
    glm::ivec4 movingCasterTexels(const Mat4& lightViewProj) const;
    std::uint64_t shadowSignature(const std::vector<Group>& list, const Mat4& lightViewProj) const;

    bool init(std::string& error);
    void release();
    const SurfaceProgram& surfaceProgram(int variant, bool fog);
    const InterfaceProgram& interfaceProgram(render::ShapeKind kind);
    GLuint program(GLuint& id, const char* name, const char* vs, const char* fs);
    void fail(const std::string& error);
    void ensureShadowMap();
    void makeShadowTarget(GLuint& depth, GLuint& fbo);
    const GpuMesh* mesh(const std::string& name, const SceneObject& o);
    GLuint texture(const std::string& name, const Material* m);
    void collect(SceneObject& o, const Mat4& parent);
    // Large level planes that cast no shadow: the ground, drawn in pieces.
    struct LargeTop {
        Item item;  // the whole plane
        float sizeX, sizeZ;
        render::FlatFace face() const { return {item.model, item.mesh->flatTop}; }
    };
    void boxCasters(const Mat4& lightView);
    // Whether some caster (other than the receiver itself, when it is one) may shadow it.
    bool shadowCanReach(const Mat4& lightView, const Item& receiver, std::size_t self = SIZE_MAX) const;
    void addGround(const std::array<Vec4, 6>& planes, const Vec3& camPos, const Vec3& camForward,
                   const Mat4* lightView, const Vec3& sunTravel);
    void markShadowed(const Mat4& lightView);
    std::vector<LargeTop> largeTops, visibleLargeTops;
    std::vector<std::pair<Vec3, Vec3>> casterBoxes;  // the casters' boxes in the light's frame
    std::vector<signed char> groundScratch;
    // The shadows the casters can throw on a level plane, in its own coordinates.
    struct Footprint {
        std::vector<Vec2> hull;
        Vec2 lo, hi;  // its bounds, widened by pad
        Vec2 pad;     // the margin around it, in the plane's units
    };
    std::vector<Footprint> footprints;  // the first footprintCount are this plane's
    std::size_t footprintCount = 0;
    std::vector<Vec2> footprintScratch;
    void castFootprints(const LargeTop& top, const Vec3& sunTravel, float margin);
    void buildInstances();
    void drawShadowMap(GLuint fbo, bool fromResting, const std::vector<Group>& list,
                       const Mat4& lightViewProj, glm::ivec4 texels);
    void drawSurfaces(const std::vector<Group>& list);
    void bindInstances(std::size_t firstInstance);
    // One instanced draw of a group's mesh, counted in the frame's stats.
    void drawInstances(const Group& g);
    // The sky's colours and the part of the dome to draw, worked out on the CPU; drawSky does
    // it itself unless it was done before in the frame (the flags are cleared as a frame starts).
    void prepareSky(const SceneSettings& s, const Material& skyMat, const render::SkyView& view,
                    float time);
    bool skyPrepared = false;
    void drawSky(const SceneSettings& s, const Material& skyMat, const Mat4& viewProjRotation,
                 const render::SkyView& view,
                 float time);
    void drawSun(const SceneSettings& s, const Material& skyMat, const Mat4& viewProjRotation);
    void drawOverlayLines(const Mat4& viewProj);
    void addQuadTriangles(const UiQuad& q);
    void prepareInterface(World& world);
    void prepareInterfaceTriangles();  // drawInterface does it unless it was done before
    bool interfacePrepared = false;
    void drawInterface();
    void drawFrame(World& world);
};

namespace {

SurfaceProgram makeSurface(const std::string& name, const std::string& fragment,
                           std::string& error) {
    SurfaceProgram p;
    p.id = render::buildProgram(name.c_str(), render::shaders::kSurfaceVertex, fragment.c_str(),
                                error);
    if (!p.id) return p;
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = u("u_viewProj");
    p.lightViewProj = u("u_lightViewProj");
    p.uvTransform = u("u_uvTransform");
    p.shadowNormalOffset = u("u_shadowNormalOffset");
    p.toSun = u("u_toSun");
    p.sunColour = u("u_sunColour");
    p.ambientTop = u("u_ambientTop");
    p.ambientBottom = u("u_ambientBottom");
    p.cameraPos = u("u_cameraPos");
    p.shininess = u("u_shininess");
    p.fog = u("u_fog");
    p.fogColour = u("u_fogColour");
    p.cameraForward = u("u_cameraForward");
    glUseProgram(p.id);
    glUniform1i(u("u_texture"), 0);
    glUniform1i(u("u_shadowMap"), 1);
    return p;
}

InterfaceProgram makeInterface(const char* name, const char* fragment, std::string& error) {
    InterfaceProgram p;
    p.id = render::buildProgram(name, render::shaders::kInterfaceVertex, fragment, error);
    if (!p.id) return p;
    p.screen = glGetUniformLocation(p.id, "u_screen");
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_atlas"), 0);
    return p;
}

// Floats per interface vertex: position 2, uv 2, local 2, size 2, colour 4, extra 3.
constexpr int kUiFloats = 15;

}  // namespace

// Programs are compiled the first time they are needed (a menu never needs the surface
// programs), which keeps the start to the first drawn frame short.
const SurfaceProgram& Renderer::Impl::surfaceProgram(int variant, bool fog) {
    SurfaceProgram& p = surfaces[fog ? 1 : 0][variant];
    if (p.id || failed) return p;
    namespace sh = render::shaders;
    const char* fragments[kSurfaceVariants] = {
        sh::kLitTexturedFragment,           sh::kLitPlainFragment,
        sh::kUnlitTexturedFragment,         sh::kUnlitPlainFragment,
        sh::kLitTexturedUnshadowedFragment, sh::kLitPlainUnshadowedFragment};
    const char* names[kSurfaceVariants] = {"lit textured surface", "lit surface",
                                           "unlit textured surface", "unlit surface",
                                           "lit textured surface without shadows",
                                           "lit surface without shadows"};
    std::string error;
    p = makeSurface(std::string(names[variant]) + (fog ? " with fog" : ""),
                    std::string(sh::kSurfaceFragmentHead) + (fog ? sh::kFogPart : sh::kNoFogPart) +
                        fragments[variant],
                    error);
    if (!p.id) fail(error);
    return p;
}

const InterfaceProgram& Renderer::Impl::interfaceProgram(render::ShapeKind kind) {
    InterfaceProgram& p = interfaces[static_cast<int>(kind)];
    if (p.id || failed) return p;
    namespace sh = render::shaders;
    std::string error;
    switch (kind) {
    case render::ShapeKind::Solid: p = makeInterface("interface", sh::kInterfacePlainFragment, error); break;
    case render::ShapeKind::Rounded:
        p = makeInterface("rounded interface", sh::kInterfaceRoundedFragment, error);
        break;
    case render::ShapeKind::Distance:
        p = makeInterface("distance interface", sh::kInterfaceDistanceFragment, error);
        break;
    }
    if (!p.id) fail(error);
    return p;
}

GLuint Renderer::Impl::program(GLuint& id, const char* name, const char* vs, const char* fs) {
    if (id || failed) return id;
    std::string error;
    id = render::buildProgram(name, vs, fs, error);
    if (!id) {
        fail(error);
        return 0;
    }
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    if (&id == &shadow) {
        shadowLightViewProj = u("u_lightViewProj");
    } else if (&id == &sky) {
        skyViewProjRotation = u("u_viewProjRotation");
    } else if (&id == &sun) {
        sunViewProjRotation = u("u_viewProjRotation");
        sunToSun = u("u_toSun");
        sunSize = u("u_size");
        sunColour = u("u_sunColour");
    } else if (&id == &lines) {
        lineViewProj = u("u_viewProj");
    }
    return id;
}

void Renderer::Impl::fail(const std::string& error) {
    // A program that does not compile is a fault of this build, not of the content: say so
    // once and draw nothing more rather than half a picture.
    Log::error("renderer: " + error);
    failed = true;
}

void Renderer::Impl::ensureShadowMap() {
    if (shadowFbo) return;
    // The sun's shadow maps: depth textures compared in the shader, each read filtered (the
    // four texels around the point compared and their results blended), so that a shadow's
    // edge is a smooth ramp a texel wide rather than a stair of texels. Their outer texels are
    // never drawn into, so that whatever lies outside the map reads as lit. One holds only the casters at rest and is kept while they stay
    // so; the other, which is read, is a copy of it with the moving casters drawn in.
    makeShadowTarget(shadowDepth, shadowFbo);
    makeShadowTarget(restingDepth, restingFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, output);
}

void Renderer::Impl::makeShadowTarget(GLuint& depth, GLuint& fbo) {
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    // 16 bits are plenty over the light's 200 units and halve the memory it reads.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fail("the shadow map's framebuffer is incomplete");
}

bool Renderer::Impl::init(std::string& error) {
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        error = "the renderer needs OpenGL ES 3.0";
        return false;
    }
    glGenBuffers(1, &instanceBuffer);

    // The sky dome: directions on a sphere, rings denser toward the horizon.
    {
        std::vector<float> dirs;
        std::vector<std::uint16_t> idx;
        const int segments = 64, rings = 40;
        for (int r = 0; r <= rings; ++r) {
            float t = static_cast<float>(r) / rings * 2 - 1;  // -1 .. 1
            float lat = std::copysign(std::pow(std::abs(t), 1.6f), t) * 1.5707963f;
            for (int sgm = 0; sgm <= segments; ++sgm) {
                float a = static_cast<float>(sgm) / segments * 6.2831853f;
                Vec3 d{std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
                d = glm::normalize(d);
                skyDirs.push_back(d);
                dirs.insert(dirs.end(), {d.x, d.y, d.z});
            }
        }
        for (int r = 0; r < rings; ++r)
            for (int sgm = 0; sgm < segments; ++sgm) {
                auto i0 = static_cast<std::uint16_t>(r * (segments + 1) + sgm);
                auto i1 = static_cast<std::uint16_t>(i0 + 1);
                auto i2 = static_cast<std::uint16_t>(i0 + segments + 1);
                auto i3 = static_cast<std::uint16_t>(i2 + 1);
                idx.insert(idx.end(), {i0, i2, i1, i1, i2, i3});
            }
        glGenVertexArrays(1, &skyVao);
        glBindVertexArray(skyVao);
        glGenBuffers(1, &skyVbo);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(float)),
                     dirs.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        // The colours, filled each frame the sky is drawn.
        glGenBuffers(1, &skyColourVbo);
        glBindBuffer(GL_ARRAY_BUFFER, skyColourVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dirs.size() * sizeof(float)), nullptr,
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glGenBuffers(1, &skyIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
        // Refilled each frame with the triangles the ground does not hide (see sky_cover.h).
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint16_t)),
                     idx.data(), GL_DYNAMIC_DRAW);
        skyIndices = idx;
        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &sunVao);
        glBindVertexArray(sunVao);
        glGenBuffers(1, &sunVbo);
        glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindVertexArray(0);
    }

    // The interface: one stream of triangles.
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const int sizes[] = {2, 2, 2, 2, 4, 3};
    std::size_t offset = 0;
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kUiFloats * sizeof(float),
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<std::size_t>(sizes[i]);
    }
    glBindVertexArray(0);

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_R8, render::UiAtlas::kWidth, render::UiAtlas::kHeight);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only rows that hold something are ever uploaded (and sampled).

    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glGenBuffers(1, &lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    std::string fontError;
    if (!atlas.loadFont(render::FontFace::Regular, render::kRegularFontPath, fontError))
        Log::warnf("labels: {}", fontError);
    if (!atlas.loadFont(render::FontFace::Bold, render::kBoldFontPath, fontError))
        Log::warnf("labels: {}", fontError);

    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "GL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    ready = true;
    return true;
}

void Renderer::Impl::release() {
    shadowMapsCurrent = false;
    worldTracks.clear();
    for (auto* list : {&meshes, &coarseMeshes}) {
        for (auto& [name, m] : *list) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        list->clear();
    }
    std::unordered_set<GLuint> made;
    for (auto& [name, t] : textures) made.insert(t);
    for (GLuint t : made) glDeleteTextures(1, &t);
    textures.clear();
    GLuint tex[] = {shadowDepth, restingDepth, atlasTexture};
    glDeleteTextures(3, tex);
    GLuint fbos[] = {shadowFbo, restingFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint bufs[] = {instanceBuffer, uiVbo, lineVbo, skyVbo, skyIbo, sunVbo, skyColourVbo};
    glDeleteBuffers(7, bufs);
    GLuint vaos[] = {skyVao, uiVao, lineVao, sunVao};
    glDeleteVertexArrays(4, vaos);
    for (auto& set : surfaces)
        for (SurfaceProgram& p : set) glDeleteProgram(p.id);
    for (InterfaceProgram& p : interfaces) glDeleteProgram(p.id);
    for (GLuint p : {shadow, sky, sun, lines}) glDeleteProgram(p);
    // What is made lazily is made again after another init; what init makes, it makes anew.
    for (auto& set : surfaces)
        for (SurfaceProgram& p : set) p = {};
    for (InterfaceProgram& p : interfaces) p = {};
    shadow = sky = sun = lines = 0;
    shadowFbo = restingFbo = shadowDepth = restingDepth = 0;
    skyDirs.clear();
    skyIndices.clear();
    ready = false;
}

namespace {

// Uploads a mesh's vertices and triangles, with the instance attributes the surface and shadow
// programs read set up to advance per instance.
void upload(const render::MeshData& data, GpuMesh& g) {
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(render::MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(render::MeshVertex);
    glEnableVertexAttribArray(render::shaders::kPosition);
    glVertexAttribPointer(render::shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(render::MeshVertex, position)));
    glEnableVertexAttribArray(render::shaders::kNormal);
    glVertexAttribPointer(render::shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(render::MeshVertex, normal)));
    glEnableVertexAttribArray(render::shaders::kUv);
    glVertexAttribPointer(render::shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(render::MeshVertex, uv)));
    for (GLuint i = render::shaders::kModel; i <= render::shaders::kUvRect; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(data.indices.size());
    g.radius = data.boundingRadius;
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const render::MeshVertex& v : data.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    if (!data.vertices.empty()) {
        g.boundsCentre = (lo + hi) * 0.5f;
        g.boundsHalf = (hi - lo) * 0.5f;
    }
    g.valid = true;
}

}  // namespace

const GpuMesh* Renderer::Impl::mesh(const std::string& name, const SceneObject& o) {
    auto it = meshes.find(name);
    if (it == meshes.end()) {
        GpuMesh g;
        render::MeshData data;
        if (render::makeMesh(name, data)) {
            upload(data, g);
            if (render::hasCoarseForm(name) &&
                render::makeMesh(name, data, render::MeshDetail::Coarse)) {
                GpuMesh& c = coarseMeshes[name];
                upload(data, c);
                // Culled and placed as the full one is.
                c.radius = g.radius;
                c.boundsCentre = g.boundsCentre;
                c.boundsHalf = g.boundsHalf;
                c.convex = name != "torus";
                g.coarse = &c;
            }
            g.plane = name == "plane";
            g.convex = name != "torus";
            if (name == "plane") g.flatTop = 0;
            else if (name == "box") g.flatTop = 0.5f;
        }
        it = meshes.emplace(name, g).first;
    }
    if (!it->second.valid) {
        if (reported.insert(&o).second)
            Log::contentf("{}: MeshRenderer names an unknown mesh '{}'", o.path(), name);
        return nullptr;
    }
    return &it->second;
}

GLuint Renderer::Impl::texture(const std::string& name, const Material* m) {
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    render::TextureData data;
    // Made ahead on a worker thread (with its smaller levels) when the window loop asked for it.
    if (!render::takeTextureMadeAhead(name, data) && !render::makeTexture(name, data)) {
        if (m && reported.insert(m).second)
            Log::contentf("material '{}' names an unknown texture '{}'", m->name, name);
        GLuint white = texture("none", nullptr);
        textures.emplace(name, white);  // drawn plain from now on, reported once
        return white;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, data.size, data.size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 data.rgba.data());
    if (data.mips.empty()) {
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        int size = data.size;
        for (std::size_t level = 0; level < data.mips.size(); ++level) {
            size = std::max(size / 2, 1);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level + 1), GL_RGBA8, size, size, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, data.mips[level].data());
        }
    }
    // Patterns with lines in them are filtered; soft noise is read at its nearest texel of the
    // nearest level (the same filter both ways, or the rasteriser pays for both).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    data.soft ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, data.soft ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures.emplace(name, t);
    return t;
}

void Renderer::Impl::collect(SceneObject& o, const Mat4& parent) {
    if (!o.activeInScene()) return;
    Mat4 model = parent * o.localMatrix();
    for (const auto& c : o.components()) {
        auto* mr = dynamic_cast<MeshRenderer*>(c.get());
        if (!mr || !mr->enabled) continue;
        ++stats.meshesSeen;
        const GpuMesh* g = mesh(mr->mesh, o);
        if (!g) continue;
        Item item;
        item.mesh = g;
        item.material = mr->material;
        item.model = model;
        item.colour = toVec4(mr->colour);
        Vec3 emission{0};
        if (mr->material) {
            item.colour *= toVec4(mr->material->colour);
            emission = toVec3(mr->material->emission);
        }
        item.emission = Vec4(emission, mr->unlit ? 1.0f : 0.0f);
        item.centre = Vec3(model[3]);
        float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                glm::length(Vec3(model[2]))});
        item.radius = g->radius * scale;
        item.distance = 0;
        item.transparent = item.colour.w < 0.999f;
        item.casts = mr->castShadows && !item.transparent;
        item.castsFlag = mr->castShadows;
        item.key = mr;
        item.resting = false;
        item.unlit = mr->unlit;
        item.uvRect = {1, 1, 0, 0};
        item.tile = false;
        item.shadowed = true;
        const float sx = glm::length(Vec3(model[0])), sz = glm::length(Vec3(model[2]));
        if (g->plane && !item.castsFlag && !item.transparent && !item.unlit &&
            std::max(sx, sz) > kLargePlane && render::isLevel(model)) {
            largeTops.push_back({item, sx, sz});
            continue;
        }
        items.push_back(item);
    }
    for (SceneObject* child : o.children()) collect(*child, model);
}

void Renderer::Impl::boxCasters(const Mat4& lightView) {
    casterBoxes.clear();
    for (std::size_t i : casters) {
        Vec3 c, h;
        boxIn(lightView, items[i], c, h);
        casterBoxes.push_back({c, h});
    }
}

bool Renderer::Impl::shadowCanReach(const Mat4& lightView, const Item& receiver,
                                    std::size_t self) const {
    // In the light's frame a shadow falls along +z: a receiver can be in one only where some
    // caster overlaps it across (x, y) and begins nearer the light than the receiver ends.
    Vec3 c, h;
    boxIn(lightView, receiver, c, h);
    // Beyond the map's box everything reads as lit.
    if (std::abs(c.x) - h.x > shadowHalf.x || std::abs(c.y) - h.y > shadowHalf.y)
        return false;
    for (std::size_t k = 0; k < casterBoxes.size(); ++k) {
        const auto& [cc, ch] = casterBoxes[k];
        if (casters[k] != self && std::abs(cc.x - c.x) < ch.x + h.x &&
            std::abs(cc.y - c.y) < ch.y + h.y && cc.z - ch.z < c.z + h.z)
            return true;
    }
    return false;
}

void Renderer::Impl::castFootprints(const LargeTop& top, const Vec3& sunTravel, float margin) {
    // In the plane's own frame (x and z across -0.5..0.5, its surface level): each caster's
    // box corners dropped onto the surface and, for those above it, carried along the light
    // to where their shadow lands. The shadow of the part above the surface lies within the
    // hull of these points. Under a sun from below, the top is never sunlit: no footprints.
    if (footprints.size() < casters.size()) footprints.resize(casters.size());
    footprintCount = 0;
    const Mat4 toPlane = glm::inverse(top.item.model);
    const float surface = top.item.mesh->boundsCentre.y + top.item.mesh->boundsHalf.y;
    const Vec3 d = Vec3(toPlane * Vec4(sunTravel, 0));
    if (d.y < -1e-4f) {
        const Vec2 shift{-d.x / d.y, -d.z / d.y};  // across, per unit of height
        const Vec2 pad{margin / top.sizeX, margin / top.sizeZ};
        for (std::size_t i : casters) {
            const Item& c = items[i];
            const Mat4 m = toPlane * c.model;
            footprintScratch.clear();
            for (int k = 0; k < 8; ++k) {
                const Vec3 side{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
                const Vec3 p = Vec3(m * Vec4(c.mesh->boundsCentre + c.mesh->boundsHalf * side, 1));
                footprintScratch.push_back({p.x, p.z});
                if (p.y > surface) footprintScratch.push_back(Vec2(p.x, p.z) + shift * (p.y - surface));
            }
            Footprint& f = footprints[footprintCount++];
            convexHull(footprintScratch, f.hull);
            f.lo = Vec2(std::numeric_limits<float>::max());
            f.hi = -f.lo;
            for (Vec2 v : f.hull) {
                f.lo = glm::min(f.lo, v);
                f.hi = glm::max(f.hi, v);
            }
            f.pad = pad;
            f.lo -= pad;
            f.hi += pad;
        }
    }
}

void Renderer::Impl::addGround(const std::array<Vec4, 6>& planes, const Vec3& camPos,
                               const Vec3& camForward, const Mat4* lightView,
                               const Vec3& sunTravel) {
    // Each plane is cut into cells of about kGroundTile, each found within a shadow's reach or
    // not, and drawn as few rectangles of cells alike (of at most kMaxSpan cells a side): the
    // seams between pieces cost the rasteriser the blocks of pixels along them twice.
    for (const LargeTop& top : visibleLargeTops) {
        const int nx = std::clamp(static_cast<int>(std::ceil(top.sizeX / kGroundTile)), 1, 32);
        const int nz = std::clamp(static_cast<int>(std::ceil(top.sizeZ / kGroundTile)), 1, 32);
        const float fx = 1.0f / static_cast<float>(nx), fz = 1.0f / static_cast<float>(nz);
        // Cells i0..i1 by j0..j1 of the plane's square, which runs -0.5..0.5 in x and z with
        // texture coordinates x + 0.5, z + 0.5.
        auto piece = [&](int i0, int j0, int i1, int j1) {
            Item t = top.item;
            const Vec3 size{static_cast<float>(i1 - i0 + 1) * fx, 1,
                            static_cast<float>(j1 - j0 + 1) * fz};
            const Vec3 middle{static_cast<float>(i0) * fx + size.x * 0.5f - 0.5f, 0,
                              static_cast<float>(j0) * fz + size.z * 0.5f - 0.5f};
            t.model = top.item.model * glm::translate(Mat4(1), middle) * glm::scale(Mat4(1), size);
            t.centre = Vec3(t.model[3]);
            t.radius = 0.5f * std::hypot(top.sizeX * size.x, top.sizeZ * size.z);
            t.uvRect = {size.x, size.z, static_cast<float>(i0) * fx, static_cast<float>(j0) * fz};
            t.tile = true;
            return t;
        };
        // Per cell: 0 with no shadows at all, 1 within a shadow's reach, 2 not; -1 once taken.
        std::vector<signed char>& reach = groundScratch;
        reach.assign(static_cast<std::size_t>(nx * nz), 0);
        auto at = [&](int i, int j) -> signed char& {
            return reach[static_cast<std::size_t>(j * nx + i)];
        };
        if (lightView && !casterBoxes.empty()) {
            // A cell is read where some caster's shadow on the plane may touch it (with a
            // margin for the map's texels and the filtering of its edges) and the caster is
            // found within reach in the light's frame too.
            castFootprints(top, sunTravel, 2 * shadowTexel + 0.05f);
            for (int j = 0; j < nz; ++j)
                for (int i = 0; i < nx; ++i) {
                    const Vec2 lo{static_cast<float>(i) * fx - 0.5f, static_cast<float>(j) * fz - 0.5f};
                    const Vec2 hi = lo + Vec2(fx, fz);
                    bool near = false;
                    for (std::size_t k = 0; k < footprintCount && !near; ++k) {
                        const Footprint& f = footprints[k];
                        if (lo.x < f.hi.x && hi.x > f.lo.x && lo.y < f.hi.y && hi.y > f.lo.y &&
                            rectMeetsHull(lo - f.pad, hi + f.pad, f.hull))
                            near = true;
                    }
                    at(i, j) = near && shadowCanReach(*lightView, piece(i, j, i, j)) ? 1 : 2;
                }
        }
        // Greedy rectangles: along x as far as the cells are alike, then on in z while every
        // cell of the next row's span is alike too.
        for (int j = 0; j < nz; ++j)
            for (int i = 0; i < nx; ++i) {
                const signed char kind = at(i, j);
                if (kind < 0) continue;
                int i1 = i;
                while (i1 + 1 < nx && i1 + 1 - i < kMaxSpan && at(i1 + 1, j) == kind) ++i1;
                int j1 = j;
                for (bool alike = true; alike && j1 + 1 < nz && j1 + 1 - j < kMaxSpan;) {
                    for (int k = i; k <= i1 && alike; ++k) alike = at(k, j1 + 1) == kind;
                    if (alike) ++j1;
                }
                for (int jj = j; jj <= j1; ++jj)
                    for (int k = i; k <= i1; ++k) at(k, jj) = -1;
                Item t = piece(i, j, i1, j1);
                t.shadowed = kind == 1;
                if (!sphereVisible(planes, t.centre, t.radius)) continue;
                t.distance = glm::dot(t.centre - camPos, camForward);
                items.push_back(t);
                visible.push_back(items.size() - 1);
                ++stats.groundPieces;
            }
    }
}

// Fits the light's box to where this frame's shadows can be seen: the part of the view up to
// kShadowDistance ahead, between the lowest and the highest of what is drawn, and within it
// only where some caster stands (in the light's frame a shadow lies straight behind its
// caster, so across the light it covers no more than the casters do). The box keeps within
// kShadowHalfExtent of the camera's focus. Its sizes come in steps and its centre moves in
// whole steps of kShadowStepTexels texels (and as much in depth), so that the map's texels stay
// put in the world as the camera moves (edges do not crawl) and the resting map holds until
// the camera has gone a step. False when no caster can throw a shadow into the view.
bool Renderer::Impl::fitLightBox(const Mat4& turn, const Mat4& view, float fieldOfView,
                                 float aspect, float nearClip, float farClip, const Vec3& camPos,
                                 const Vec3& camForward, Mat4& lightView, Mat4& lightViewProj) {
    // The heights of what is drawn (the ground among it).
    float low = std::numeric_limits<float>::max(), high = -low;
    for (std::size_t i : visible) {
        Vec3 c, h;
        boxIn(Mat4(1), items[i], c, h);
        low = std::min(low, c.y - h.y);
        high = std::max(high, c.y + h.y);
    }
    for (const LargeTop& t : visibleLargeTops) {
        const float y = t.item.model[3].y;
        low = std::min(low, y);
        high = std::max(high, y);
    }
    // The view's frustum up to the shadows' distance, cut to those heights: its edges clipped
    // to the slab between them give every corner of what is left.
    const float reach = std::clamp(kShadowDistance, nearClip + 0.1f, farClip);
    const Mat4 toWorld = glm::inverse(
        glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, reach) * view);
    Vec3 corner[8];
    for (int k = 0; k < 8; ++k) {
        Vec4 p = toWorld * Vec4((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f, 1);
        corner[k] = Vec3(p) / p.w;
    }
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    auto add = [&](const Vec3& p) {
        const Vec2 q = Vec2(turn * Vec4(p, 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    };
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4}) {
            if (a & bit) continue;
            const Vec3 p = corner[a], d = corner[a | bit] - p;
            float t0 = 0, t1 = 1;
            if (std::abs(d.y) < 1e-6f) {
                if (p.y < low || p.y > high) continue;
            } else {
                float ta = (low - p.y) / d.y, tb = (high - p.y) / d.y;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            }
            add(p + d * t0);
            add(p + d * t1);
        }
    // Within the reach of the focus, and only where casters stand.
    const Vec2 focus = Vec2(turn * Vec4(camPos + camForward * kShadowFocus, 1));
    lo = glm::max(lo, focus - kShadowHalfExtent);
    hi = glm::min(hi, focus + kShadowHalfExtent);
    Vec2 clo(std::numeric_limits<float>::max()), chi(-std::numeric_limits<float>::max());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].casts) continue;
        Vec3 c, h;
        boxIn(turn, items[i], c, h);
        const Vec2 a = Vec2(c) - Vec2(h), b = Vec2(c) + Vec2(h);
        if (a.x > hi.x || a.y > hi.y || b.x < lo.x || b.y < lo.y) continue;
        clo = glm::min(clo, a);
        chi = glm::max(chi, b);
    }
    // The region the box must hold, and the one it is fitted to when it is made again: a little
    // wider round the casters, so that one on the move takes a while to leave it.
    const Vec2 fitLo = glm::max(lo, clo - kShadowCasterPad), fitHi = glm::min(hi, chi + kShadowCasterPad);
    lo = glm::max(lo, clo);
    hi = glm::min(hi, chi);
    if (lo.x >= hi.x || lo.y >= hi.y) return false;
    // The box of the frame before holds while the region stays inside it, its depth within a
    // step, and it is no more than two steps of size too large (so that the resting map holds
    // as long as it can); otherwise the smallest step of size that holds the region wherever the
    // centre's step puts it.
    const float margin = 1.0f / (1.0f - static_cast<float>(kShadowStepTexels) / kShadowMapSize);
    const float focusDepth = Vec3(turn * Vec4(camPos + camForward * kShadowFocus, 1)).z;
    Vec2 half = lightBox.half, centre = lightBox.centre;
    float depth = lightBox.depth;
    bool keep = lightBox.valid && lightBox.turn == turn;
    for (int axis = 0; axis < 2 && keep; ++axis) {
        const float need = std::max((fitHi[axis] - fitLo[axis]) * 0.5f, kShadowMinHalfExtent);
        keep = centre[axis] - half[axis] <= lo[axis] && hi[axis] <= centre[axis] + half[axis] &&
               half[axis] * kShadowSizeStep * kShadowSizeStep < need * margin;
    }
    const float depthStep = 2.0f * kShadowHalfExtent / kShadowMapSize * kShadowStepTexels;
    if (!keep || std::abs(focusDepth - depth) > depthStep) {
        for (int axis = 0; axis < 2; ++axis) {
            const float need = std::max((fitHi[axis] - fitLo[axis]) * 0.5f * margin, kShadowMinHalfExtent);
            float size = kShadowHalfExtent;
            while (size * kShadowSizeStep >= need) size *= kShadowSizeStep;
            half[axis] = size;
        }
        const Vec2 step = 2.0f * half / static_cast<float>(kShadowMapSize) * static_cast<float>(kShadowStepTexels);
        centre = glm::floor((fitLo + fitHi) * 0.5f / step + 0.5f) * step;
        depth = std::floor(focusDepth / depthStep + 0.5f) * depthStep;
        lightBox = {turn, half, centre, depth, true};
    }
    lightView = glm::translate(Mat4(1), Vec3(-centre.x, -centre.y, -depth + 80.0f)) * turn;
    lightViewProj = glm::orthoLH_NO(-half.x, half.x, -half.y, half.y, 0.5f, 200.0f) * lightView;
    shadowHalf = half;
    shadowTexel = 2.0f * std::max(half.x, half.y) / static_cast<float>(kShadowMapSize);
    return true;
}

void Renderer::Impl::markShadowed(const Mat4& lightView) {
    for (std::size_t i : visible) {
        Item& it = items[i];
        // A caster of a shape that may shade itself (the torus) always reads the map; one of
        // any other shape only where another caster may shade it (a compound model's parts
        // one another): its sunlit faces lie nearer the sun than its own far side in the map,
        // and its other faces are dark whatever the map says.
        if (it.unlit || it.tile || (it.castsFlag && !it.mesh->convex)) continue;
        it.shadowed = shadowCanReach(lightView, it, it.castsFlag ? i : SIZE_MAX);
    }
}

void Renderer::Impl::followCasters(const World& world) {
    constexpr std::size_t kWorldsKept = 4;
    auto found = std::find_if(worldTracks.begin(), worldTracks.end(),
                              [&](const WorldTracks& w) { return w.world == &world; });
    if (found == worldTracks.end()) {
        if (worldTracks.size() >= kWorldsKept) worldTracks.pop_back();
        worldTracks.insert(worldTracks.begin(), WorldTracks{&world, {}, 0});
    } else if (found != worldTracks.begin()) {
        std::rotate(worldTracks.begin(), found, found + 1);
    }
    auto& tracks = worldTracks.front().tracks;
    const unsigned trackFrame = ++worldTracks.front().frame;
    for (Item& it : items) {
        if (!it.casts) continue;
        Track& t = tracks[it.key];
        if (t.seen + 1 == trackFrame && t.model == it.model) ++t.stillFrames;
        else t.stillFrames = 0;
        t.model = it.model;
        t.seen = trackFrame;
        it.resting = t.stillFrames >= kRestFrames;
    }
    // Forget what is gone (or stopped casting): a new caster where an old one was starts anew.
    for (auto i = tracks.begin(); i != tracks.end();)
        i = i->second.seen == trackFrame ? std::next(i) : tracks.erase(i);
}

void Renderer::Impl::buildInstances() {
    // Opaque meshes by (mesh, material, lit or not), each group sorted nearest first; see-
    // through meshes one by one, farthest first; shadow casters by mesh.
    instances.clear();
    groups.clear();
    clearGroups.clear();
    restingCasters.clear();
    movingCasters.clear();
    opaque.clear();
    seeThrough.clear();
    for (std::size_t i : visible) {
        Item& it = items[i];
        it.fogged = it.distance + it.radius > fogFrom;
        (it.transparent ? seeThrough : opaque).push_back(i);
    }
    std::sort(opaque.begin(), opaque.end(), [&](std::size_t a, std::size_t b) {
        const Item& x = items[a];
        const Item& y = items[b];
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.material != y.material) return x.material < y.material;
        if (x.unlit != y.unlit) return x.unlit < y.unlit;
        if (x.shadowed != y.shadowed) return x.shadowed < y.shadowed;
        if (x.fogged != y.fogged) return x.fogged < y.fogged;
        return x.distance < y.distance;
    });
    for (std::size_t i : opaque) {
        const Item& it = items[i];
        if (groups.empty() || groups.back().mesh != it.mesh ||
            groups.back().material != it.material || groups.back().unlit != it.unlit ||
            groups.back().shadowed != it.shadowed || groups.back().fogged != it.fogged)
            groups.push_back({it.mesh, it.material, it.unlit, it.shadowed, it.fogged,
                              instances.size(), 0, it.distance + it.radius, true});
        Group& g = groups.back();
        g.nearest = std::min(g.nearest, it.distance + it.radius);
        Vec3 centre, half;
        boxIn(Mat4(1), it, centre, half);
        g.top = g.count == 0 ? centre.y + half.y : std::max(g.top, centre.y + half.y);
        if (it.castsFlag) g.receiverOnly = false;
        ++g.count;
        instances.emplace_back();
        fillInstance(instances.back(), it);
    }
    // Nearest groups first, so that the depth test spares the work behind them: near by the
    // far side of their nearest mesh's bounds, so that a large ground whose middle is close
    // still comes after what stands on it. Groups that cast no shadow at all (floors and the
    // ground, which lie under everything else) last, the higher first: a floor hides the
    // ground under it.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.receiverOnly != b.receiverOnly) return b.receiverOnly;
        if (a.receiverOnly && a.top != b.top) return a.top > b.top;
        return a.nearest < b.nearest;
    });
    std::sort(seeThrough.begin(), seeThrough.end(),
              [&](std::size_t a, std::size_t b) { return items[a].distance > items[b].distance; });
    for (std::size_t i : seeThrough) {
        clearGroups.push_back({items[i].mesh, items[i].material, items[i].unlit, items[i].shadowed,
                               items[i].fogged, instances.size(), 1, 0});
        instances.emplace_back();
        fillInstance(instances.back(), items[i]);
    }
    // Shadow casters by (resting or moving, mesh); a round one small in the map in its coarse
    // form, as on the screen.
    auto casterMesh = [&](const Item& it) {
        return it.mesh->coarse && it.radius < kCoarseBelowPx * shadowTexel ? it.mesh->coarse : it.mesh;
    };
    std::sort(casters.begin(), casters.end(), [&](std::size_t a, std::size_t b) {
        if (items[a].resting != items[b].resting) return items[a].resting;
        return casterMesh(items[a]) < casterMesh(items[b]);
    });
    for (std::size_t i : casters) {
        const Item& it = items[i];
        const GpuMesh* m = casterMesh(it);
        std::vector<Group>& list = it.resting ? restingCasters : movingCasters;
        if (list.empty() || list.back().mesh != m)
            list.push_back({m, nullptr, false, false, false, instances.size(), 0, 0});
        ++list.back().count;
        instances.emplace_back();
        fillInstance(instances.back(), it);
    }
    if (!instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                     instances.data(), GL_STREAM_DRAW);
    }
}

// A hash of what a shadow map is drawn from: the light's frame and each caster's mesh and
// place, in drawing order.
std::uint64_t Renderer::Impl::shadowSignature(const std::vector<Group>& list,
                                              const Mat4& lightViewProj) const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(glm::value_ptr(lightViewProj), sizeof(float) * 16);
    for (const Group& g : list) {
        mix(&g.mesh, sizeof g.mesh);
        mix(&g.count, sizeof g.count);
        for (std::size_t i = g.first; i < g.first + g.count; ++i) mix(instances[i].model, sizeof instances[i].model);
    }
    return h;
}

// The texels the moving casters cover in the map, with a margin for the filtering of their
// edges; empty when none moves.
glm::ivec4 Renderer::Impl::movingCasterTexels(const Mat4& lightViewProj) const {
    glm::ivec4 r{kShadowMapSize, kShadowMapSize, 0, 0};
    for (std::size_t i : casters) {
        if (items[i].resting) continue;
        Vec3 c, h;
        boxIn(lightViewProj, items[i], c, h);
        const float size = static_cast<float>(kShadowMapSize);
        r.x = std::min(r.x, static_cast<int>(std::floor((c.x - h.x) * 0.5f * size + 0.5f * size)) - 2);
        r.y = std::min(r.y, static_cast<int>(std::floor((c.y - h.y) * 0.5f * size + 0.5f * size)) - 2);
        r.z = std::max(r.z, static_cast<int>(std::ceil((c.x + h.x) * 0.5f * size + 0.5f * size)) + 2);
        r.w = std::max(r.w, static_cast<int>(std::ceil((c.y + h.y) * 0.5f * size + 0.5f * size)) + 2);
    }
    // The outer texels stay empty (see ensureShadowMap).
    r = glm::clamp(r, glm::ivec4(1), glm::ivec4(kShadowMapSize - 1));
    if (r.x >= r.z || r.y >= r.w) return glm::ivec4(0);
    return r;
}

// Draws list into the map of fbo within texels (x0, y0, x1, y1): from a cleared map, or over
// a copy of the resting map's depths there.
void Renderer::Impl::drawShadowMap(GLuint fbo, bool fromResting, const std::vector<Group>& list,
                                   const Mat4& lightViewProj, glm::ivec4 texels) {
    GLuint program = this->program(shadow, "shadow", render::shaders::kShadowVertex,
                                   render::shaders::kShadowFragment);
    glDepthMask(GL_TRUE);
    const bool copy = fromResting && texels.x < texels.z && texels.y < texels.w;
    if (copy && restingEmpty) {
        // Nothing at rest: the copy would be of a cleared map, and a clear is far cheaper.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glEnable(GL_SCISSOR_TEST);
        glScissor(texels.x, texels.y, texels.z - texels.x, texels.w - texels.y);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    } else if (copy) {
        // A copy of the same size and format: the rasteriser copies the memory as it is.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, restingFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(texels.x, texels.y, texels.z, texels.w, texels.x, texels.y, texels.z,
                          texels.w, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    if (!fromResting) {
        glClear(GL_DEPTH_BUFFER_BIT);
        if (fbo == restingFbo) restingEmpty = list.empty();
    }
    if (program && !list.empty()) {
        // Leave the outer texels empty (see ensureShadowMap), and draw the faces turned away
        // from the sun: a lit face is compared with its mesh's far side, well behind it, so it
        // shows no acne; the faces turned away are dark whatever the map says. Only a small
        // offset, for the rounded meshes' faces along their edge between light and shade: a
        // larger one lets light in under the casters' feet.
        const glm::ivec4 in = glm::clamp(texels, glm::ivec4(1), glm::ivec4(kShadowMapSize - 1));
        glEnable(GL_SCISSOR_TEST);
        glScissor(in.x, in.y, std::max(in.z - in.x, 0), std::max(in.w - in.y, 0));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, 1.0f);
        glCullFace(GL_FRONT);
        glUseProgram(program);
        glUniformMatrix4fv(shadowLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (const Group& g : list) drawInstances(g);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glCullFace(GL_BACK);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    glViewport(0, 0, width, height);
}

void Renderer::Impl::drawSurfaces(const std::vector<Group>& list) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    int current = -1;
    const Material* bound = reinterpret_cast<const Material*>(1);  // nothing bound yet
    for (const Group& g : list) {
        bool tex = textured(g.material);
        const bool readsMap = shadowsThisFrame && g.shadowed;
        int variant = g.unlit     ? (tex ? kUnlitTextured : kUnlitPlain)
                      : readsMap ? (tex ? kLitTextured : kLitPlain)
                                 : (tex ? kLitTexturedUnshadowed : kLitPlainUnshadowed);
        const SurfaceProgram& p = surfaceProgram(variant, g.fogged);
        if (!p.id) return;
        if (shadowsThisFrame && !g.unlit && !g.shadowed)
            stats.unshadowedInstances += static_cast<int>(g.count);
        const int program = variant + (g.fogged ? kSurfaceVariants : 0);
        long& told = surfaceFrame[g.fogged ? 1 : 0][variant];
        if (program != current) {
            current = program;
            glUseProgram(p.id);
            bound = reinterpret_cast<const Material*>(1);
            if (told != frameNumber) {
                glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(light.viewProj));
                glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(light.lightViewProj));
                glUniform3fv(p.toSun, 1, glm::value_ptr(light.toSun));
                glUniform3fv(p.sunColour, 1, glm::value_ptr(light.sun));
                glUniform3fv(p.ambientTop, 1, glm::value_ptr(light.ambientTop));
                glUniform3fv(p.ambientBottom, 1, glm::value_ptr(light.ambientBottom));
                glUniform3fv(p.cameraPos, 1, glm::value_ptr(light.cameraPos));
                glUniform3fv(p.cameraForward, 1, glm::value_ptr(light.cameraForward));
                glUniform3fv(p.fog, 1, glm::value_ptr(light.fog));
                glUniform3fv(p.fogColour, 1, glm::value_ptr(light.fogColour));
            }
        }
        // What casts no shadow is not in the map and needs no offset from its own depths
        // there: it is looked up a little below its surface instead, so that it reads as
        // shadowed up to the feet of the casters standing on it, whose undersides lie level
        // with it (the filtering would otherwise blend those in as light along their foot).
        const float normalOffset = (g.receiverOnly ? -1.0f : 1.0f) * shadowTexel * kNormalOffsetTexels;
        float& offsetTold = normalOffsetTold[g.fogged ? 1 : 0][variant];
        if (told != frameNumber || offsetTold != normalOffset) {
            offsetTold = normalOffset;
            glUniform1f(p.shadowNormalOffset, normalOffset);
        }
        if (g.material != bound) {
            bound = g.material;
            const Material* m = g.material;
            if (tex) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture(m->texture, m));
            }
            Vec2 scale = m ? m->textureScale : Vec2(1);
            Vec2 offset = m ? m->textureOffset : Vec2(0);
            glUniform4f(p.uvTransform, scale.x, scale.y, offset.x, offset.y);
            glUniform1f(p.shininess, m ? m->shininess : 0.1f);
        }
        told = frameNumber;
        drawInstances(g);
        // A software rasteriser starts on what it has been given only at a flush: handing it
        // the scene in parts, the first soon, lets its threads fill pixels while this one
        // still shades the vertices of the next part.
        unflushedTriangles += static_cast<long>(g.mesh->indexCount / 3) * static_cast<long>(g.count);
        if (unflushedTriangles >= (flushedThisFrame ? kTrianglesPerFlush : kFirstFlushTriangles)) {
            glFlush();
            unflushedTriangles = 0;
            flushedThisFrame = true;
        }
    }
    glBindVertexArray(0);
}

void Renderer::Impl::drawInstances(const Group& g) {
    glBindVertexArray(g.mesh->vao);
    bindInstances(g.first);
    glDrawElementsInstanced(GL_TRIANGLES, g.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(g.count));
    ++stats.drawCalls;
    stats.triangles += static_cast<long>(g.mesh->indexCount / 3) * static_cast<long>(g.count);
}

void Renderer::Impl::bindInstances(std::size_t firstInstance) {
    const GLsizei stride = sizeof(Instance);
    const std::size_t base = firstInstance * sizeof(Instance);
    auto at = [&](std::size_t off) { return reinterpret_cast<const void*>(base + off); };
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(render::shaders::kModel + i, 4, GL_FLOAT, GL_FALSE, stride,
                              at(i * 4 * sizeof(float)));
    glVertexAttribPointer(render::shaders::kNormalMatrix + 0, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, n0)));
    glVertexAttribPointer(render::shaders::kNormalMatrix + 1, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, n1)));
    glVertexAttribPointer(render::shaders::kNormalMatrix + 2, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, n2)));
    glVertexAttribPointer(render::shaders::kColour, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, colour)));
    glVertexAttribPointer(render::shaders::kEmission, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, emission)));
    glVertexAttribPointer(render::shaders::kUvRect, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, uvRect)));
}

void Renderer::Impl::prepareSky(const SceneSettings& s, const Material& m,
                                const render::SkyView& view, float time) {
    if (cloudNoise.size == 0) cloudNoise = render::makeCloudNoise(128);
    render::SkyLook look;
    look.top = toVec3(m.skyTop);
    look.horizon = toVec3(m.skyHorizon);
    look.ground = toVec3(m.skyGround);
    look.toSun = glm::length(s.sunDirection) > 1e-4f ? -glm::normalize(s.sunDirection) : kUp;
    look.sunColour = toVec3(s.sunColour) * std::min(s.sunIntensity, 1.5f);
    look.clouds = std::clamp(m.clouds, 0.0f, 1.0f);
    look.time = time;
    look.fog = s.fog;
    look.fogColour = toVec3(s.fogColour);
    render::skyColours(look, cloudNoise, skyDirs, skyColourScratch);
    // Level opaque tops (the ground, floors) hide the part of the dome they are seen against.
    skyCovers.clear();
    for (std::size_t i : visible) {
        const Item& it = items[i];
        if (it.tile || it.transparent || std::isnan(it.mesh->flatTop) || !render::isLevel(it.model))
            continue;
        skyCovers.push_back({it.model, it.mesh->flatTop});
    }
    for (const LargeTop& t : visibleLargeTops) skyCovers.push_back(t.face());
    // The largest first, as only so many are looked at.
    std::sort(skyCovers.begin(), skyCovers.end(), [](const render::FlatFace& a, const render::FlatFace& b) {
        auto area = [](const render::FlatFace& f) {
            return glm::length(Vec3(f.model[0])) * glm::length(Vec3(f.model[2]));
        };
        return area(a) > area(b);
    });
    render::visibleSkyTriangles(skyDirs, skyIndices, skyCovers, view, skyShownScratch);
    skyPrepared = true;
}

void Renderer::Impl::drawSky(const SceneSettings& s, const Material& m,
                             const Mat4& viewProjRotation, const render::SkyView& view, float time) {
    if (!skyPrepared) prepareSky(s, m, view, time);
    if (!program(sky, "sky", render::shaders::kSkyVertex, render::shaders::kSkyFragment)) return;
    glBindBuffer(GL_ARRAY_BUFFER, skyColourVbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(skyColourScratch.size() * sizeof(float)),
                    skyColourScratch.data());
    glUseProgram(sky);
    glUniformMatrix4fv(skyViewProjRotation, 1, GL_FALSE, glm::value_ptr(viewProjRotation));
    // Drawn after the opaque meshes, on the far plane and depth-tested, so that only the
    // pixels nothing covers are shaded; see-through meshes come after it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    stats.skyTriangles = static_cast<int>(skyShownScratch.size() / 3);
    glBindVertexArray(skyVao);
    if (!skyShownScratch.empty()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(skyShownScratch.size() * sizeof(std::uint16_t)),
                        skyShownScratch.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(skyShownScratch.size()), GL_UNSIGNED_SHORT,
                       nullptr);
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    ++stats.drawCalls;
}

void Renderer::Impl::drawSun(const SceneSettings& s, const Material& m,
                             const Mat4& viewProjRotation) {
    if (m.sunSize <= 0 || s.sunIntensity <= 0 || glm::length(s.sunDirection) <= 1e-4f) return;
    Vec3 toSun = -glm::normalize(s.sunDirection);
    if (toSun.y < -0.1f) return;
    if (!program(sun, "sun", render::shaders::kSunVertex, render::shaders::kSunFragment)) return;
    glUseProgram(sun);
    glUniformMatrix4fv(sunViewProjRotation, 1, GL_FALSE, glm::value_ptr(viewProjRotation));
    glUniform3fv(sunToSun, 1, glm::value_ptr(toSun));
    glUniform1f(sunSize, m.sunSize * 4.0f);
    Vec3 light = toVec3(s.sunColour) * std::min(s.sunIntensity, 1.5f);
    glUniform3fv(sunColour, 1, glm::value_ptr(light));
    // Behind the scene (the far plane, depth-tested), added onto the sky.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(sunVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    ++stats.drawCalls;
}

void Renderer::Impl::drawOverlayLines(const Mat4& viewProj) {
    const DebugView& v = overlay.view;
    lineVertices.clear();
    auto push = [&](const Vec3& p, const Vec4& c) {
        lineVertices.insert(lineVertices.end(), {p.x, p.y, p.z, c.x, c.y, c.z, c.w});
    };
    for (const DebugLine& l : v.lines) {
        push(l.from, l.colour);
        push(l.to, l.colour);
    }
    for (const DebugBox& b : v.boxes) {
        Vec3 corner[8];
        for (int i = 0; i < 8; ++i) {
            Vec3 s{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
            corner[i] = b.center + b.rotation * (s * b.halfExtents);
        }
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4})
                if (!(i & bit)) {
                    push(corner[i], b.colour);
                    push(corner[i | bit], b.colour);
                }
    }
    if (lineVertices.empty()) return;
    if (!program(lines, "lines", render::shaders::kLineVertex, render::shaders::kLineFragment)) return;
    glUseProgram(lines);
    glUniformMatrix4fv(lineViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVertices.size() * sizeof(float)),
                 lineVertices.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices.size() / 7));
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    ++stats.drawCalls;
}

namespace {

// A disc or ring in its quad (local positions L, 0..1), in pieces: a polygon inside its core
// (plain colour for a disc, nothing for a ring) and the band of quads between it and a
// polygon around the shape, which alone are drawn with the shape's distances. The outer
// polygon leaves out the quad's corners, where there is nothing to see.
template <class Piece>
void roundPieces(const UiQuad& q, Piece&& piece) {
    constexpr int kSides = 16;
    constexpr float kStep = 6.2831853f / kSides;
    const Vec2 perPixel = 1.0f / glm::max(q.sizePx, Vec2(1));
    // The edge reaches out by its smoothing (a pixel or two) and a soft edge's width: softness
    // widens it by twice as much of the atlas's 0.2-unit spread, in units of half the quad.
    const Vec2 margin = 2.0f * perPixel + Vec2(0.2f * q.softness);
    // Around the shape's ellipse (corners beyond it, so that the sides clear it), and inside
    // its core (corners on it).
    const Vec2 outer = (Vec2(0.5f) + margin) / std::cos(kStep / 2);
    const Vec2 core = glm::max(Vec2(0.5f * q.coreRadius) - margin, Vec2(0));
    auto at = [&](Vec2 radius, int k) {
        const float a = (static_cast<float>(k) + 0.5f) * kStep;
        Vec2 p = Vec2(0.5f) + radius * Vec2(std::cos(a), std::sin(a));
        return glm::clamp(p, Vec2(0), Vec2(1));
    };
    for (int k = 0; k < kSides; ++k) {
        const Vec2 poly[4] = {at(core, k), at(outer, k), at(outer, k + 1), at(core, k + 1)};
        piece(q.kind, poly, 4);
    }
    if (!q.hollow && core.x > 0 && core.y > 0) {
        Vec2 poly[kSides];
        for (int k = 0; k < kSides; ++k) poly[k] = at(core, k);
        piece(render::ShapeKind::Solid, poly, kSides);
    }
}

}  // namespace

void Renderer::Impl::addQuadTriangles(const UiQuad& q) {
    // The quad is a parallelogram: pixel, atlas and local positions are all affine in the
    // local position L (0..1 across, 0..1 up), so a fill is cut out as a polygon in L.
    auto vertex = [&](Vec2 l) {
        Vec2 p = q.corner[0] + (q.corner[1] - q.corner[0]) * l.x + (q.corner[3] - q.corner[0]) * l.y;
        Vec2 uv{q.uv.x + (q.uv.z - q.uv.x) * l.x, q.uv.w + (q.uv.y - q.uv.w) * l.y};
        uiVertices.insert(uiVertices.end(),
                          {p.x, p.y, uv.x, uv.y, l.x, l.y, q.sizePx.x, q.sizePx.y, q.colour.x,
                           q.colour.y, q.colour.z, q.colour.w,
                           q.kind == render::ShapeKind::Distance ? (q.coverage ? 1.0f : 0.0f)
                                                                 : q.radiusPx,
                           q.softness, q.shade});
    };
    // Appends a convex polygon (in L) drawn with the program of `kind`.
    auto piece = [&](render::ShapeKind kind, const Vec2* poly, int n) {
        std::size_t before = uiVertices.size() / kUiFloats;
        for (int i = 1; i + 1 < n; ++i) {
            vertex(poly[0]);
            vertex(poly[i]);
            vertex(poly[i + 1]);
        }
        std::size_t added = uiVertices.size() / kUiFloats - before;
        if (added == 0) return;
        bool opaque = kind == render::ShapeKind::Solid && q.colour.w >= 0.999f;
        if (!uiRuns.empty() && uiRuns.back().kind == kind && uiRuns.back().opaque == opaque)
            uiRuns.back().vertexCount += added;
        else
            uiRuns.push_back({kind, opaque, before, added});
    };
    auto rect = [&](render::ShapeKind kind, float x0, float y0, float x1, float y1) {
        const Vec2 poly[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        piece(kind, poly, 4);
    };
    const float a = std::clamp(q.fillAmount, 0.0f, 1.0f);
    switch (q.fill) {
    case render::FillMode::None: {
        const float area = q.sizePx.x * q.sizePx.y;
        if (q.kind == render::ShapeKind::Distance && q.round && area > 2000) {
            roundPieces(q, piece);
            break;
        }
        // A large element with edges to shape: its inside is plain colour, drawn with the
        // plain program, and only the band along its edges is shaped.
        Vec2 inset{0.5f};
        if (q.kind == render::ShapeKind::Rounded && area > 8000) {
            Vec2 margin = Vec2(q.radiusPx + q.softness + 2.0f);
            inset = margin / glm::max(q.sizePx, Vec2(1));
        }
        // A soft edge (a shadow) fades out beyond the shape's own rectangle, by the edge's
        // width (0.75 pixels plus its softness): the quad reaches out that far, or the fade
        // would be cut off square at the rectangle's sides.
        Vec2 out{0.0f};
        if (q.kind == render::ShapeKind::Rounded && q.softness > 0)
            out = Vec2(q.softness + 1.0f) / glm::max(q.sizePx, Vec2(1));
        const float lo = 0, hiX = 1 + out.x, hiY = 1 + out.y, loX = lo - out.x, loY = lo - out.y;
        if (inset.x < 0.4f && inset.y < 0.4f) {
            const float x0 = inset.x, x1 = 1 - inset.x, y0 = inset.y, y1 = 1 - inset.y;
            rect(render::ShapeKind::Solid, x0, y0, x1, y1);
            rect(q.kind, loX, loY, hiX, y0);
            rect(q.kind, loX, y1, hiX, hiY);
            rect(q.kind, loX, y0, x0, y1);
            rect(q.kind, x1, y0, hiX, y1);
        } else {
            rect(q.kind, loX, loY, hiX, hiY);
        }
        break;
    }
    case render::FillMode::Horizontal: rect(q.kind, 0, 0, a, 1); break;
    case render::FillMode::Vertical: rect(q.kind, 0, 0, 1, a); break;
    case render::FillMode::Radial: {
        // Clockwise from the top: the centre, the top, the corners passed, the end point.
        Vec2 poly[8];
        int n = 0;
        poly[n++] = {0.5f, 0.5f};
        poly[n++] = {0.5f, 1.0f};
        const float cornerAngles[4] = {0.125f, 0.375f, 0.625f, 0.875f};
        const Vec2 corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            if (cornerAngles[i] < a) poly[n++] = corners[i];
        float theta = a * 6.2831853f;
        Vec2 dir{std::sin(theta), std::cos(theta)};
        float t = 0.5f / std::max(std::abs(dir.x), std::abs(dir.y));
        poly[n++] = Vec2(0.5f) + dir * t;
        piece(q.kind, poly, n);
        break;
    }
    }
}

void Renderer::Impl::prepareInterface(World& world) {
    quads.clear();
    layout.build(world, Vec2(width, height), quads);
    if (atlas.overflowed()) {
        // Full of glyphs of sizes no longer drawn: start the atlas afresh and lay out again.
        atlas.clear();
        quads.clear();
        layout.build(world, Vec2(width, height), quads);
    }
    if (overlay.shown) {
        // A line of figures at the top left while the debug overlay is on.
        render::CanvasSpace space = render::canvasSpaceFor(Vec2(width, height));
        std::string text = fmt::format("debug: {} of {} meshes drawn, {} draw calls, {} triangles",
                                       lastStats.meshesDrawn, lastStats.meshesSeen,
                                       lastStats.drawCalls, lastStats.triangles);
        Vec4 rect{20, space.size.y - 70, space.size.x - 40, 50};
        UiQuad back;
        Vec2 c[4] = {{rect.x - 10, rect.y}, {rect.x + rect.z, rect.y},
                     {rect.x + rect.z, rect.y + rect.w}, {rect.x - 10, rect.y + rect.w}};
        for (int i = 0; i < 4; ++i) back.corner[i] = c[i] * space.scale;
        back.colour = {0, 0, 0, 0.55f};
        quads.push_back(back);
        if (atlas.hasFont(render::FontFace::Regular)) {
            render::TextBlock b = render::layoutText(atlas, render::FontFace::Regular, text, 30,
                                                     "left", rect, space.scale);
            for (const auto& g : b.glyphs) {
                UiQuad q;
                Vec2 p[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y},
                             {g.min.x, g.max.y}};
                for (int i = 0; i < 4; ++i) q.corner[i] = p[i] * space.scale;
                q.kind = render::ShapeKind::Distance;
                q.coverage = true;
                q.uv = g.uv;
                q.colour = {1, 1, 0.6f, 1};
                quads.push_back(q);
            }
        }
    }
    // What a later opaque plain rectangle covers is never seen: leave it out, and the whole
    // scene when one covers the screen (a full-screen menu background).
    screenCovered = false;
    {
        auto opaqueRect = [](const UiQuad& q, Vec4& r) {
            if (q.kind != render::ShapeKind::Solid || q.fill != render::FillMode::None ||
                q.colour.w < 0.999f || q.softness != 0)
                return false;
            const float e = 0.01f;
            if (std::abs(q.corner[0].y - q.corner[1].y) > e || std::abs(q.corner[2].y - q.corner[3].y) > e ||
                std::abs(q.corner[0].x - q.corner[3].x) > e || std::abs(q.corner[1].x - q.corner[2].x) > e)
                return false;
            r = {std::min(q.corner[0].x, q.corner[2].x), std::min(q.corner[0].y, q.corner[2].y),
                 std::max(q.corner[0].x, q.corner[2].x), std::max(q.corner[0].y, q.corner[2].y)};
            return true;
        };
        std::vector<Vec4> covers;
        std::vector<bool> keep(quads.size(), true);
        for (std::size_t i = quads.size(); i-- > 0;) {
            const UiQuad& q = quads[i];
            Vec2 lo = glm::min(glm::min(q.corner[0], q.corner[1]), glm::min(q.corner[2], q.corner[3]));
            Vec2 hi = glm::max(glm::max(q.corner[0], q.corner[1]), glm::max(q.corner[2], q.corner[3]));
            // Only the part on the screen counts.
            lo = glm::max(lo, Vec2(0));
            hi = glm::min(hi, Vec2(width, height));
            if (lo.x >= hi.x || lo.y >= hi.y) {
                keep[i] = false;
                continue;
            }
            for (const Vec4& c : covers)
                if (lo.x >= c.x && lo.y >= c.y && hi.x <= c.z && hi.y <= c.w) {
                    keep[i] = false;
                    break;
                }
            Vec4 r;
            if (keep[i] && opaqueRect(q, r)) {
                covers.push_back(r);
                if (r.x <= 0.5f && r.y <= 0.5f && r.z >= width - 0.5f && r.w >= height - 0.5f)
                    screenCovered = true;
            }
        }
        std::size_t n = 0;
        for (std::size_t i = 0; i < quads.size(); ++i)
            if (keep[i]) quads[n++] = quads[i];
        quads.resize(n);
    }
    // New glyphs go to the atlas now, before any of the frame is handed to the rasteriser: a
    // texture changed while a handed-over part of the frame might read it is waited for.
    if (atlas.dirtyFirst() < atlas.dirtyLast()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int first = atlas.dirtyFirst();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, render::UiAtlas::kWidth,
                        atlas.dirtyLast() - first, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.pixels().data() + static_cast<std::size_t>(first) * render::UiAtlas::kWidth);
        atlas.clearDirty();
    }
}

void Renderer::Impl::prepareInterfaceTriangles() {
    // Triangles in drawing order, in runs of one kind (one program each).
    uiVertices.clear();
    uiRuns.clear();
    for (const UiQuad& q : quads) addQuadTriangles(q);
    interfacePrepared = true;
}

void Renderer::Impl::drawInterface() {
    stats.interfaceQuads = static_cast<int>(quads.size());
    if (quads.empty()) return;

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);

    if (!interfacePrepared) prepareInterfaceTriangles();
    if (uiRuns.empty()) return;
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(float)),
                 uiVertices.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int current = -1;
    for (const Run& r : uiRuns) {
        int k = static_cast<int>(r.kind);
        if (k != current) {
            current = k;
            const InterfaceProgram& p = interfaceProgram(r.kind);
            if (!p.id) break;
            glUseProgram(p.id);
            glUniform2f(p.screen, static_cast<float>(width), static_cast<float>(height));
        }
        if (r.opaque) glDisable(GL_BLEND);
        else glEnable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.firstVertex),
                     static_cast<GLsizei>(r.vertexCount));
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// With pass timing on: waits for the drawing so far and adds the time since the last mark.
void Renderer::Impl::mark(double& into) {
    if (!timePasses) return;
    glFinish();
    auto now = std::chrono::steady_clock::now();
    into += std::chrono::duration<double, std::milli>(now - passStart).count();
    passStart = now;
}

void Renderer::Impl::drawFrame(World& world) {
    passStart = std::chrono::steady_clock::now();
    lastStats = stats;
    stats = {};
    flushedThisFrame = false;
    skyPrepared = interfacePrepared = false;
    const SceneSettings& s = world.sceneSettings();
    prepareInterface(world);
    const float aspectScreen = static_cast<float>(width) / static_cast<float>(std::max(height, 1));

    Camera* cam = screenCovered ? nullptr : Camera::drawing(world);
    Mat4 view(1), proj(1);
    Vec3 camPos{0}, camForward = kForward;
    float nearClip = 0.3f, farClip = 500.0f;
    float fieldOfView = 60.0f;
    if (cam) {
        SceneObject& co = cam->object();
        camPos = co.position();
        Quat rot = co.rotation();
        camForward = rot * kForward;
        view = glm::inverse(glm::translate(Mat4(1), camPos) * glm::mat4_cast(rot));
        float aspect = cam->aspect > 0 ? cam->aspect : aspectScreen;
        nearClip = std::max(cam->nearClip, 0.01f);
        farClip = std::max(cam->farClip, nearClip + 0.1f);
        fieldOfView = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
        proj = glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
    } else {
        proj = glm::perspectiveLH_NO(glm::radians(60.0f), aspectScreen, 0.3f, 500.0f);
    }
    const Mat4 viewProj = proj * view;

    // What the camera sees, and what casts shadows into it.
    items.clear();
    largeTops.clear();
    if (cam)
        for (SceneObject* r : world.roots()) collect(*r, Mat4(1));
    const auto planes = frustumPlanes(viewProj);
    visibleLargeTops.clear();
    for (const LargeTop& t : largeTops)
        if (sphereVisible(planes, t.item.centre, t.item.radius)) visibleLargeTops.push_back(t);
    visible.clear();
    // A round mesh whose bounds cover fewer than kCoarseBelowPx pixels across their radius is
    // drawn in its coarse form: its many small triangles cost the rasteriser far more than
    // the few pixels they cover.
    const float pixelsPerUnit = static_cast<float>(height) / (2 * std::tan(glm::radians(fieldOfView) / 2));
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        if (!sphereVisible(planes, it.centre, it.radius)) continue;
        it.distance = glm::dot(it.centre - camPos, camForward);
        if (it.mesh->coarse &&
            it.radius * pixelsPerUnit < kCoarseBelowPx * glm::length(it.centre - camPos))
            it.mesh = it.mesh->coarse;
        visible.push_back(i);
    }
    stats.meshesDrawn = static_cast<int>(visibleLargeTops.size() + visible.size());

    const Vec3 lightDir = glm::length(s.sunDirection) > 1e-4f ? glm::normalize(s.sunDirection)
                                                               : Vec3(0, -1, 0);
    const bool sunOn = s.sunIntensity > 0.0f;
    Mat4 lightViewProj(1), lightView(1);
    casters.clear();
    casterBoxes.clear();
    const bool lightFrame = cam && sunOn && (!visible.empty() || !visibleLargeTops.empty());
    if (lightFrame) {
        Vec3 up = std::abs(lightDir.y) > 0.95f ? Vec3(0, 0, 1) : kUp;
        const Mat4 turn = glm::lookAtLH(Vec3(0), lightDir, up);
        const float aspect = cam->aspect > 0 ? cam->aspect : aspectScreen;
        if (fitLightBox(turn, view, fieldOfView, aspect, nearClip, farClip, camPos, camForward,
                        lightView, lightViewProj)) {
            const auto lightPlanes = frustumPlanes(lightViewProj);
            const float tiny = kTinyCasterTexels * shadowTexel;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].casts && items[i].radius >= tiny &&
                    sphereVisible(lightPlanes, items[i].centre, items[i].radius))
                    casters.push_back(i);
        }
        boxCasters(lightView);
        markShadowed(lightView);
    }
    addGround(planes, camPos, camForward, lightFrame ? &lightView : nullptr, lightDir);
    stats.shadowCasters = static_cast<int>(casters.size());
    followCasters(world);
    fogFrom = s.fog ? s.fogStart : std::numeric_limits<float>::infinity();
    buildInstances();
    mark(stats.preparingMs);

    // 1. The shadow map (an empty one lights everything).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes are wound so that cross(b - a, c - a) points out; in the left-handed frame that
    // appears clockwise on screen.
    glFrontFace(GL_CW);
    shadowsThisFrame = !restingCasters.empty() || !movingCasters.empty();
    if (shadowsThisFrame) {
        // Each map is drawn again only when what it holds has changed: the resting map when a
        // caster comes to rest or starts to move, or the map's frame steps on; the map that is
        // read when anything in it moved. A still scene (a dialog over the level) draws neither.
        ensureShadowMap();
        const std::uint64_t resting = shadowSignature(restingCasters, lightViewProj);
        const std::uint64_t moving = shadowSignature(movingCasters, lightViewProj);
        const bool restingChanged = !shadowMapsCurrent || resting != restingSignature;
        const glm::ivec4 whole{0, 0, kShadowMapSize, kShadowMapSize};
        if (restingChanged) {
            drawShadowMap(restingFbo, false, restingCasters, lightViewProj, whole);
            stats.restingShadowsDrawn = true;
        }
        if (restingChanged || moving != movingSignature) {
            // Only where the moving casters were and are now does the map differ from the
            // resting one: the resting depths are copied back there and the casters drawn.
            const glm::ivec4 now = movingCasterTexels(lightViewProj);
            glm::ivec4 redo = whole;
            if (!restingChanged) {
                const bool was = movingTexels.x < movingTexels.z, is = now.x < now.z;
                redo = was && is ? glm::ivec4(glm::min(glm::ivec2(movingTexels), glm::ivec2(now)),
                                              glm::max(glm::ivec2(movingTexels.z, movingTexels.w),
                                                       glm::ivec2(now.z, now.w)))
                       : was     ? movingTexels
                                 : now;
            }
            drawShadowMap(shadowFbo, true, movingCasters, lightViewProj, redo);
            movingTexels = now;
            stats.shadowMapDrawn = true;
        }
        restingSignature = resting;
        movingSignature = moving;
        shadowMapsCurrent = true;
        glBindFramebuffer(GL_FRAMEBUFFER, output);
        glViewport(0, 0, width, height);
    }
    const bool sky = s.sky && !screenCovered;
    const render::SkyView skyView{camPos, camForward, nearClip, farClip};
    const float skyTime = static_cast<float>(world.clock().time());
    if (stats.shadowMapDrawn) {
        // The scene reads the map just drawn, so its first draw waits for the rasteriser to
        // finish the map: hand the map over now and work out the sky and the interface in
        // the meantime.
        glFlush();
        if (sky) prepareSky(s, *s.sky, skyView, skyTime);
        prepareInterfaceTriangles();
    }
    mark(stats.shadowMs);

    // 2. The scene.
    glBindFramebuffer(GL_FRAMEBUFFER, output);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(s.clearColour.r, s.clearColour.g, s.clearColour.b, 1);
    if (!screenCovered) glClear((sky ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT);
    Mat4 viewRotation = cam ? view : Mat4(1);
    viewRotation[3] = Vec4(0, 0, 0, 1);
    const Mat4 skyViewProj = proj * viewRotation;
    if (!groups.empty() || !clearGroups.empty()) {
        ++frameNumber;
        light.viewProj = viewProj;
        light.lightViewProj = lightViewProj;
        light.toSun = -lightDir;
        light.sun = sunOn ? toVec3(s.sunColour) * s.sunIntensity : Vec3(0);
        light.ambientTop = toVec3(s.ambient);
        light.ambientBottom = light.ambientTop * 0.6f;
        light.cameraPos = camPos;
        light.cameraForward = camForward;
        light.fog = {s.fogStart, 1.0f / std::max(s.fogEnd - s.fogStart, 0.001f), s.fog ? 1.0f : 0.0f};
        light.fogColour = toVec3(s.fogColour);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
        drawSurfaces(groups);
        // What is left of the scene goes to the rasteriser before the sky's colours and the
        // interface are worked out.
        if (unflushedTriangles > 0) {
            glFlush();
            unflushedTriangles = 0;
        }
    }
    if (sky) {
        drawSky(s, *s.sky, skyViewProj, skyView, skyTime);
        drawSun(s, *s.sky, skyViewProj);
    }
    if (!clearGroups.empty()) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawSurfaces(clearGroups);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    // 3. The debug overlay: whatever was added to it, and the physical world's picture.
    if (overlay.shown && cam) {
        if (const PhysicsWorld* physics = PhysicsWorld::of(world)) physics->collectDebugView(overlay.view);
        if (const NavSystem* nav = NavSystem::of(world)) nav->collectDebugView(overlay.view);
        drawOverlayLines(viewProj);
    }
    overlay.view.clear();

    // 4. The interface.
    mark(stats.sceneMs);
    drawInterface();
    mark(stats.interfaceMs);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(0);
}

Renderer::Renderer() : m(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (m->ready) m->release();
}

bool Renderer::init(std::string& error) {
    if (m->ready) return true;
    if (!m->init(error)) {
        m->release();
        return false;
    }
    return true;
}

void Renderer::setOutput(unsigned framebuffer, int width, int height) {
    m->output = framebuffer;
    m->width = std::max(width, 1);
    m->height = std::max(height, 1);
}

void Renderer::readInput(World& world) {
    if (world.input().keyWentDown(Key::F3)) m->overlay.shown = !m->overlay.shown;
}

void Renderer::draw(World& world) {
    if (!m->ready || m->failed) return;
    m->drawFrame(world);
}

DebugOverlay& Renderer::overlay() { return m->overlay; }

void Renderer::attach(World& world) {
    world.addSystem(this);
    world.setService<DebugOverlay>(&m->overlay);
}

void Renderer::detach(World& world) {
    world.removeSystem(this);
    if (world.service<DebugOverlay>() == &m->overlay) world.setService<DebugOverlay>(nullptr);
}

const RenderStats& Renderer::stats() const { return m->stats; }

void Renderer::setTimingPasses(bool on) { m->timePasses = on; }

}  // namespace td
