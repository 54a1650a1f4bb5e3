// The game's content on disk: scenes (content/scenes/NAME.json), templates
// (content/templates/NAME.json), materials (content/materials/*.json) and settings
// (content/settings.json). The format is documented in content/README.md.
//
// Files are read and parsed once, on first use, and kept. Building a scene sets every field
// through the class registry, then resolves the object references once the whole file has
// been read. Every error is reported as "FILE: PLACE: message"; at run time as a content
// error in the log (the load goes on with what it could build), by validate() as a list.
#pragma once

#include "platform/render/material.h"
#include "platform/scene/world.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace td {

// How deep content may nest: arrays and objects in one JSON file, and scene objects below a root
// (a template placed under an object counts its own objects on top). Past either the file, or
// the objects below that depth, are refused with a content error.
inline constexpr std::size_t kMaxJsonNesting = 512;
inline constexpr int kMaxObjectDepth = 100;

class ContentLibrary : public SceneSource {
public:
    // Indexes the folder; false with error when it is not a content folder.
    bool open(const std::string& dir, std::string& error);
    const std::string& dir() const { return m_dir; }

    bool hasScene(std::string_view scene) const override;
    bool hasTemplate(std::string_view name) const;
    bool buildScene(World& world, std::string_view scene,
                    std::vector<SceneObject*>& roots) override;
    SceneObject* buildTemplate(World& world, std::string_view name) override;
    const Material* findMaterial(std::string_view name) const override;

    std::vector<std::string> sceneNames() const;
    std::vector<std::string> templateNames() const;

    // content/settings.json (an empty object when there is none).
    const nlohmann::json& settings() const { return m_settings; }
    // Why content/settings.json could not be used ("settings.json: line 2, column 9: ..."),
    // or empty; the run goes on with the default settings, validate() reports it.
    const std::string& settingsError() const { return m_settingsError; }

    // Reads and builds every file, returning every error as "FILE: PLACE: message". With only
    // given, just the scene and the template of that name (and the materials).
    std::vector<std::string> validate(std::string_view only = {});

    // Parses a JSON text; on a syntax error fills error with "line L, column C: message".
    static std::optional<nlohmann::json> parse(const std::string& text, std::string& error);

private:
    struct Document {
        std::string path;  // as shown in messages, relative to the content folder's parent
        std::optional<nlohmann::json> json;
        bool read = false;
    };
    const nlohmann::json* document(Document& doc, std::vector<std::string>* errors);
    void loadMaterials(std::vector<std::string>* errors);
    friend class SceneBuilder;

    std::string m_dir;
    std::map<std::string, Document, std::less<>> m_scenes;
    std::map<std::string, Document, std::less<>> m_templates;
    std::map<std::string, std::unique_ptr<Material>, std::less<>> m_materials;
    nlohmann::json m_settings = nlohmann::json::object();
    std::string m_settingsError;
    std::map<std::string, std::string, std::less<>> m_materialFiles;  // name -> file
    std::vector<std::string> m_materialErrors;
    bool m_materialsLoaded = false;
};

// Finds the content folder: --content DIR, else $TWINDAYS_CONTENT, else next to the executable
// as installed (../share/twindays/content), else the source tree's content/.
std::string findContentDir(const std::string& fromFlag, const std::string& executablePath);

}  // namespace td
