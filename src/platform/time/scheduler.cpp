/*
 * Runs delayed calls and coroutine steps once game time reaches them. callLater() adds an entry to
 * the ordered map; start() runs a routine's first step at once, and each later co_await adds an
 * entry through await_suspend. runDue() takes due entries off and runs them, judging by the time
 * and frame last given to setNow().
 */
#include "platform/time/scheduler.h"

#include "platform/base/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace td {

namespace {
Scheduler* g_current = nullptr;
}

Scheduler::~Scheduler() { clear(); }

Scheduler* Scheduler::current() { return g_current; }

// op is kept by address, so it must outlive the entry. A call with no delay made before this
// frame's runDue() can still run in this frame.
void Scheduler::callLater(Behaviour& behaviour, const OperationInfo& op, float delay) {
    Entry e;
    e.owner = behaviour.object().ref();
    e.behaviour = &behaviour;
    e.op = &op;
    m_entries.emplace(Key{m_now + (delay > 0 ? delay : 0.0), m_seq++}, e);
}

void Scheduler::start(Behaviour& behaviour, Routine routine) {
    // Without release(), the Routine's destructor would free a frame that an entry still points
    // at.
    Routine::Handle h = routine.release();
    if (!h) return;
    h.promise().scheduler = this;
    resume(behaviour.object().ref(), &behaviour, h);
}

void Scheduler::resume(const ObjectRef& owner, Behaviour* behaviour, Routine::Handle h) {
    // A step may start another routine, so the outer step's state is put back afterwards.
    Scheduler* savedCurrent = g_current;
    ObjectRef savedOwner = m_runningOwner;
    Behaviour* savedBehaviour = m_runningBehaviour;
    g_current = this;
    m_runningOwner = owner;
    m_runningBehaviour = behaviour;
    h.resume();
    g_current = savedCurrent;
    m_runningOwner = savedOwner;
    m_runningBehaviour = savedBehaviour;
    // A finished frame is freed here; an unfinished one is held by the entry its co_await made.
    if (h.done()) h.destroy();
}

// Due at once, so only the frame number holds it back: it resumes even while game time stands
// still.
void Scheduler::suspendNextFrame(Routine::Handle h) {
    Entry e;
    e.owner = m_runningOwner;
    e.behaviour = m_runningBehaviour;
    e.routine = h;
    e.notBeforeFrame = m_frame + 1;
    m_entries.emplace(Key{m_now, m_seq++}, e);
}

void Scheduler::suspendSeconds(Routine::Handle h, float seconds) {
    Entry e;
    e.owner = m_runningOwner;
    e.behaviour = m_runningBehaviour;
    e.routine = h;
    e.notBeforeFrame = m_frame + 1;  // a wait always ends on a later frame
    m_entries.emplace(Key{m_now + (seconds > 0 ? seconds : 0.0), m_seq++}, e);
}

int Scheduler::runDue() {
    const std::uint64_t seqLimit = m_seq;  // entries made during this pass wait a frame
    int ran = 0;
    auto it = m_entries.begin();
    // A wait that ends exactly on a frame's time counts as passed, despite rounding in the
    // clock's running sum.
    const double now = m_now + kTimeTolerance;
    // From 0, ten frames of 0.1 s sum to 0.9999999999999999, yet a wait of 1 s ends on the tenth.
    while (it != m_entries.end() && it->first.due <= now) {
        if (it->first.seq >= seqLimit || it->second.notBeforeFrame > m_frame) {
            ++it;
            continue;
        }
        Key key = it->first;
        Entry e = it->second;
        m_entries.erase(it);  // unlinked before it runs: its object may die in it
        if (!e.owner) {
            if (e.routine) e.routine.destroy();
        } else if (e.routine) {
            resume(e.owner, e.behaviour, e.routine);
        } else {
            e.op->call(*e.behaviour, OpArg{});
        }
        if (++ran >= kMaxPerFrame) {
            Log::error("more than 100000 delayed calls in one frame: a call that schedules "
                       "itself with no delay? The rest wait for the next frame");
            break;
        }
        // The call may have changed the map, so the next entry is looked up by key.
        it = m_entries.upper_bound(key);
    }
    return ran;
}

void Scheduler::dropDead() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.owner) {
            if (it->second.routine) it->second.routine.destroy();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void Scheduler::clear() {
    // Handles do not own their frames, so erasing the entries alone would leak them.
    for (auto& [k, e] : m_entries)
        if (e.routine) e.routine.destroy();
    m_entries.clear();
}

void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->suspendNextFrame(h); }
void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->suspendSeconds(h, seconds);
}

}  // namespace td
