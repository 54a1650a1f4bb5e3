/*
 * Reads the JSON content folder and turns its scenes and templates into objects in a World.
 * ContentLibrary::open indexes the files by name and must come first, since it sets the folder the
 * rest reads from; document and loadMaterials then parse on first use and keep the result. A
 * SceneBuilder walks one parsed document, creates objects and components, and acts as the
 * FieldContext through which field codecs report errors and queue references, which are resolved
 * once the file's objects exist. validate sends the same builder over scratch worlds and collects
 * the messages that an ordinary build logs.
 */
#include "platform/content/content_library.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/render/mesh_data.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_data.h"
#include "platform/render/ui_shapes.h"
#include "platform/scene/scene_layers.h"
#include "platform/ui/ui_components.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace td {

// --- Parsing ------------------------------------------------------------------------------

namespace {

// The DOM builder of the JSON library, remembering where and why a parse stopped: a syntax
// error and a number too large for a double alike (the library throws the latter as a range
// error that carries no position of its own).
struct PlacedDomParser : nlohmann::detail::json_sax_dom_parser<json> {
    // The false turns off throwing in the base builder, so an error arrives at parse_error below
    // and ends the parse through its return value.
    explicit PlacedDomParser(json& into) : json_sax_dom_parser(into, false) {}
    // sax_parse calls its handler through the concrete type, so this hides the base builder's
    // parse_error and no virtual call is involved. The base sets its own error mark in the hidden
    // function, which is why failed has to be kept here.
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        // In [1e400] the library has counted 6 bytes when the number overflows; taking off the 5
        // bytes of the token gives offset 1, the digit after the bracket. A syntax error noticed
        // at the sixth byte also comes with position 6 and gives offset 5, that byte itself.
        failed = true;
        // A syntax error is placed at the character that broke it, a number too large at
        // the number's first digit (the library gives the place of its last).
        if constexpr (std::is_same_v<Exception, nlohmann::detail::parse_error>)
            at = position > 0 ? position - 1 : 0;
        else
            at = position >= token.size() ? position - token.size() : 0;
        what = e.what();
        return false;
    }
    bool failed = false;
    std::size_t at = 0;  // where, in bytes from the start
    std::string what;
};

// The deepest nesting of arrays and objects in text, counted outside strings. Checked before
// parsing, so that no later step that walks a parsed value (copying it, printing it) can run
// out of stack on content nested thousands deep.
std::size_t nestingDepth(const std::string& text, std::size_t limit, std::size_t& at) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is passed over whatever it is, so an escaped quote
            // does not end the string and a bracket behind it is still not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Stopping at the first bracket past the limit gives its offset for the message. With
            // a limit of 2, the text [[[ stops at offset 2 and returns 3, which the caller sees as
            // above the limit; at is left alone when the limit holds.
            if (depth > limit) {
                at = i;
                return deepest;
            }
        } else if (c == ']' || c == '}') {
            // depth is unsigned, so a stray closing bracket at depth 0 must not be subtracted: it
            // would wrap to a huge depth. The parser reports the stray bracket afterwards.
            if (depth > 0) --depth;
        }
    }
    return deepest;
}

std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

// Writes error on failure, beginning with the line and column, and leaves it untouched on success.
// open and document tell the cases apart by whether their error string is still empty, so both
// parts of this must hold.
std::optional<json> ContentLibrary::parse(const std::string& text, std::string& error) {
    std::size_t at = 0;
    if (nestingDepth(text, kMaxJsonNesting, at) > kMaxJsonNesting) {
        auto [line, column] = lineAndColumn(text, at);
        error = fmt::format("line {}, column {}: nested deeper than {} levels of arrays and objects",
                            line, column, kMaxJsonNesting);
        return std::nullopt;
    }
    json out;
    PlacedDomParser sax(out);
    bool ok = false;
    try {
        // strict makes anything after the first complete value an error. Comments in the style of
        // C++ are skipped, so content files may carry them.
        ok = json::sax_parse(text, &sax, json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/true);
    } catch (const json::exception& e) {
        // Not expected with a non-throwing builder; kept a content error all the same.
        sax.failed = true;
        sax.what = e.what();
    }
    // failed is the mark that counts for errors seen by parse_error and for the catch above. The
    // other two tests cover a stop that reached neither.
    if (ok && !sax.failed && !sax.is_errored()) return out;
    auto [line, column] = lineAndColumn(text, sax.at);
    // The library's text: "[json.exception.parse_error.101] parse error at line 3, column 5:
    // syntax error while parsing ..." or "[json.exception.out_of_range.406] number overflow
    // parsing '1e400'"; keep what follows the position, or the bracketed code.
    const std::string& what = sax.what;
    std::string detail = what;
    if (std::size_t col = what.find("column"); col != std::string::npos) {
        if (std::size_t colon = what.find(": ", col); colon != std::string::npos)
            detail = what.substr(colon + 2);
    } else if (std::size_t close = what.find("] "); what.rfind('[', 0) == 0 && close != std::string::npos) {
        // The rfind test above asks whether the text starts with a bracket. A message that fits
        // neither shape is kept whole, so some reason is still shown.
        detail = what.substr(close + 2);
    }
    error = fmt::format("line {}, column {}: {}", line, column, detail);
    return std::nullopt;
}

namespace {

// Binary mode keeps the bytes as they are on disk, so the offsets counted by parse match the file.
// An empty file counts as read and gives empty text, which parse then refuses with a message;
// false means the file could not be opened.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string stemOf(const fs::path& p) { return p.stem().string(); }

}  // namespace

