// Building interface elements in code (the ad card, the on-screen notice): a rectangle placed
// in its parent, an image, a label. Content files build the game's own screens; these are for
// the runtime's overlays, which exist on every screen.
#pragma once

#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_components.h"

namespace td::ui {

inline Colour hex(unsigned rgb, float a = 1.0f) {
    return Colour{((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f,
                  (rgb & 0xff) / 255.0f, a};
}

struct RectPlace {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

// Anchored and pivoted at one point of the parent (a fraction of it).
inline RectPlace pinned(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size) {
    return {anchor, anchor, pivot, position, size};
}
inline RectPlace centred(Vec2 position, Vec2 size) {
    return pinned({0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}
inline RectPlace stretched() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

// A new interface element under parent (not yet placed in the scene: the caller places the
// root it builds).
inline SceneObject& addPlacedRect(World& w, SceneObject& parent, const char* name,
                                  const RectPlace& r) {
    SceneObject& o = w.buildObject(name, &parent);
    o.setLayer(5);  // Interface
    UiRect* rect = o.add<UiRect>();
    rect->anchorMin = r.anchorMin;
    rect->anchorMax = r.anchorMax;
    rect->pivot = r.pivot;
    rect->anchoredPosition = r.position;
    rect->size = r.size;
    return o;
}

inline Image* addImage(SceneObject& o, const char* shape, Colour colour, bool blocksInput = false) {
    Image* i = o.add<Image>();
    i->shape = shape;
    i->colour = colour;
    i->blocksInput = blocksInput;
    return i;
}

inline TextLabel* addLabel(SceneObject& o, const char* text, float size, Colour colour, bool bold,
                           const char* align = "center") {
    TextLabel* t = o.add<TextLabel>();
    t->text = text;
    t->fontSize = size;
    t->colour = colour;
    t->bold = bold;
    t->align = align;
    return t;
}

}  // namespace td::ui
