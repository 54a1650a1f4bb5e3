// The main menu's button to the drive levels.
#include "vehicle/vehicle.h"

#include "flow/flow.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

// Starts the way into the drive levels: a press plays the click, puts up the loading picture, sets
// the time scale to 1 and asks the world for the selection scene.
TD_REGISTER_CLASS(DriveMenuScript, "DriveMenuScript") {
    c.operation("DriveButtonClicked", &DriveMenuScript::DriveButtonClicked);
}

namespace {
constexpr std::string_view kDriveSelectionScene = "LevelSelection11";
}

void DriveMenuScript::DriveButtonClicked() {
    flow::playClickSound(world());
    flow::showLoadingPicture(world());
    flow::setTimeScale(world(), 1);
    world().requestLoad(kDriveSelectionScene);
}

}  // namespace td
