// Content errors name the file and the place, at load time and in validation.
#include "platform/scene/registry.h"
#include "platform/ui/ui_components.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace td;

namespace {

class Target : public Behaviour {
public:
    float speed = 1;
    int count = 0;
    ObjectRef other;
    // Resolving this takes two steps: the path must find an object, and that object must carry a
    // TextLabel. The path "A" finds its object but fails the second step, while "Lamp/Bulb" passes
    // both.
    Ref<TextLabel> label;
    std::vector<ObjectRef> list;
    void Go() {}
    void Pick(int) {}
};
// The strings given here are the keys the scene JSON uses and the names the errors print. A field
// left out would be reported as unknown even though the member exists.
TD_REGISTER_CLASS(Target, "Target") {
    c.field("speed", &Target::speed);
    c.field("count", &Target::count);
    c.field("other", &Target::other);
    c.field("label", &Target::label);
    c.field("list", &Target::list);
    c.operation("Go", &Target::Go);
    c.operation("Pick", &Target::Pick);
}

// One row of either table below. The scene is the whole text of a scene file, and the expected
// text is searched for inside the error, so a row may leave out the file prefix or the end of the
// message.
struct Case {
    const char* what;
    const char* scene;
    const char* expected;  // part of the one error line
};

// Each scene carries a single fault, because the test accepts exactly one error per row. The
// numeric rows sit just past a limit: 4294967296 is 2^32, whose low 32 bits are 0, and
// 18446744073709551615 is 2^64 - 1, whose low 32 bits read as -1. 1e39 fits a double but not a
// float (about 3.4e38 at most), while 1e400 does not fit a double either, so it fails while the
// JSON is parsed. In the syntax row, column 16 is the brace after the trailing comma.
const Case kCases[] = {
    {"unknown class", R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})",
     "scenes/S.json: A: unknown class 'Nope'"},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"class": "Target", "sped": 2}]}]})",
     "scenes/S.json: A [Target].sped: class 'Target' has no field 'sped'"},
    {"wrong type", R"({"objects": [{"name": "A", "components": [{"class": "Target", "speed": "fast"}]}]})",
     "scenes/S.json: A [Target].speed: expected a number, got string"},
    {"fraction for an int", R"({"objects": [{"name": "A", "components": [{"class": "Target", "count": 2.5}]}]})",
     "A [Target].count: expected an integer, got a fraction"},
    {"dangling reference", R"({"objects": [{"name": "A", "components": [{"class": "Target", "other": "A/Missing"}]}]})",
     "A [Target].other: no object 'Missing' under 'A'"},
    {"dangling root", R"({"objects": [{"name": "A", "components": [{"class": "Target", "list": ["A", "Ghost"]}]}]})",
     "A [Target].list: dangling reference 'Ghost'"},
    {"duplicate name", R"({"objects": [{"name": "A", "children": [{"name": "K"}, {"name": "K"}],
       "components": [{"class": "Target", "other": "A/K"}]}]})",
     "path 'K' is ambiguous: 2 objects named 'K' under 'A'"},
    {"missing component", R"({"objects": [{"name": "A", "components": [{"class": "Target", "label": "A"}]}]})",
     "A [Target].label: reference 'A' has no TextLabel"},
    {"unknown operation", R"({"objects": [{"name": "A", "components": [{"class": "Target"},
       {"class": "Button", "onClick": [{"target": "A", "class": "Target", "operation": "Run"}]}]}]})",
     "A [Button].onClick: class 'Target' has no operation 'Run'"},
    {"argument missing", R"({"objects": [{"name": "A", "components": [{"class": "Target"},
       {"class": "Button", "onClick": [{"target": "A", "class": "Target", "operation": "Pick"}]}]}]})",
     "Target.Pick takes an int"},
    {"unknown template", R"({"objects": [{"template": "Nope"}]})", "unknown template 'Nope'"},
    {"unknown key", R"({"objects": [{"name": "A", "colour": 3}]})", "scenes/S.json: A: unknown key 'colour'"},
    {"syntax", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "scenes/S.json: line 2, column 16:"},
    {"unknown material", R"({"settings": {"sky": "Mars"}, "objects": []})",
     "scenes/S.json: settings.sky: unknown material 'Mars'"},
    {"layer past the last, which wrapped to 0", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
     "scenes/S.json: A.layer: a layer is a number 0 to 31 or a layer name"},
    {"float past its range", R"({"objects": [{"name": "A", "components": [{"class": "Target", "speed": 1e39}]}]})",
     "A [Target].speed: number past the range of a float"},
    {"position past the float range", R"({"objects": [{"name": "A", "position": [0, -3.5e38, 0]}]})",
     "A.position: number past the range of a float in the array"},
    {"unsigned integer that read as -1", R"({"objects": [{"name": "A", "components": [{"class": "Target", "count": 18446744073709551615}]}]})",
     "A [Target].count: integer out of the 32-bit range"},
    {"number too large for a double", R"({"objects": [{"name": "A", "components": [{"class": "Target", "speed": 1e400}]}]})",
     "scenes/S.json: line 1, column 72: number overflow parsing '1e400'"},
};