// Indexes the folder without parsing scenes or templates, so a broken one is found when it is
// first asked for. A missing folder returns before anything is changed and leaves the library as
// it was.
bool ContentLibrary::open(const std::string& dir, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = fmt::format("content folder '{}' does not exist", dir);
        return false;
    }
    // From here the former index is dropped, even if the call then fails for want of scenes.
    // Pointers that document or findMaterial returned earlier end with it.
    m_dir = dir;
    m_scenes.clear();
    m_templates.clear();
    m_materials.clear();
    m_materialsLoaded = false;
    // The file name without its extension becomes the key, so scenes/Farm.json is the scene Farm.
    // The stored path is relative to the content folder: document joins it to m_dir for reading,
    // and messages print it as it is. A missing subfolder gives an empty index and no error, which
    // matters for templates as they are optional.
    auto index = [&](const char* sub, auto& into) {
        fs::path folder = fs::path(dir) / sub;
        if (!fs::is_directory(folder, ec)) return;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            if (e.path().extension() != ".json") continue;
            Document d;
            d.path = (fs::path(sub) / e.path().filename()).string();
            into.emplace(stemOf(e.path()), std::move(d));
        }
    };
    index("scenes", m_scenes);
    index("templates", m_templates);
    if (m_scenes.empty()) {
        error = fmt::format("content folder '{}' holds no scenes/*.json", dir);
        return false;
    }
    m_settings = json::object();
    m_settingsError.clear();
    std::string text;
    fs::path settingsPath = fs::path(dir) / "settings.json";
    // The settings file is optional: when it cannot be opened, m_settings stays an empty object
    // and m_settingsError stays empty. A file that is there but wrong does not fail open either.
    if (readFile(settingsPath.string(), text)) {
        std::string err;
        // err is still empty when the text parsed but held something other than an object, an
        // array for instance; the message below picks its wording by that.
        if (auto j = parse(text, err); j && j->is_object()) {
            m_settings = std::move(*j);
        } else {
            // Reported by whoever needs the settings: the start of a run, and validation.
            m_settingsError = fmt::format("settings.json: {}", err.empty() ? "expected an object" : err);
        }
    }
    return true;
}

// Gives the parsed content of one indexed file, or nullptr if it could not be read or parsed. The
// pointer leads into doc itself, so it lasts until validate resets that document or open rebuilds
// the index.
const json* ContentLibrary::document(Document& doc, std::vector<std::string>* errors) {
    if (!doc.read) {
        // Set before the attempt, so a failing file is reported once and later calls return
        // nullptr quietly. validate clears the mark when it wants the file read again.
        doc.read = true;
        std::string text;
        std::string err;
        if (!readFile((fs::path(m_dir) / doc.path).string(), text))
            err = "cannot read the file";
        else if (auto j = parse(text, err))
            doc.json = std::move(*j);
        if (!err.empty()) {
            std::string line = fmt::format("{}: {}", doc.path, err);
            if (errors)
                errors->push_back(line);
            else
                Log::content(line);
        }
    }
    return doc.json ? &*doc.json : nullptr;
}

bool ContentLibrary::hasScene(std::string_view scene) const { return m_scenes.contains(scene); }
bool ContentLibrary::hasTemplate(std::string_view name) const { return m_templates.contains(name); }

std::vector<std::string> ContentLibrary::sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : m_scenes) out.push_back(k);
    return out;
}

std::vector<std::string> ContentLibrary::templateNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : m_templates) out.push_back(k);
    return out;
}

// --- Materials ----------------------------------------------------------------------------

namespace {

// The context used while reading materials. It holds a reference to the caller's error list, and
// the caller keeps file and place up to date before each read, because the codecs know neither.
struct MaterialFields : FieldContext {
    std::string file, place;
    std::vector<std::string>& errors;
    explicit MaterialFields(std::vector<std::string>& e) : errors(e) {}
    void error(std::string_view message) override {
        errors.push_back(fmt::format("{}: {}: {}", file, place, message));
    }
    void reference(std::string_view, std::function<bool(SceneObject&, std::string&)>) override {
        error("a material cannot refer to scene objects");
    }
    const Material* material(std::string_view) override { return nullptr; }
};

// m.name must be set already, as it is part of each message's place. Keys missing from j leave the
// matching members of m as they were, and an unknown key is reported without stopping the rest.
void readMaterial(const json& j, Material& m, MaterialFields& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        ctx.place = fmt::format("material '{}'.{}", m.name, k);
        // loadMaterials has checked and stored the name before calling; without this line the key
        // would be reported as unknown.
        if (k == "name") continue;
        if (k == "kind") {
            // Comparing a JSON value with a string literal is false for other types and does not
            // throw, so a number as kind ends in the error branch and m.kind keeps its value.
            if (v == "sky")
                m.kind = MaterialKind::Sky;
            else if (v == "surface")
                m.kind = MaterialKind::Surface;
            else
                ctx.error("kind is \"surface\" or \"sky\"");
        } else if (k == "colour") {
            FieldCodec<Colour>::read(v, m.colour, ctx);
        } else if (k == "texture") {
            FieldCodec<std::string>::read(v, m.texture, ctx);
        } else if (k == "textureScale") {
            FieldCodec<Vec2>::read(v, m.textureScale, ctx);
        } else if (k == "textureOffset") {
            FieldCodec<Vec2>::read(v, m.textureOffset, ctx);
        } else if (k == "emission") {
            FieldCodec<Colour>::read(v, m.emission, ctx);
        } else if (k == "shininess") {
            FieldCodec<float>::read(v, m.shininess, ctx);
        } else if (k == "skyTop") {
            FieldCodec<Colour>::read(v, m.skyTop, ctx);
        } else if (k == "skyHorizon") {
            FieldCodec<Colour>::read(v, m.skyHorizon, ctx);
        } else if (k == "skyGround") {
            FieldCodec<Colour>::read(v, m.skyGround, ctx);
        } else if (k == "sunSize") {
            FieldCodec<float>::read(v, m.sunSize, ctx);
        } else if (k == "clouds") {
            FieldCodec<float>::read(v, m.clouds, ctx);
        } else {
            ctx.error(fmt::format("unknown material field '{}'", k));
        }
    }
}

}  // namespace

