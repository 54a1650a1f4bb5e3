/*
 * Contacts are appended as text to the shared Recorder::calls() list, which events() filters down
 * to zone and contact lines, keeping their order.
 */
#include "physics_fixture.h"

#include "platform/scene/registry.h"

namespace td::test {

TD_REGISTER_CLASS(ContactRecorder, "ContactRecorder") {}

void ContactRecorder::onContact(const ContactEvent& e) {
    Recorder::calls().push_back(object().name() + ":contact " + e.other.name());
    lastNormal = e.normal;
    lastOwn = e.ownCollider;
    lastOther = e.otherCollider;
}

// Copies without clearing, so lines add up over a test: two landings with both objects recording
// give four.
std::vector<std::string> PhysicsScene::events() {
    std::vector<std::string> out;
    for (const std::string& c : Recorder::calls())
        if (c.find(":enter") != std::string::npos || c.find(":exit") != std::string::npos ||
            c.find(":contact") != std::string::npos)
            out.push_back(c);
    return out;
}

}  // namespace td::test
