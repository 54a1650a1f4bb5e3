// The world's clock. The frame loop hands it each frame's real (or fixed) frame time; game
// time is that times the global time scale, which dialogs set to 0 to stop play.
// Behaviours read time only from here, never from a clock of their own.
#pragma once

#include <cstdint>

namespace td {

class Clock {
public:
    // Starts a frame that lasted realDt seconds (unscaled). Negative values count as 0.
    void beginFrame(double realDt);

    // Scaled frame time of this frame, seconds.
    float frameTime() const { return static_cast<float>(m_frameTime); }
    // Unscaled frame time of this frame, seconds.
    float realFrameTime() const { return static_cast<float>(m_realFrameTime); }
    // Scaled time since start, seconds (what delayed calls and routines count).
    double time() const { return m_time; }
    // Unscaled time since start, seconds.
    double realTime() const { return m_realTime; }
    std::uint64_t frameCount() const { return m_frame; }

    float timeScale() const { return m_timeScale; }
    // Global time scale; values below 0 are taken as 0. Takes effect from the next frame.
    void setTimeScale(float scale) { m_timeScale = scale < 0 ? 0 : scale; }

private:
    double m_frameTime = 0;
    double m_realFrameTime = 0;
    double m_time = 0;
    double m_realTime = 0;
    float m_timeScale = 1;
    std::uint64_t m_frame = 0;
};

}  // namespace td