// Fills the material table on the first call and answers later ones from the kept result. A later
// call with a list gets the same messages again, while one without a list does nothing, so the log
// shows them once per load.
void ContentLibrary::loadMaterials(std::vector<std::string>* errors) {
    if (m_materialsLoaded) {
        if (errors) errors->insert(errors->end(), m_materialErrors.begin(), m_materialErrors.end());
        return;
    }
    m_materialsLoaded = true;
    m_materialErrors.clear();
    std::error_code ec;
    fs::path folder = fs::path(m_dir) / "materials";
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec))
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no fixed order. Since the first of two materials with the same name
    // wins, the files are sorted to make the winner the same on every machine.
    std::sort(files.begin(), files.end());
    MaterialFields ctx(m_materialErrors);
    for (const fs::path& f : files) {
        ctx.file = (fs::path("materials") / f.filename()).string();
        std::string text, err;
        if (!readFile(f.string(), text)) {
            m_materialErrors.push_back(ctx.file + ": cannot read the file");
            continue;
        }
        auto j = parse(text, err);
        if (!j) {
            m_materialErrors.push_back(ctx.file + ": " + err);
            continue;
        }
        // Each test protects the one after it: contains is asked of an object, and the key is
        // looked up once it is known to be there.
        if (!j->is_object() || !j->contains("materials") || !(*j)["materials"].is_array()) {
            m_materialErrors.push_back(ctx.file + ": top: expected {\"materials\": [...]}");
            continue;
        }
        std::size_t i = 0;
        for (const json& mj : (*j)["materials"]) {
            // A material without a name can be pointed to by its index alone; readMaterial
            // replaces this place with the name and field once there is a name.
            ctx.place = fmt::format("materials[{}]", i++);
            // mj is const, and the library's const lookup must not be given a missing key, so
            // contains has to come before the lookup of the name.
            if (!mj.is_object() || !mj.contains("name") || !mj["name"].is_string()) {
                ctx.error("a material needs a name");
                continue;
            }
            auto m = std::make_unique<Material>();
            m->name = mj["name"].get<std::string>();
            readMaterial(mj, *m, ctx);
            // Checked after reading, so mistakes in the fields of a duplicate are reported too.
            // The duplicate itself is dropped, and the name keeps its first material and file.
            if (m_materials.contains(m->name)) {
                ctx.error(fmt::format("duplicate material name '{}'", m->name));
                continue;
            }
            m_materialFiles[m->name] = ctx.file;
            // The map holds materials through an owning pointer, so the addresses given out by
            // findMaterial stay good while more entries are added.
            m_materials.emplace(m->name, std::move(m));
        }
    }
    if (!errors)
        for (const std::string& e : m_materialErrors) Log::content(e);
    if (errors) errors->insert(errors->end(), m_materialErrors.begin(), m_materialErrors.end());
}

// Looks like a plain lookup but may load the files first, hence the const_cast; load errors then
// go to the log. An unknown name gives nullptr without a message, and SceneBuilder::material adds
// one with the place.
const Material* ContentLibrary::findMaterial(std::string_view name) const {
    const_cast<ContentLibrary*>(this)->loadMaterials(nullptr);
    auto it = m_materials.find(name);
    return it == m_materials.end() ? nullptr : it->second.get();
}

// --- Building -----------------------------------------------------------------------------

// Builds the objects of one file into a world, setting fields and queueing references; the
// references of a file resolve against that file's own roots once all of it is read.
class SceneBuilder : public FieldContext {
public:
    // A null errors sends messages to the log, otherwise they are appended to the list. The
    // library is not const here because reading a template may parse its file and keep it.
    SceneBuilder(ContentLibrary& library, World& world, std::vector<std::string>* errors)
        : m_lib(library), m_world(world), m_errors(errors) {}

    // Builds the roots of a scene document.
    void buildScene(const json& doc, const std::string& file, std::vector<SceneObject*>& roots,
                    SceneSettings* settings) {
        // The builder keeps a pointer to this local scope on its stack, so the push and the pop
        // must stay within this call. error reads the file name from the top of that stack and
        // needs at least one scope there.
        Scope scope{file, {}, {}};
        m_scopes.push_back(&scope);
        m_place = "top";
        if (!doc.is_object()) {
            error("expected an object with \"objects\"");
        } else {
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects" && it.key() != "settings")
                    error(fmt::format("unknown key '{}'", it.key()));
            if (doc.contains("settings")) readSettings(doc["settings"], settings);
            if (doc.contains("objects")) {
                const json& objects = doc["objects"];
                if (!objects.is_array()) {
                    error("\"objects\" must be an array");
                } else {
                    // Each root is guarded separately: one that throws or is refused is left out
                    // of the roots, and the following ones are still built.
                    for (std::size_t i = 0; i < objects.size(); ++i)
                        if (SceneObject* o = guarded([&] {
                                return buildObject(objects[i], nullptr, fmt::format("objects[{}]", i));
                            }))
                            scope.roots.push_back(o);
                }
            }
        }
        // Done after the loop so that an object may refer to another written later in the file.
        resolve(scope);
        m_scopes.pop_back();
        // Replaces what the caller's vector held; it does not append.
        roots = scope.roots;
    }

