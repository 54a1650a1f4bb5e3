// The steps flow's classes share: the click sound, the loading picture, the interstitial
// offer, the time scale, the joystick reset and the checked activation of referenced objects.
#include "flow/flow.h"

#include "platform/ads/ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace td::flow {

// Gives the level, menu and dialog scripts one place for small shared actions, so a gap in the
// scene data is handled alike everywhere. The helpers look up objects by name or through an
// ObjectRef, act when something is found, and otherwise log the path or name and return, so a
// caller's remaining steps still run. None of them keeps state here; the effects land in the
// World, its services or the joysticks.
std::string busStatusKey(int n) { return "Bus" + std::to_string(n) + "Status"; }

void playClickSound(World& world) {
    SceneObject* o = world.findByName(kClickSoundObject);
    if (!o) {
        Log::contentf("no active scene object named \"{}\" for the click sound", kClickSoundObject);
        return;
    }
    AudioSource* sound = o->find<AudioSource>();
    if (!sound) {
        Log::contentf("{}: the click sound object has no AudioSource", o->path());
        return;
    }
    sound->Play();
}

// Enables the Image component rather than activating its object, so the object itself must already
// be findable by name when this is called.
void showLoadingPicture(World& world) {
    SceneObject* o = world.findByName(kLoadingObject);
    if (!o) {
        Log::contentf("no active scene object named \"{}\" for the loading picture",
                      kLoadingObject);
        return;
    }
    Image* picture = o->find<Image>();
    if (!picture) {
        Log::contentf("{}: the loading picture has no Image", o->path());
        return;
    }
    picture->setEnabled(true);
    // The picture's caption, when it sits on the same object, shows with it.
    if (TextLabel* caption = o->find<TextLabel>()) caption->enabled = true;
}

// Nothing is returned, so callers cannot tell whether an ad was shown; the timed sequences
// schedule their next step either way.
void offerInterstitial(World& world) {
    AdService* ads = world.service<AdService>();
    if (ads && ads->interstitialAvailable()) ads->showInterstitial();
}

void setTimeScale(World& world, float scale) { world.clock().setTimeScale(scale); }

void resetJoystick() { OnScreenJoystick::resetAll(); }

// The owner and field serve the log line alone: they name the script and the reference that was
// empty.
void setActiveRef(const ObjectRef& ref, bool active, const Behaviour& owner,
                  std::string_view field) {
    if (SceneObject* o = ref.get()) {
        o->setActive(active);
        return;
    }
    Log::contentf("{}: {}.{} is empty", owner.object().path(), owner.classInfo().name, field);
}

void setActiveEach(const std::vector<ObjectRef>& list, bool active, const Behaviour& owner,
                   std::string_view field) {
    // An empty entry is logged with its index and the loop goes on, so one gap does not leave the
    // later objects in their old state.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SceneObject* o = list[i].get())
            o->setActive(active);
        else
            Log::contentf("{}: {}.{}[{}] is empty", owner.object().path(), owner.classInfo().name,
                          field, i);
    }
}

}  // namespace td::flow

namespace td {

// May return null, after logging who asked; callers test the result before using it.
GameplayScript* findGameplay(World& world, const Behaviour& asker) {
    GameplayScript* g = world.findByClass<GameplayScript>();
    if (!g)
        Log::contentf("{}: {} found no active GameplayScript in the scene", asker.object().path(),
                      asker.classInfo().name);
    return g;
}

}  // namespace td
