// The renderer: draws the world with OpenGL ES 3.0 as the frame's draw step (step 8), in this
// order:
//   1. the shadow map of the sun, its box fitted to where the camera can see a shadow fall
//      (the casters near the camera), read filtered so that shadows have smooth edges;
//   2. the scene through the drawing camera (Camera::drawing): opaque meshes nearest first,
//      the sky where nothing was drawn, then see-through meshes farthest first; meshes
//      outside the camera's view are left out;
//   3. the debug overlay while shown (F3): the physics world's colliders and zones, the
//      navmesh and agents' paths, and whatever else was added to the DebugOverlay service;
//   4. the interface over everything (ui_layout.h).
// With no drawing camera the screen shows the scene's sky seen level toward +z, or its clear
// colour when it has no sky, under the interface.
//
// Meshes (mesh_data.h) and textures (texture_data.h) are made in code the first time they are
// named and kept. Lighting: the scene's sun (a directional light with shadows), ambient light
// from above and a darker share from below, fog by distance when on. A MeshRenderer's colour
// multiplies its material's colour; unlit ones show their colour and emission as they are;
// alpha under 1 makes a mesh see-through. A large level plane that casts no shadow (the
// ground) is drawn in rectangles, so that only those a shadow can reach read the shadow map.
//
// Needs a current GLES 3 context for init() and every call after it; made only where there
// is a picture to draw (a window, --screenshot, tests, the benchmark), never in a plain
// headless run.
#pragma once

#include "platform/base/math.h"
#include "platform/render/debug_overlay.h"
#include "platform/scene/world.h"

#include <memory>
#include <string>

namespace td {

struct RenderStats {
    int meshesSeen = 0;    // enabled MeshRenderers on active objects
    int meshesDrawn = 0;   // of those, inside the view (a tiled ground counts once)
    int drawCalls = 0;
    int shadowCasters = 0;
    int interfaceQuads = 0;
    int skyTriangles = 0;  // of the dome, those the ground does not hide
    // Lit instances (ground tiles among them) drawn without reading the shadow map while it
    // was in use, as no caster can shadow them.
    int unshadowedInstances = 0;
    int groundPieces = 0;  // the rectangles large grounds are drawn in
    bool shadowMapDrawn = false;       // false when last frame's map still held
    bool restingShadowsDrawn = false;  // the map of the casters at rest was drawn again
    long triangles = 0;
    // Milliseconds per part of the frame, measured only with setTimingPasses(true): laying
    // out the interface and sorting the meshes, the shadow map, the scene (sky, meshes, the
    // overlay), the interface.
    double preparingMs = 0, shadowMs = 0, sceneMs = 0, interfaceMs = 0;
};

class Renderer : public WorldSystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the programs and loads the fonts. False with error when GL is unusable; a
    // missing font is only a warning (labels are then not drawn).
    bool init(std::string& error);

    // Where the next draws go: a framebuffer (0 for the window's) of width x height pixels.
    void setOutput(unsigned framebuffer, int width, int height);

    // Step 1: F3 going down shows or hides the debug overlay.
    void readInput(World& world) override;
    // Step 8: draws the world into the output.
    void draw(World& world) override;

    // The debug overlay's state and picture; also the world service DebugOverlay once the
    // renderer is added to a world with attach().
    DebugOverlay& overlay();
    // Adds the renderer to the world's systems and offers DebugOverlay as a service.
    void attach(World& world);
    void detach(World& world);

    // Statistics of the last drawn frame.
    const RenderStats& stats() const;
    // Waits for the GPU after each part of the frame to time it (slows drawing; benchmarks).
    void setTimingPasses(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace td
