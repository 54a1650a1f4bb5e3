// The runtime's named layers. Casts leave out kIgnoreCasts unless their mask asks for it.
#pragma once

#include <string_view>

namespace td {

inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerIgnoreCasts = 2;
inline constexpr int kLayerInterface = 5;
inline constexpr int kLayerPlayer = 8;
inline constexpr int kLayerGround = 9;
inline constexpr int kLayerWalls = 10;
inline constexpr int kLayerVehicle = 11;
inline constexpr int kLayerZones = 12;
inline constexpr int kLayerEnemy = 13;

// The layer of a name ("Default", "IgnoreCasts", "Interface", "Player", "Ground", "Walls",
// "Vehicle", "Zones", "Enemy"), or -1.
inline int layerByName(std::string_view name) {
    struct L { std::string_view name; int layer; };
    static constexpr L kLayers[] = {{"Default", kLayerDefault},   {"IgnoreCasts", kLayerIgnoreCasts},
                                    {"Interface", kLayerInterface}, {"Player", kLayerPlayer},
                                    {"Ground", kLayerGround},     {"Walls", kLayerWalls},
                                    {"Vehicle", kLayerVehicle},   {"Zones", kLayerZones},
                                    {"Enemy", kLayerEnemy}};
    for (const L& l : kLayers)
        if (l.name == name) return l.layer;
    return -1;
}

}  // namespace td