// Sends each row down two routes, validation of the library and a real load into a world, and
// wants the same single error text from both.
TEST(ContentErrors, EachErrorNamesFileAndPlace) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so the scene "S" added by one row cannot leave its error in the
        // next.
        test::ContentFixture content;
        content.addScene("S", c.scene);
        ContentLibrary lib;
        std::string err;
        // Opening succeeds even for the row whose JSON is broken; the fault in a scene has to come
        // from validate(), not from here.
        ASSERT_TRUE(lib.open(content.dir(), err)) << err;
        std::vector<std::string> errors = lib.validate();
        // Must be an ASSERT, since the next line indexes the first error. The conditional keeps
        // the failure message itself from indexing an empty list.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];

        // The same file loads at run time with the error logged and the rest built.
        test::LogCapture log(false);
        test::TestWorld w(content.dir());
        // The result is not checked here, since these scenes are faulty; the logged error is what
        // counts.
        w.load("S");
        ASSERT_EQ(log.contentErrors().size(), 1u);
        EXPECT_NE(log.contentErrors()[0].find(c.expected), std::string::npos);
        // Runs frames on whatever was built, so a half-resolved object that breaks an update shows
        // up here. The error count was taken before this, so it covers the load alone.
        w.step(2);
    }
}

TEST(ContentLoad, FieldsReferencesTemplatesAndOverrides) {
    test::ContentFixture content;
    // The label's path starts at the template's own root name. In the scene the copy hangs under
    // Kitchen, yet "Lamp/Bulb" must still find the bulb inside that copy.
    content.addTemplate("Lamp", R"({"object": {"name": "Lamp", "children": [
        {"name": "Bulb", "components": [{"class": "TextLabel", "text": "off"}]}],
        "components": [{"class": "Target", "label": "Lamp/Bulb", "speed": 3}]}})");
    // Hall comes before Kitchen but refers to the lamp inside it, so references can be resolved
    // only once the later objects exist. An override is keyed by the object within the copy, then
    // the class, then the field: the bulb's text goes from "off" to "on", and the speed from 3 to
    // 7.
    content.addScene("S", R"({"objects": [
        {"name": "Hall", "components": [{"class": "Target", "other": "Kitchen/Lamp", "list": ["Hall", "Kitchen"], "count": -4}]},
        {"name": "Kitchen", "position": [1, 2, 3], "children": [
            {"template": "Lamp", "position": [0, 1, 0],
             "overrides": {"Bulb": {"TextLabel": {"text": "on"}}, "": {"Target": {"speed": 7}}}}]}
    ]})");
    test::LogCapture log;
    ContentLibrary lib;
    std::string err;
    ASSERT_TRUE(lib.open(content.dir(), err));
    EXPECT_TRUE(lib.validate().empty());
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("S"));
    auto* hall = w.find("Hall")->find<Target>();
    ASSERT_TRUE(hall->other);
    // The scene entry gives the copy no name, so it keeps the template's, which is also what the
    // path "Kitchen/Lamp" relies on.
    EXPECT_EQ(hall->other->name(), "Lamp");
    EXPECT_EQ(hall->count, -4);
    ASSERT_EQ(hall->list.size(), 2u);
    EXPECT_EQ(hall->list[1]->name(), "Kitchen");
    auto* lamp = hall->other->find<Target>();
    EXPECT_EQ(lamp->speed, 7);
    ASSERT_TRUE(lamp->label);
    EXPECT_EQ(lamp->label->text, "on");
    // World height: Kitchen's 2 plus the copy's local 1.
    EXPECT_NEAR(hall->other->position().y, 3, 1e-5);
    // A copy made at run time is built afresh from the template.
    SceneObject* copy = w.world().instantiate("Lamp");
    ASSERT_NE(copy, nullptr);
    // Speed 3 and "off" are the template's own values: the overrides changed the scene's copy and
    // left the template as it was.
    EXPECT_EQ(copy->find<Target>()->speed, 3);
    EXPECT_EQ(copy->find<Target>()->label->text, "off");
}

}  // namespace

