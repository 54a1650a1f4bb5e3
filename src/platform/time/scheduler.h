// Delayed calls and timed-routine steps, kept in one list ordered by due time and, for equal
// times, by the order they were made. Due times count game (scaled) time, so a time scale of 0
// holds them. An entry is taken off the list before it runs, so its object may be destroyed
// in it; entries whose object is gone are dropped. A delayed call runs even when its object is
// inactive or its behaviour disabled.
#pragma once

#include "platform/scene/handle.h"
#include "platform/time/routine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace td {

class Behaviour;
struct OperationInfo;

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Now, in game time; the world sets it at each frame.
    void setNow(double now, std::uint64_t frame) {
        m_now = now;
        m_frame = frame;
    }
    double now() const { return m_now; }

    // A call of a no-argument operation of behaviour after delay seconds of game time.
    void callLater(Behaviour& behaviour, const OperationInfo& op, float delay);
    // Starts a routine of behaviour: runs its first step now.
    void start(Behaviour& behaviour, Routine routine);

    // Runs every entry that has come due (step 5 of the frame). Entries made while this runs
    // wait for the next frame. Returns the number run.
    int runDue();

    // Drops every entry (routine frames destroyed).
    void clear();
    // Drops the entries whose object is gone (after a scene unload).
    void dropDead();
    std::size_t size() const { return m_entries.size(); }

    // The scheduler that the routine being started or resumed belongs to (for awaitables).
    static Scheduler* current();
    void suspendNextFrame(Routine::Handle h);
    void suspendSeconds(Routine::Handle h, float seconds);

    // More than this many entries run in one frame stops the frame's pass with an error
    // (a delayed call that schedules itself with no delay, most likely).
    static constexpr int kMaxPerFrame = 100000;
    static constexpr double kTimeTolerance = 1e-6;  // seconds

private:
    struct Key {
        double due;
        std::uint64_t seq;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
    };
    struct Entry {
        ObjectRef owner;
        Behaviour* behaviour = nullptr;
        const OperationInfo* op = nullptr;  // a delayed call, or
        Routine::Handle routine;            // a routine step
        std::uint64_t notBeforeFrame = 0;
    };
    void resume(const ObjectRef& owner, Behaviour* behaviour, Routine::Handle h);

    std::map<Key, Entry> m_entries;
    std::uint64_t m_seq = 0;
    double m_now = 0;
    std::uint64_t m_frame = 0;
    // Owner of the routine currently running, for its awaitables.
    ObjectRef m_runningOwner;
    Behaviour* m_runningBehaviour = nullptr;
};

}  // namespace td