    // Builds one template copy (its own file and scope).
    SceneObject* buildTemplate(std::string_view name) {
        // An unknown name returns nullptr without a message. buildObject reports it for a template
        // placed in a file, and a direct caller has to test the result.
        auto it = m_lib.m_templates.find(name);
        if (it == m_lib.m_templates.end()) return nullptr;
        // Stops a template that places itself through its file. The outermost template sees 0 and
        // the seventeenth sees 16, so both are built, while the eighteenth sees 17 and is refused.
        // Any depth above 0 means a scope is on the stack, which error needs.
        if (m_depth > 16) {
            error(fmt::format("templates nested too deep at '{}' (a template that places itself?)", name));
            return nullptr;
        }
        const json* doc = m_lib.document(it->second, m_errors);
        if (!doc) return nullptr;
        Scope scope{it->second.path, {}, {}};
        m_scopes.push_back(&scope);
        // Building the template overwrites m_place with places in its own file; the placing
        // object's place is put back before returning.
        std::string savedPlace = m_place;
        ++m_depth;
        SceneObject* root = nullptr;
        if (!doc->is_object() || !doc->contains("object")) {
            m_place = "top";
            error("expected an object with \"object\"");
        } else {
            for (auto k = doc->begin(); k != doc->end(); ++k)
                if (k.key() != "object") {
                    m_place = "top";
                    error(fmt::format("unknown key '{}'", k.key()));
                }
            // The template's root has no parent yet; buildObject links it to the placing object
            // afterwards. The guard here also keeps a JSON exception inside the template from
            // reaching the file that places it.
            root = guarded([&] { return buildObject((*doc)["object"], nullptr, "object"); });
            if (root) scope.roots.push_back(root);
        }
        // Runs while the root still has the name written in the template file. A reference
        // Tower/Barrel is therefore found even if the placing object then renames the copy to
        // Tower2, and two copies do not see each other's objects.
        resolve(scope);
        --m_depth;
        m_scopes.pop_back();
        m_place = savedPlace;
        return root;
    }

    // --- FieldContext ---
    void error(std::string_view message) override {
        // Gives messages such as scenes/Farm.json: House/Door.position: text. m_place is whatever
        // was set last, so code that reports has to set it first.
        std::string line = fmt::format("{}: {}: {}", m_scopes.back()->file, m_place, message);
        if (m_errors)
            m_errors->push_back(line);
        else
            Log::content(line);
    }
    void reference(std::string_view path,
                   std::function<bool(SceneObject&, std::string&)> set) override {
        // The reference is stored with the present place, because by the time it is resolved
        // m_place has moved on. It goes to the innermost file's scope, and set is kept until that
        // scope is resolved.
        m_scopes.back()->refs.push_back({std::string(path), m_place, std::move(set)});
    }
    const Material* material(std::string_view name) override {
        const Material* m = m_lib.findMaterial(name);
        if (!m) error(fmt::format("unknown material '{}'", name));
        return m;
    }

private:
    // A reference waiting for its target. path starts with the name of a root, place is where it
    // was written, and set stores the target, or returns false with the reason.
    struct PendingRef {
        std::string path;
        std::string place;
        std::function<bool(SceneObject&, std::string&)> set;
    };
    // What belongs to one file while it is built. A template placed inside a scene has its own
    // scope, so its references do not look among the scene's roots.
    struct Scope {
        std::string file;
        std::vector<SceneObject*> roots;
        std::vector<PendingRef> refs;
    };

    // Builds one root; a value of a type the builder did not expect, which the JSON library
    // throws on, is a content error at the place being read rather than the end of the run.
    template <typename Fn>
    SceneObject* guarded(Fn&& build) {
        // Children are built inside this same call without a guard of their own, so an exception
        // deep in the tree gives up the whole root.
        try {
            return build();
        } catch (const json::exception& e) {
            error(e.what());
            return nullptr;
        }
    }

    void readSettings(const json& j, SceneSettings* settings) {
        // Without a target the values are read into a scratch object, so mistakes in them are
        // still reported. Keys missing from j leave the target's values as they are.
        SceneSettings scratch;
        SceneSettings& s = settings ? *settings : scratch;
        if (!j.is_object()) return error("\"settings\" must be an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            m_place = "settings." + it.key();
            const json& v = it.value();
            const std::string& k = it.key();
            if (k == "sky") {
                // Cleared first, so an explicit null removes the sky, and a material that cannot
                // be found does not leave the former one in place.
                s.sky = nullptr;
                if (!v.is_null()) FieldCodec<const Material*>::read(v, s.sky, *this);
            } else if (k == "clearColour") {
                FieldCodec<Colour>::read(v, s.clearColour, *this);
            } else if (k == "ambient") {
                FieldCodec<Colour>::read(v, s.ambient, *this);
            } else if (k == "fog") {
                FieldCodec<bool>::read(v, s.fog, *this);
            } else if (k == "fogColour") {
                FieldCodec<Colour>::read(v, s.fogColour, *this);
            } else if (k == "fogStart") {
                FieldCodec<float>::read(v, s.fogStart, *this);
            } else if (k == "fogEnd") {
                FieldCodec<float>::read(v, s.fogEnd, *this);
            } else if (k == "sunDirection") {
                FieldCodec<Vec3>::read(v, s.sunDirection, *this);
            } else if (k == "sunColour") {
                FieldCodec<Colour>::read(v, s.sunColour, *this);
            } else if (k == "sunIntensity") {
                FieldCodec<float>::read(v, s.sunIntensity, *this);
            } else {
                error(fmt::format("unknown setting '{}'", k));
            }
        }
    }

    // Gives a label for an object that is not built yet: its name, else the template it places,
    // else its position in the list, such as children[2].
    static std::string describe(const json& j, const std::string& fallback) {
        if (j.is_object() && j.contains("name") && j["name"].is_string())
            return j["name"].get<std::string>();
        if (j.is_object() && j.contains("template") && j["template"].is_string())
            return j["template"].get<std::string>();
        return fallback;
    }

