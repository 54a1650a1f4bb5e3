// Activation of the bus chosen in the garage, in the two numberings the content uses.
#include "vehicle/vehicle.h"

#include "flow/flow.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

namespace td {

TD_REGISTER_CLASS(MyVehicleManager, "MyVehicleManager") {
    c.field("Vehicles", &MyVehicleManager::Vehicles);
    c.field("defaultVehicle", &MyVehicleManager::defaultVehicle);
    c.operation("ActiveVehicle", &MyVehicleManager::ActiveVehicle);
}

TD_REGISTER_CLASS(vehicleManager, "vehicleManager") {
    c.field("Cars", &vehicleManager::Cars);
}

ObjectRef MyVehicleManager::SelectedVehicle;
ObjectRef vehicleManager::playerCar;
int vehicleManager::selectedCar = 0;

namespace {

// The element of `list` for `index`, or the first one with a content error when the index is
// outside it; -1 (with a content error) for an empty list.
int checkedIndex(const Behaviour& owner, std::string_view field, std::size_t size, int stored,
                 int index) {
    if (size == 0) {
        Log::contentf("{}: {}.{} is empty; no vehicle is activated", owner.object().path(),
                      owner.classInfo().name, field);
        return -1;
    }
    if (index >= 0 && static_cast<std::size_t>(index) < size) return index;
    Log::contentf("{}: \"SelectedBus\" {} is outside {}.{} ({} entries); the first is activated",
                  owner.object().path(), stored, owner.classInfo().name, field, size);
    return 0;
}

// Activates entry `index` of the list; an empty entry is a content error. Returns the object.
ObjectRef activateEntry(const Behaviour& owner, std::string_view field,
                        const std::vector<ObjectRef>& list, int index) {
    if (index < 0) return {};
    const ObjectRef& entry = list[static_cast<std::size_t>(index)];
    flow::setActiveRef(entry, true, owner, fmt::format("{}[{}]", field, index));
    return entry;
}

}  // namespace

void MyVehicleManager::onCreate() {
    int n = store().getInt(flow::kSelectedBus, 0);
    // No bus ever chosen (0) is the first bus, as bus 1 is.
    int wanted = n == 0 ? 0 : n - 1;
    defaultVehicle = checkedIndex(*this, "Vehicles", Vehicles.size(), n, wanted);
    SelectedVehicle = activateEntry(*this, "Vehicles", Vehicles, defaultVehicle);
    if (defaultVehicle < 0) defaultVehicle = 0;
}

void MyVehicleManager::ActiveVehicle() {
    int index = defaultVehicle;
    if (index < 0 || static_cast<std::size_t>(index) >= Vehicles.size()) {
        Log::contentf("{}: MyVehicleManager.defaultVehicle {} is outside Vehicles ({} entries)",
                      object().path(), index, Vehicles.size());
        return;
    }
    SelectedVehicle = activateEntry(*this, "Vehicles", Vehicles, index);
}

void vehicleManager::onCreate() {
    selectedCar = store().getInt(flow::kSelectedBus, 0);
    int index = checkedIndex(*this, "Cars", Cars.size(), selectedCar, selectedCar);
    playerCar = activateEntry(*this, "Cars", Cars, index);
}

}  // namespace td
