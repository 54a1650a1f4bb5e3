// Trailer parking: the selected bus driven into its bay fills the parking image, is snapped onto
// the bay's parking pose and frozen, and the level completes 2.4 s after the entry.
#include "action/action.h"

#include "flow/flow.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_components.h"
#include "vehicle/vehicle.h"

#include <fmt/format.h>

namespace td {

TD_REGISTER_CLASS(TrailerClass, "TrailerClass") {
    c.field("parkingimage", &TrailerClass::parkingimage);
    c.field("currentTruck", &TrailerClass::currentTruck);
    c.field("isParking", &TrailerClass::isParking);
    c.operation("vehicleisKinematic", &TrailerClass::vehicleisKinematic);
    c.operation("parkingImageFalse", &TrailerClass::parkingImageFalse);
    c.operation("compDialouge", &TrailerClass::compDialouge);
}

namespace {

// The child of the selected vehicle at index, or nullptr with a content error.
SceneObject* vehicleChild(SceneObject& vehicle, std::size_t index, const TrailerClass& bay) {
    SceneObject* c = vehicle.child(index);
    if (!c)
        Log::contentf("{}: TrailerClass: the selected vehicle {} has no child {}",
                      bay.object().path(), vehicle.path(), index);
    return c;
}

}  // namespace

void TrailerClass::onStartup() {
    flow::setActiveRef(parkingimage, false, *this, "parkingimage");
    if (MyVehicleManager* m = world().findByClass<MyVehicleManager>())
        currentTruck = m->defaultVehicle;
    else
        Log::contentf("{}: TrailerClass found no active MyVehicleManager in the scene",
                      object().path());
}

void TrailerClass::onZoneEnter(const ZoneEvent& e) {
    SceneObject& entering = e.otherCollider ? e.otherCollider->object() : e.other;
    if (!entering.hasTag(action::kVehicleTag)) return;
    Log::game("Out");
    if (currentTruck != 0 && currentTruck != 1) return;
    Log::game(fmt::format("Truck: {} in trigger", currentTruck));
    if (BoxCollider* box = object().find<BoxCollider>()) box->setEnabled(false);
    flow::setActiveRef(parkingimage, true, *this, "parkingimage");
    isParking = true;
    if (GameplayScript* g = findGameplay(world(), *this)) g->HideGameButtons();
    callLater("vehicleisKinematic", 0.4f);
}

void TrailerClass::onFrame() {
    if (!isParking) return;
    SceneObject* o = parkingimage.get();
    Image* image = o ? o->find<Image>() : nullptr;
    if (!image) {
        Log::contentf("{}: TrailerClass.parkingimage carries no Image", object().path());
        isParking = false;
        return;
    }
    image->fillAmount = std::clamp(image->fillAmount + 0.03f, 0.0f, 1.0f);
    Log::game("inparking");
    if (image->fillAmount == 1.0f) isParking = false;
}

void TrailerClass::vehicleisKinematic() {
    SceneObject* vehicle = MyVehicleManager::SelectedVehicle.get();
    SceneObject* pose = object().child(0);
    if (!vehicle) {
        Log::contentf("{}: TrailerClass: MyVehicleManager.SelectedVehicle is empty",
                      object().path());
    } else if (!pose) {
        Log::contentf("{}: TrailerClass: the bay has no child 0 for the parking pose",
                      object().path());
    } else {
        vehicle->setLocalPosition(pose->localPosition());
        vehicle->setLocalRotation(pose->localRotation());
        // The bodies on children 0 and 1 stop moving under physics; where the vehicle's own
        // object is the chassis (a body of its own), that body is frozen too, and children
        // without a body are then no fault of the content.
        RigidBody* own = vehicle->find<RigidBody>();
        for (std::size_t i = 0; i < 2; ++i) {
            SceneObject* part = vehicleChild(*vehicle, i, *this);
            RigidBody* body = part ? part->find<RigidBody>() : nullptr;
            if (body)
                body->setKinematic(true);
            else if (part && !own)
                Log::contentf("{}: TrailerClass: {} has no RigidBody", object().path(), part->path());
        }
        if (own) own->setKinematic(true);
    }
    callLater("parkingImageFalse", 1);
}

void TrailerClass::parkingImageFalse() {
    flow::setActiveRef(parkingimage, false, *this, "parkingimage");
    callLater("compDialouge", 1);
    if (SceneObject* vehicle = MyVehicleManager::SelectedVehicle.get()) {
        // The sound on child 1, else the engine sound on the vehicle's own object.
        SceneObject* part = vehicleChild(*vehicle, 1, *this);
        AudioSource* sound = part ? part->find<AudioSource>() : nullptr;
        if (!sound) sound = vehicle->find<AudioSource>();
        if (sound)
            sound->Stop();
        else if (part)
            Log::contentf("{}: TrailerClass: {} has no AudioSource", object().path(), part->path());
    }
}

void TrailerClass::compDialouge() {
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameComplete();
}

}  // namespace td