namespace {

// What the run finds only when a value is used (a mesh built, a path followed, a pose
// taken, a camera drawn), or could never use: validation finds it in the file.
const Case kLaterCases[] = {
    {"mesh collider index past its vertices", R"({"objects": [{"name": "A", "components": [{"class": "MeshCollider",
       "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 3]}]}]})",
     "scenes/S.json: A [MeshCollider]: MeshCollider triangle index 3 (entry 2) is past the 3 vertices"},
    {"mesh collider not whole triangles", R"({"objects": [{"name": "A", "components": [{"class": "MeshCollider",
       "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1]}]}]})",
     "A [MeshCollider]: MeshCollider has 2 triangle indices, not a multiple of 3"},
    {"path follower without waypoints", R"({"objects": [{"name": "A", "components": [{"class": "PathFollower"}]}]})",
     "scenes/S.json: A [PathFollower]: PathFollower has no waypoints to move along"},
    {"pose set naming an unknown parameter", R"({"objects": [{"name": "A", "components": [
       {"class": "AnimationController", "parameters": ["walk"]},
       {"class": "PoseSet", "poses": [{"name": "up", "when": ["!run"]}]}]}]})",
     "A [PoseSet]: PoseSet pose 'up' names the parameter 'run', which the AnimationController on A does not have"},
    {"pose set moving a part that is not there", R"({"objects": [{"name": "A", "children": [{"name": "Arm"}],
       "components": [{"class": "PoseSet", "poses": [{"name": "up", "parts": [{"path": "Leg"}]}]}]}]})",
     "A [PoseSet]: PoseSet part 'Leg' is not a child of the model"},
    {"negative mass", R"({"objects": [{"name": "A", "components": [{"class": "RigidBody", "mass": -2}]}]})",
     "A [RigidBody]: RigidBody mass -2 is not above 0"},
    {"negative size", R"({"objects": [{"name": "A", "components": [{"class": "BoxCollider", "size": [1, -1, 1]}]}]})",
     "A [BoxCollider]: BoxCollider size [1, -1, 1] is negative"},
    {"negative radius", R"({"objects": [{"name": "A", "components": [{"class": "SphereCollider", "radius": -0.5}]}]})",
     "A [SphereCollider]: SphereCollider radius -0.5 is negative"},
    {"far clip below the near", R"({"objects": [{"name": "A", "components": [{"class": "Camera", "nearClip": 1, "farClip": 0.5}]}]})",
     "A [Camera]: Camera clip planes near 1 and far 0.5: the near one must be above 0 and the far one beyond it"},
};