    // Builds one object (and its children) from j; place names it in messages.
    SceneObject* buildObject(const json& j, SceneObject* parent, const std::string& where) {
        // A provisional label for errors raised before the object exists. It is replaced by the
        // real path below, once name and parent are settled.
        std::string label = parent ? parent->path() + "/" + describe(j, where) : describe(j, where);
        m_place = label;
        if (!j.is_object()) {
            error("expected an object");
            return nullptr;
        }
        // m_objectDepth is the number of objects already open around this one: a root sees 0 and
        // its child 1. With a limit of N, levels 1 to N are built and level N + 1 is refused,
        // which bounds the recursion across templates too.
        if (m_objectDepth >= kMaxObjectDepth) {
            error(fmt::format("objects nested deeper than {} levels: this one and those below it "
                              "are left out",
                              kMaxObjectDepth));
            return nullptr;
        }
        // Counts down in its destructor, so the depth is right again after each of the early
        // returns below and after a JSON exception caught further up.
        struct Deeper {
            int& depth;
            explicit Deeper(int& d) : depth(d) { ++depth; }
            ~Deeper() { --depth; }
        } deeper(m_objectDepth);
        static const char* kKeys[] = {"name", "tag", "layer", "active", "position", "rotation",
                                      "scale", "components", "children", "template", "overrides"};
        // An unknown key, often a misspelling, is reported but does not stop the object from being
        // built.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : kKeys) known = known || it.key() == k;
            if (!known) error(fmt::format("unknown key '{}'", it.key()));
        }
        SceneObject* o = nullptr;
        if (j.contains("template")) {
            if (!j["template"].is_string()) {
                error("\"template\" must be a template name");
                return nullptr;
            }
            std::string name = j["template"].get<std::string>();
            // The template's root takes this object's place: it counts its own depth.
            --m_objectDepth;
            // Returns with the template's references resolved and its scope closed. Fields,
            // overrides and children read below belong to the placing file, and their references
            // resolve against that file's roots.
            o = buildTemplate(name);
            ++m_objectDepth;
            // buildTemplate puts back the place it found, which is this label unless it failed
            // early; setting it again makes the message below independent of that.
            m_place = label;
            if (!o) {
                error(fmt::format("unknown template '{}'", name));
                return nullptr;
            }
            if (parent) reparent(*o, *parent);
        } else {
            if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
                error("an object needs a name");
                return nullptr;
            }
            o = &m_world.buildObject(j["name"].get<std::string>(), parent);
        }
        // For a template this gives the copy its own name; for a plain object it repeats the name
        // it was made with. It comes after the linking and before path is asked, so the label
        // shows the final name.
        if (j.contains("name") && j["name"].is_string()) o->setName(j["name"].get<std::string>());
        label = o->path();
        m_place = label;
        readObjectFields(j, *o, label);
        if (j.contains("components")) {
            const json& cs = j["components"];
            if (!cs.is_array()) {
                error("\"components\" must be an array");
            } else {
                // A component that fails is reported and skipped, and the remaining ones are still
                // added.
                for (std::size_t i = 0; i < cs.size(); ++i) buildComponent(cs[i], *o, label);
            }
        }
        // Applied before this object's own children are built, so the paths in overrides reach
        // what the template brought and not the children listed beside them. Components added just
        // above can already be overridden.
        if (j.contains("overrides")) applyOverrides(j["overrides"], *o, label);
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) {
                m_place = label;
                error("\"children\" must be an array");
            } else {
                // The result is not needed, since a child links itself to its parent. One that is
                // refused is left out while its siblings are still built.
                for (std::size_t i = 0; i < ch.size(); ++i)
                    buildObject(ch[i], o, fmt::format("children[{}]", i));
            }
        }
        return o;
    }

    void reparent(SceneObject& o, SceneObject& parent) {
        // Built objects are not in the scene yet: link them by hand, keeping local values.
        o.setParent(&parent, false);
    }

    void readObjectFields(const json& j, SceneObject& o, const std::string& label) {
        // Also moves m_place to the field it finds, so an error from the codec names that field.
        // Looking up a missing key returns nullptr and leaves the place alone.
        auto field = [&](const char* key) -> const json* {
            if (!j.contains(key)) return nullptr;
            m_place = label + "." + key;
            return &j[key];
        };
        if (const json* v = field("tag")) {
            std::string tag;
            FieldCodec<std::string>::read(*v, tag, *this);
            // An empty tag, or a read that stored nothing, leaves the object's present tag.
            if (!tag.empty()) o.setTag(tag);
        }
        if (const json* v = field("layer")) {
            int layer = -1;
            // 31 is accepted. 32 fails the range test and is not a string either, so it ends at
            // the error in the last branch, as do fractions and other types.
            if (v->is_number_integer() && FieldCodec<int>::readInt32(*v, layer) && layer >= 0 &&
                layer < 32) {
                o.setLayer(layer);
            } else if (v->is_string()) {
                // A negative result means that no layer has this name, so it must not be passed to
                // setLayer.
                int layer = layerByName(v->get<std::string>());
                if (layer < 0)
                    error(fmt::format("unknown layer '{}'", v->get<std::string>()));
                else
                    o.setLayer(layer);
            } else {
                error("a layer is a number 0 to 31 or a layer name");
            }
        }
        if (const json* v = field("active")) {
            bool active = true;
            FieldCodec<bool>::read(*v, active, *this);
            o.setActive(active);
        }
        if (const json* v = field("position")) {
            // Starts from the present value, so a read that stores nothing changes nothing; this
            // matters when an override is applied to a template's object.
            Vec3 p = o.localPosition();
            FieldCodec<Vec3>::read(*v, p, *this);
            o.setLocalPosition(p);
        }
        if (const json* v = field("rotation")) {
            Vec3 e{0};
            FieldCodec<Vec3>::read(*v, e, *this);
            o.setLocalEuler(e);
        }
        if (const json* v = field("scale")) {
            Vec3 s = o.localScale();
            // A single number scales all three axes alike: 2 gives (2, 2, 2). A number such as
            // 1e300 fits a double but not a float; it is reported here and the scale stays as it
            // was. Anything that is not a number is read as a vector.
            float uniform = 1;
            if (v->is_number() && FieldCodec<float>::readFloat(*v, uniform))
                s = Vec3(uniform);
            else if (v->is_number())
                error("number past the range of a float");
            else
                FieldCodec<Vec3>::read(*v, s, *this);
            o.setLocalScale(s);
        }
        m_place = label;
    }

    void setFields(const json& j, Component& c, const ClassInfo& cls, const std::string& label,
                   bool skipClassKey) {
        // Shared by component entries and overrides. skipClassKey is true for an entry, where
        // class picks the type, and false for an override, where class is looked up like any other
        // field.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (skipClassKey && k == "class") continue;
            m_place = fmt::format("{} [{}].{}", label, cls.name, k);
            // A behaviour's "enabled" is its lifecycle flag; other components may have a field
            // of that name (an image drawn or not).
            if (auto* b = dynamic_cast<Behaviour*>(&c); b && k == "enabled" && !cls.findField(k)) {
                bool enabled = true;
                FieldCodec<bool>::read(it.value(), enabled, *this);
                b->setEnabledQuiet(enabled);
                continue;
            }
            // The field is looked up in the class's own table. A name that is not there is
            // reported and the following fields are still read.
            const FieldInfo* f = cls.findField(k);
            if (!f) {
                error(fmt::format("class '{}' has no field '{}'", cls.name, k));
                continue;
            }
            // The builder passes itself as the context, so a field that names an object queues a
            // reference here, and one that names a material is looked up through material above.
            f->read(c, it.value(), *this);
        }
        m_place = label;
    }

    // Needs an object that already exists in the world. An unknown class is an error at the
    // object's path and adds nothing.
    void buildComponent(const json& j, SceneObject& o, const std::string& label) {
        m_place = label;
        if (!j.is_object() || !j.contains("class") || !j["class"].is_string()) {
            error("a component needs a \"class\"");
            return;
        }
        std::string name = j["class"].get<std::string>();
        const ClassInfo* cls = ClassRegistry::instance().find(name);
        if (!cls) {
            error(fmt::format("unknown class '{}'", name));
            return;
        }
        // The component is attached before its fields are read, so it has its owner while the
        // values arrive. References are still unset at this point and are filled in by resolve.
        Component* c = o.attachComponent(cls->make(), *cls);
        setFields(j, *c, *cls, label, true);
    }

    // "overrides": {"Child/Path": {"ClassName": {field: value}}}; "" is the object itself.
    void applyOverrides(const json& j, SceneObject& o, const std::string& label) {
        m_place = label + ".overrides";
        if (!j.is_object()) return error("\"overrides\" must be an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            m_place = fmt::format("{}.overrides[\"{}\"]", label, it.key());
            // findStrict has already reported a path that leads nowhere, hence the silent skip.
            SceneObject* target = it.key().empty() ? &o : findStrict(o, it.key());
            if (!target) continue;
            if (!it.value().is_object()) {
                error("expected {\"ClassName\": {fields}}");
                continue;
            }
            for (auto c = it.value().begin(); c != it.value().end(); ++c) {
                std::string where = fmt::format("{}.overrides[\"{}\"]", label, it.key());
                // Set again for each entry, because reading the one before moved m_place to its
                // fields.
                m_place = where;
                if (c.key() == "active") {
                    bool active = true;
                    FieldCodec<bool>::read(c.value(), active, *this);
                    target->setActive(active);
                    continue;
                }
                if (c.key() == "position" || c.key() == "rotation" || c.key() == "scale" ||
                    c.key() == "tag" || c.key() == "layer") {
                    // Wraps the single key and value in an object, so that overrides follow the
                    // same rules as an object's own fields. For position with [1, 2, 3] it passes
                    // an object with just that key, and the other fields are untouched.
                    readObjectFields(json{{c.key(), c.value()}}, *target, where);
                    continue;
                }
                // An override changes a component that is there; it does not add one. A missing
                // component is an error, so a template that loses a component shows up in the
                // files overriding it.
                Component* comp = target->findByClassName(c.key());
                if (!comp) {
                    error(fmt::format("'{}' has no {} to override", target->path(), c.key()));
                    continue;
                }
                if (!c.value().is_object()) {
                    error("expected {field: value}");
                    continue;
                }
                setFields(c.value(), *comp, comp->classInfo(), where, false);
            }
        }
    }

    // The one object named name among candidates; nullptr when there is none or more than one
    // (count tells which).
    static SceneObject* onlyNamed(const std::vector<SceneObject*>& candidates,
                                  std::string_view name, int& count) {
        // Goes through the whole list even after a match, because the message for an ambiguous
        // name gives the full count.
        SceneObject* found = nullptr;
        count = 0;
        for (SceneObject* c : candidates)
            if (c->name() == name) {
                if (!found) found = c;
                ++count;
            }
        return count == 1 ? found : nullptr;
    }

    // Follows a path below o, reporting a missing or ambiguous step.
    SceneObject* findStrict(SceneObject& from, const std::string& path) {
        // For Body/Arm the first round takes Body and leaves Arm, the second takes Arm and leaves
        // nothing. An empty path returns the starting object, and so does the end of a path with a
        // closing slash, which stops at the last name.
        SceneObject* at = &from;
        std::string_view rest = path;
        while (!rest.empty()) {
            std::size_t slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            int matches = 0;
            SceneObject* next = onlyNamed(at->children(), part, matches);
            if (matches == 0) {
                error(fmt::format("no object '{}' under '{}'", part, at->path()));
                return nullptr;
            }
            if (matches > 1) {
                error(fmt::format("path '{}' is ambiguous: {} objects named '{}' under '{}'", path,
                                  matches, part, at->path()));
                return nullptr;
            }
            at = next;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        return at;
    }

    // The first name of a path is looked for among the scope's roots, the rest below the root
    // found. A reference that fails is reported at the place where it was written and leaves the
    // others to be resolved.
    void resolve(Scope& scope) {
        for (PendingRef& r : scope.refs) {
            m_place = r.place;
            std::string_view path = r.path;
            std::size_t slash = path.find('/');
            std::string_view first = path.substr(0, slash);
            int matches = 0;
            SceneObject* root = onlyNamed(scope.roots, first, matches);
            if (matches == 0) {
                error(fmt::format("dangling reference '{}': no object '{}' at the top", r.path, first));
                continue;
            }
            if (matches > 1) {
                error(fmt::format("reference '{}' is ambiguous: {} objects named '{}' at the top",
                                  r.path, matches, first));
                continue;
            }
            SceneObject* target = root;
            if (slash != std::string_view::npos) {
                // Arm/Hand looks up Arm among the roots and passes Hand on to findStrict. A path
                // without a slash means the root itself.
                target = findStrict(*root, std::string(path.substr(slash + 1)));
                if (!target) continue;
            }
            std::string err;
            // set may refuse a target that exists. Its reason is printed straight after the quoted
            // path, so it has to read on from there.
            if (!r.set(*target, err))
                error(fmt::format("reference '{}' {}", r.path, err));
        }
        scope.refs.clear();
    }

    ContentLibrary& m_lib;
    World& m_world;
    // Null means that messages go to the log.
    std::vector<std::string>* m_errors;
    // One scope per file being built, innermost last. The pointers lead to locals of buildScene
    // and buildTemplate.
    std::vector<Scope*> m_scopes;
    // Where reading stands at the moment: an object's path, often with a field added. error prints
    // it and reference stores it.
    std::string m_place;
    int m_depth = 0;        // templates being built inside one another
    int m_objectDepth = 0;  // objects being built inside one another, templates included
};

