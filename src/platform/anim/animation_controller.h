// Animation controllers: named boolean parameters ("carry", "trollyWalk", "walk", "die",
// "open", ...). Game code sets and reads them; the pose system (elsewhere) turns them into
// poses of the model, blended over a short time.
#pragma once

#include "platform/scene/behaviour.h"

#include <map>
#include <string>
#include <vector>

namespace td {

class AnimationController : public Behaviour {
public:
    // Parameters the content declares, with their starting values ({"carry": false}).
    std::vector<std::string> parameters;

    void setBool(const std::string& name, bool value);
    // The value; a parameter never set reads false.
    bool getBool(const std::string& name) const;
    const std::map<std::string, bool, std::less<>>& values() const { return m_values; }
    // Game time of the last change of each parameter (for blending).
    double changedAt(const std::string& name) const;

    void onAttached() override;

private:
    std::map<std::string, bool, std::less<>> m_values;
    std::map<std::string, double, std::less<>> m_changedAt;
};

}  // namespace td