// Validation alone, with no world loaded, since a run would meet these faults late or not at all.
// In the first row three vertices allow indices 0 to 2, so the 3 at entry 2 is the first one out
// of range.
TEST(ContentValidate, FindsWhatTheRunWouldRefuseOnlyLater) {
    for (const Case& c : kLaterCases) {
        SCOPED_TRACE(c.what);
        test::ContentFixture content;
        content.addScene("S", c.scene);
        ContentLibrary lib;
        std::string err;
        ASSERT_TRUE(lib.open(content.dir(), err)) << err;
        std::vector<std::string> errors = lib.validate();
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
}

// Has no fields or behaviour of its own; it exists to carry the two declarations below. They count
// only where an object holds the class, which is why the other tests' scenes are not charged with
// them.
class Placer : public Behaviour {};
TD_REGISTER_CLASS(Placer, "Placer") {
    // Declares a template that code would place, so validation can follow it as it follows a
    // "template" key in a file.
    c.placesTemplate("Loop");
    c.loadsScene("Elsewhere");
}

// Names used from code: a scene loaded that does not exist, and a template whose copy places
// itself (through another template too), each named once at its own file.
TEST(ContentValidate, ScenesAndTemplatesUsedByNameMustExistAndNotLoop) {
    test::ContentFixture content;
    // A places Loop from outside the cycle, so this scene is charged only with the missing scene.
    content.addScene("S", R"({"objects": [{"name": "A", "components": [{"class": "Placer"}]}]})");
    // Half of the cycle is in the files and half in code: Loop nests Outer by its key, and Outer's
    // Placer places Loop again.
    content.addFile("templates/Loop.json",
                    R"({"object": {"name": "L", "children": [{"template": "Outer"}]}})");
    content.addFile("templates/Outer.json",
                    R"({"object": {"name": "O", "components": [{"class": "Placer"}]}})");
    ContentLibrary lib;
    std::string err;
    ASSERT_TRUE(lib.open(content.dir(), err)) << err;
    std::vector<std::string> errors = lib.validate();
    // Makes the comparison independent of the order validate() visits files in; the expected list
    // must therefore stay sorted too.
    std::sort(errors.begin(), errors.end());
    const std::vector<std::string> expected = {
        "scenes/S.json: A [Placer]: loads the scene 'Elsewhere', which does not exist",
        "templates/Loop.json: L/O [Placer]: loads the scene 'Elsewhere', which does not exist",
        "templates/Loop.json: L/O [Placer]: places the template 'Loop', which leads back to 'Loop' itself",
        // Outer's copy places Loop, whose copy (holding an Outer) places Loop again: the loop
        // is Loop's, and Outer is named only for its scene.
        "templates/Outer.json: O [Placer]: loads the scene 'Elsewhere', which does not exist",
    };
    // Comparing the whole list also catches an error reported twice or an extra one, which a
    // search for each text would miss.
    EXPECT_EQ(errors, expected);
}

TEST(ContentValidate, NamesTheRendererMakesAreChecked) {
    test::ContentFixture content;
    // The "lock" icon is the valid control: four names are checked in this test and three errors
    // expected.
    content.addScene("S", R"({"objects": [
        {"name": "Box", "components": [{"class": "MeshRenderer", "mesh": "cube"}]},
        {"name": "Icon", "components": [{"class": "Image", "shape": "lock"}]},
        {"name": "Odd", "components": [{"class": "Image", "shape": "blob"}]}]})");
    // No object uses this material, so its texture is checked from the materials file itself.
    content.addMaterials("m", R"({"materials": [{"name": "Rug", "texture": "plaid"}]})");
    ContentLibrary lib;
    std::string err;
    ASSERT_TRUE(lib.open(content.dir(), err));
    std::vector<std::string> errors = lib.validate();
    ASSERT_EQ(errors.size(), 3u);
    // Unlike the test above, nothing is sorted, so these lines also fix the order: objects as they
    // stand in the scene, then materials.
    EXPECT_EQ(errors[0], "scenes/S.json: Box [MeshRenderer].mesh: unknown mesh 'cube'");
    EXPECT_EQ(errors[1], "scenes/S.json: Odd [Image].shape: unknown shape 'blob'");
    EXPECT_EQ(errors[2], "materials/m.json: material 'Rug'.texture: unknown texture 'plaid'");
}

}  // namespace