// Returns false for an unknown scene or a file that cannot be read or parsed. Mistakes within a
// readable file are logged instead, and the call still returns true with what could be built.
bool ContentLibrary::buildScene(World& world, std::string_view scene,
                                std::vector<SceneObject*>& roots) {
    auto it = m_scenes.find(scene);
    if (it == m_scenes.end()) return false;
    // Called ahead of the build so that material errors are logged first; the materials named by
    // the scene would otherwise trigger the load halfway through.
    loadMaterials(nullptr);
    const json* doc = document(it->second, nullptr);
    if (!doc) return false;
    SceneBuilder b(*this, world, nullptr);
    b.buildScene(*doc, it->second.path, roots, &world.sceneSettings());
    // Told only after all roots are built and the references resolved, so what runs on attaching
    // sees complete fields, including those that point into another root.
    for (SceneObject* r : roots) r->notifyAttached();
    return true;
}

SceneObject* ContentLibrary::buildTemplate(World& world, std::string_view name) {
    loadMaterials(nullptr);
    SceneBuilder b(*this, world, nullptr);
    SceneObject* root = b.buildTemplate(name);
    // As with a scene, the copy is announced after its references are resolved. The check is
    // needed because an unknown or broken template gives nullptr.
    if (root) root->notifyAttached();
    return root;
}

