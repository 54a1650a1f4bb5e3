// An offscreen picture to draw into (screenshots, tests, the benchmark): a framebuffer with
// colour and depth, optionally multisampled and resolved into a plain one for reading back.
// Needs a current GLES 3 context; not copyable.
#pragma once

#include "platform/render/gl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace td::render {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes a width x height target; samples 0 or 1 for none, else a multisample count (the
    // driver may give fewer). False with error when the framebuffer is incomplete.
    bool create(int width, int height, int samples, std::string& error);
    void destroy();

    // The framebuffer the renderer draws into.
    GLuint drawFramebuffer() const { return m_msFbo ? m_msFbo : m_fbo; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Copies the multisampled picture into the readable one (nothing without multisampling).
    void resolve();
    // Reads the picture as RGBA rows from the top, alpha forced to 255 (after resolve()).
    void read(std::vector<std::uint8_t>& rgba);

private:
    GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
    GLuint m_msFbo = 0, m_msColour = 0, m_msDepth = 0;
    int m_width = 0, m_height = 0;
};

// Reads the bound read framebuffer's colour as RGBA rows from the top, alpha forced to 255.
void readFramebuffer(int width, int height, std::vector<std::uint8_t>& rgba);

}  // namespace td::render
