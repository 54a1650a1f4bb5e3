/*
 * Shows one line of text on an overlay and hides it after a stretch of real time. showScreenNotice
 * finds the overlay or builds it, then passes the text and time to show, which switches the panel
 * on; onFrame counts down and switches it off. The panel's own active flag is the only record of
 * whether a notice is showing.
 */
#include "platform/ui/screen_notice.h"

#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_build.h"

namespace td {

TD_REGISTER_CLASS(ScreenNotice, "ScreenNotice") {
    c.field("panel", &ScreenNotice::panel);
    c.field("text", &ScreenNotice::text);
}

void ScreenNotice::show(std::string_view message, float seconds) {
    if (TextLabel* t = text.get()) t->text = std::string(message);
    if (SceneObject* p = panel.get()) p->setActive(true);
    m_left = seconds;
}

bool ScreenNotice::showing() const {
    SceneObject* p = panel.get();
    return p && p->activeSelf();
}

const std::string& ScreenNotice::message() const {
    // Returned by reference when there is no label, so it has to outlive the call.
    static const std::string none;
    TextLabel* t = text.get();
    return t ? t->text : none;
}

void ScreenNotice::onFrame() {
    if (!showing()) return;
    m_left -= clock().realFrameTime();
    if (m_left <= 0)
        if (SceneObject* p = panel.get()) p->setActive(false);
}

ScreenNotice* screenNotice(World& world) { return world.findByClass<ScreenNotice>(); }

ScreenNotice& showScreenNotice(World& world, std::string_view message, float seconds) {
    ScreenNotice* notice = screenNotice(world);
    if (!notice) {
        SceneObject& root = world.buildObject("NoticeOverlay", nullptr);
        root.setLayer(5);
        root.add<Canvas>()->sortOrder = 1100;  // over the ad card
        SceneObject& panel = ui::addPlacedRect(world, root, "Notice",
                                               ui::pinned({0.5f, 0}, {0.5f, 0}, {0, 150}, {1500, 120}));
        ui::addImage(panel, "rounded", ui::hex(0x263238, 0.94f));
        // Stretched over the panel less a margin: 1500 - 60 = 1440 wide, 120 - 20 = 100 high.
        SceneObject& line = ui::addPlacedRect(world, panel, "NoticeText",
                                              {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-60, -20}});
        TextLabel* label = ui::addLabel(line, "", 40, ui::hex(0xffffff), false);
        panel.setActive(false);
        // On the root, not the panel, so hiding the panel leaves this component's object active.
        notice = root.add<ScreenNotice>();
        notice->panel = panel.ref();
        notice->text = label;
        world.place({&root});
        world.keepAcrossLoads(root);
    }
    notice->show(message, seconds);
    return *notice;
}

}  // namespace td