namespace {

bool known(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Names the renderer makes in code: a mesh, a texture or an interface shape it does not know
// would otherwise show up only when drawn.
void checkDrawnNames(World& world, const std::string& file, std::vector<std::string>& errors) {
    world.visitAllBuilt([&](SceneObject& o) {
        for (MeshRenderer* m : o.findAll<MeshRenderer>())
            if (!known(render::meshNames(), m->mesh))
                errors.push_back(fmt::format("{}: {} [MeshRenderer].mesh: unknown mesh '{}'", file,
                                             o.path(), m->mesh));
        for (Image* i : o.findAll<Image>())
            if (!known(render::shapeNames(), i->shape))
                errors.push_back(fmt::format("{}: {} [Image].shape: unknown shape '{}'", file,
                                             o.path(), i->shape));
    });
}

// What the run would refuse later in the components' values (Component::checkContent).
void checkComponents(World& world, const std::string& file, std::vector<std::string>& errors) {
    // These checks look at the built objects rather than the JSON, so values that came from
    // templates and overrides are covered as well. The path in a message is therefore the one in
    // the built tree.
    world.visitAllBuilt([&](SceneObject& o) {
        for (const auto& c : o.components()) {
            std::vector<std::string> problems;
            c->checkContent(problems);
            for (const std::string& p : problems)
                errors.push_back(fmt::format("{}: {} [{}]: {}", file, o.path(), c->classInfo().name, p));
        }
    });
}

// A template placed by name from a class's code, found in one file's objects.
struct TemplateUse {
    std::string target;
    std::string place;  // "PATH [Class]"
};

// The templates and scenes the classes of one file's objects use by name: each must exist; the
// templates found are kept for the check of templates that lead back to themselves.
void checkNamesUsed(const ContentLibrary& lib, World& world, const std::string& file,
                    std::vector<std::string>& errors, std::vector<TemplateUse>& uses) {
    world.visitAllBuilt([&](SceneObject& o) {
        for (const auto& c : o.components()) {
            const ClassInfo& cls = c->classInfo();
            std::string place = fmt::format("{} [{}]", o.path(), cls.name);
            // A template that does not exist is left out of uses, so the later search for loops
            // follows real templates.
            for (const std::string& t : cls.placesTemplates) {
                if (!lib.hasTemplate(t))
                    errors.push_back(fmt::format("{}: {}: places the template '{}', which does not "
                                                 "exist", file, place, t));
                else
                    uses.push_back({t, place});
            }
            // A copy, because scenesNamed is given the list to change and the class's own list is
            // shared by all its components.
            std::vector<std::string> scenes = cls.loadsScenes;
            c->scenesNamed(scenes);
            for (const std::string& scene : scenes)
                if (scene.empty())
                    errors.push_back(fmt::format("{}: {}: names no scene to load", file, place));
                else if (!lib.hasScene(scene))
                    errors.push_back(fmt::format("{}: {}: loads the scene '{}', which does not exist",
                                                 file, place, scene));
        }
    });
}

// Whether a copy of from, placing what its classes place, comes to place target.
bool leadsTo(const std::map<std::string, std::vector<TemplateUse>>& uses, const std::string& from,
             const std::string& target) {
    // Searches with its own list instead of recursion. If A places B, B places C and C places A,
    // starting at B visits B, C, then A and finds the target.
    std::vector<std::string> todo{from};
    std::set<std::string> seen;
    while (!todo.empty()) {
        std::string t = std::move(todo.back());
        todo.pop_back();
        // Tested before the seen check and before any step is taken, so a template that places
        // itself directly is found at once, with from equal to target.
        if (t == target) return true;
        // Without this, a loop that does not pass through target would be followed forever.
        if (!seen.insert(t).second) continue;
        if (auto it = uses.find(t); it != uses.end())
            for (const TemplateUse& u : it->second) todo.push_back(u.target);
    }
    return false;
}

}  // namespace

// Builds the content into scratch worlds and returns the messages; an empty list means nothing was
// found. A name in only picks the scene and the template of that name, and an empty one picks them
// all.
std::vector<std::string> ContentLibrary::validate(std::string_view only) {
    auto skipped = [&](const std::string& name) { return !only.empty() && name != only; };
    std::vector<std::string> errors;
    // Validation reads every file afresh (with only given: that scene and template, and the
    // materials once) and reports into the list only.
    for (auto& [name, doc] : m_scenes)
        if (!skipped(name)) doc.read = false, doc.json.reset();
    for (auto& [name, doc] : m_templates)
        if (!skipped(name)) doc.read = false, doc.json.reset();
    if (only.empty()) {
        // Clearing destroys the loaded materials, so pointers given out earlier are no longer good
        // after a full validation. With a name given, the table is kept.
        m_materialsLoaded = false;
        m_materials.clear();
    }
    // If the materials were not cleared above, this adds the messages kept from the earlier load,
    // so the list is complete either way.
    loadMaterials(&errors);
    for (auto& [name, doc] : m_scenes) {
        if (skipped(name)) continue;
        // A fresh world for each file, so the checks below see that file's objects alone.
        // notifyAttached is not called on them, unlike in a real build.
        World scratch;
        const json* j = document(doc, &errors);
        // The reason is already in the list.
        if (!j) continue;
        SceneBuilder b(*this, scratch, &errors);
        std::vector<SceneObject*> roots;
        SceneSettings settings;
        b.buildScene(*j, doc.path, roots, &settings);
        checkDrawnNames(scratch, doc.path, errors);
        checkComponents(scratch, doc.path, errors);
        std::vector<TemplateUse> uses;
        checkNamesUsed(*this, scratch, doc.path, errors, uses);
    }
    std::map<std::string, std::vector<TemplateUse>> templateUses;
    for (auto& [name, doc] : m_templates) {
        if (skipped(name)) continue;
        World scratch;
        // The file may have been read while a scene that places it was built. Its read error was
        // added then and is not repeated here, since document reports a file once.
        if (!document(doc, &errors)) continue;
        SceneBuilder b(*this, scratch, &errors);
        // The result is not needed: the checks below go through the scratch world, and anything
        // that went wrong is in the list.
        b.buildTemplate(name);
        checkDrawnNames(scratch, doc.path, errors);
        checkComponents(scratch, doc.path, errors);
        checkNamesUsed(*this, scratch, doc.path, errors, templateUses[name]);
    }
    // A copy whose creation steps place the template again would place it without end; the run
    // refuses the second placement, and validation names the loop here.
    for (const auto& [name, uses] : templateUses)
        for (const TemplateUse& u : uses)
            if (leadsTo(templateUses, u.target, name))
                errors.push_back(fmt::format(
                    "{}: {}: places the template '{}', which leads back to '{}' itself",
                    m_templates[name].path, u.place, u.target, name));
    for (const auto& [name, m] : m_materials)
        if (!known(render::textureNames(), m->texture))
            errors.push_back(fmt::format("{}: material '{}'.texture: unknown texture '{}'",
                                         m_materialFiles[name], name, m->texture));
    return errors;
}

// --- Finding the folder --------------------------------------------------------------------

std::string findContentDir(const std::string& fromFlag, const std::string& executablePath) {
    // A folder given by flag or by environment variable is returned without being looked at, so a
    // wrong one is reported by open instead of being replaced in silence by another.
    if (!fromFlag.empty()) return fromFlag;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("TWINDAYS_CONTENT"); env && *env) return env;
    std::error_code ec;
    if (!executablePath.empty()) {
        // For an executable /opt/app/bin/run this looks in /opt/app/share. The folder is taken
        // only if it has a scenes folder inside, and the .. is resolved before returning so that
        // messages show a plain path.
        fs::path installed = fs::path(executablePath).parent_path() / ".." / "share" / "twindays" / "content";
        if (fs::is_directory(installed / "scenes", ec)) return fs::weakly_canonical(installed, ec).string();
    }
    // The last choice is a path fixed when the program was built; it is not checked here either.
    return TD_SOURCE_CONTENT_DIR;
}

}  // namespace td
