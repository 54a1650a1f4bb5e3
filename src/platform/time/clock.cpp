/*
 * Advances game time by the scaled frame time and real time by the unscaled one.
 */
#include "platform/time/clock.h"

namespace td {

void Clock::beginFrame(double realDt) {
    if (realDt < 0) realDt = 0;
    ++m_frame;
    m_realFrameTime = realDt;
    m_frameTime = realDt * m_timeScale;
    m_time += m_frameTime;
    m_realTime += realDt;
}

}  // namespace td
