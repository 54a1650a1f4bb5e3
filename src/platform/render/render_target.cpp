/*
 * Owns one plain framebuffer for reading back and, when several samples are asked for and
 * available, a multisampled one of the same size for drawing. The order is create, draw into
 * drawFramebuffer(), resolve, then read: read takes the plain framebuffer, so a multisampled
 * picture reaches it only through resolve.
 */
#include "platform/render/render_target.h"

#include <algorithm>
#include <cstring>

namespace td::render {

RenderTarget::~RenderTarget() { destroy(); }

// GL ignores the name 0 in these deletes, so this also works on a target never created, half made
// or already destroyed.
void RenderTarget::destroy() {
    GLuint fbos[] = {m_fbo, m_msFbo};
    GLuint rbs[] = {m_colour, m_depth, m_msColour, m_msDepth};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(4, rbs);
    m_fbo = m_colour = m_depth = m_msFbo = m_msColour = m_msDepth = 0;
    m_width = m_height = 0;
}

bool RenderTarget::create(int width, int height, int samples, std::string& error) {
    destroy();
    m_width = width;
    m_height = height;
    // The names go straight into the members, so after a failure destroy() below can free whatever
    // was made. With n = 0 the storage is single-sampled.
    auto make = [&](GLuint& fbo, GLuint& colour, GLuint& depth, int n) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
            return false;
        }
        return true;
    };
    bool ok = make(m_fbo, m_colour, m_depth, 0);
    if (ok && samples > 1) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Asking for 8 where the driver allows 4 gives 4.
        int n = std::min(samples, static_cast<int>(maxSamples));
        if (n > 1) ok = make(m_msFbo, m_msColour, m_msDepth, n);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!ok) destroy();
    return ok;
}

void RenderTarget::resolve() {
    if (!m_msFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    // A multisampled source needs equal rectangles on both sides; only colour is copied, not
    // depth.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::read(std::vector<std::uint8_t>& rgba) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    readFramebuffer(m_width, m_height, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void readFramebuffer(int width, int height, std::vector<std::uint8_t>& rgba) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(height));
    // Keeps packed rows at exactly width * 4 bytes, as raw is sized; the setting stays in force
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    // GL returns the bottom row first: with height 3, output row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

}  // namespace td::render
