#!/usr/bin/env python3
"""Writes content/scenes/Garage.json: the bus garage, four display buses standing 9 units apart
under the camera spots of BusSelectionScriptNew, and the screen's interface.

Run from the source tree: scripts/content/make_garage.py"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_kit import (at, binding, button, dialog, full, image, label, mesh, obj, rect, ui,
                       write)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = "GarageManager"
BAY_X = 1027.0  # the buses stand 10.5 units in front of the camera spots
PRICES = [2000, 8000, 15000]
GLASS = "#233447"
TYRE = "#222428"
HUB = "#c9ccd1"


def wheels(length, radius=0.5):
    out = []
    for i, z in enumerate((length / 2 - 1.3, -(length / 2 - 1.4))):
        for side, x in (("L", -1.2), ("R", 1.2)):
            out.append(mesh(f"Wheel{i}{side}", "cylinder", [x, radius, z], [2 * radius, 0.36, 2 * radius],
                            TYRE, rotation=[0, 0, 90],
                            children=[mesh("Hub", "cylinder", [0, 0.02 if x > 0 else -0.02, 0],
                                           [0.55, 1.05, 0.55], HUB)]))
    return out


def lights(length, y, front="#fff6c0", rear="#ff3b30", spread=0.85):
    return [
        mesh("HeadLightL", "sphere", [-spread, y, length / 2], [0.32, 0.24, 0.12], front, unlit=True),
        mesh("HeadLightR", "sphere", [spread, y, length / 2], [0.32, 0.24, 0.12], front, unlit=True),
        mesh("TailLightL", "box", [-spread - 0.1, y + 0.3, -length / 2], [0.22, 0.4, 0.06], rear, unlit=True),
        mesh("TailLightR", "box", [spread + 0.1, y + 0.3, -length / 2], [0.22, 0.4, 0.06], rear, unlit=True),
    ]


def window_band(name, length, y, height, colour, pillar, panes, front_gap=1.2, rear_gap=0.5, shift=0.0):
    """A band of side windows on both flanks, split into panes by pillars of the body colour."""
    band_len = length - front_gap - rear_gap
    centre = (rear_gap - front_gap) / 2 + shift
    parts = []
    for side, x in (("L", -1.27), ("R", 1.27)):
        parts.append(mesh(f"{name}{side}", "box", [x, y, centre], [0.04, height, band_len], colour))
        for p in range(1, panes):
            z = centre - band_len / 2 + band_len * p / panes
            parts.append(mesh(f"{name}{side}Pillar{p}", "box", [x * 1.004, y, z], [0.05, height + 0.02, 0.14],
                              pillar))
    return parts


def bus_school(name, active):
    L, body = 7.6, "#f6b90c"
    parts = [
        mesh("Body", "box", [0, 1.95, -0.6], [2.5, 2.5, L - 1.2], body),
        mesh("Hood", "box", [0, 1.25, L / 2 - 0.6], [2.3, 1.1, 1.2], body),
        mesh("Grille", "box", [0, 1.2, L / 2 + 0.01], [1.5, 0.7, 0.04], "#3b3b3b"),
        mesh("Roof", "box", [0, 3.25, -0.6], [2.3, 0.14, L - 1.4], "#e9e4d0"),
        mesh("StripeL", "box", [-1.265, 1.35, -0.6], [0.04, 0.12, L - 1.2], "#1b1b1b"),
        mesh("StripeR", "box", [1.265, 1.35, -0.6], [0.04, 0.12, L - 1.2], "#1b1b1b"),
        mesh("StripeL2", "box", [-1.265, 1.65, -0.6], [0.04, 0.08, L - 1.2], "#1b1b1b"),
        mesh("StripeR2", "box", [1.265, 1.65, -0.6], [0.04, 0.08, L - 1.2], "#1b1b1b"),
        mesh("Windscreen", "box", [0, 2.5, L / 2 - 1.21], [2.2, 1.0, 0.04], GLASS),
        mesh("RearWindow", "box", [0, 2.55, -L / 2 - 0.01], [1.8, 0.8, 0.04], GLASS),
        mesh("Door", "box", [1.27, 1.85, L / 2 - 1.8], [0.05, 2.1, 0.9], "#2c3e50"),
        mesh("StopSign", "box", [-1.33, 2.2, L / 2 - 1.6], [0.04, 0.45, 0.45], "#d32f2f", rotation=[45, 0, 0]),
        mesh("BumperF", "box", [0, 0.75, L / 2 + 0.05], [2.5, 0.25, 0.12], "#2b2b2b"),
        mesh("BumperR", "box", [0, 0.8, -L / 2 - 0.05], [2.5, 0.25, 0.12], "#2b2b2b"),
    ]
    parts += window_band("Window", L - 1.2, 2.5, 0.85, GLASS, body, 6, 0.5, 0.4, shift=-0.6)
    parts += lights(L, 1.35)
    parts += wheels(L)
    return obj(name, None, parts, active=active)


def bus_double_decker(name, active):
    L, body = 7.4, "#c62828"
    parts = [
        mesh("Body", "box", [0, 2.45, 0], [2.5, 3.5, L], body),
        mesh("Roof", "box", [0, 4.25, 0], [2.44, 0.12, L - 0.1], "#b71c1c"),
        mesh("Belt", "box", [0, 2.55, 0], [2.54, 0.22, L + 0.02], "#f3e5c0"),
        mesh("Skirt", "box", [0, 0.85, 0], [2.54, 0.3, L + 0.02], "#3a3a3a"),
        mesh("Windscreen", "box", [0, 1.75, L / 2 + 0.01], [2.2, 1.1, 0.04], GLASS),
        mesh("UpperFront", "box", [0, 3.45, L / 2 + 0.01], [2.2, 0.9, 0.04], GLASS),
        mesh("RouteBoard", "box", [0, 2.62, L / 2 + 0.02], [1.5, 0.22, 0.04], "#ffcf33", unlit=True),
        mesh("RearWindow", "box", [0, 3.45, -L / 2 - 0.01], [1.8, 0.7, 0.04], GLASS),
        mesh("Door", "box", [1.27, 1.6, L / 2 - 1.1], [0.05, 1.9, 1.0], "#37474f"),
        mesh("BumperF", "box", [0, 0.8, L / 2 + 0.05], [2.5, 0.3, 0.12], "#2b2b2b"),
    ]
    parts += window_band("Lower", L, 1.85, 0.9, GLASS, body, 5, 1.9, 0.4)
    parts += window_band("Upper", L, 3.45, 0.85, GLASS, body, 6, 0.4, 0.4)
    parts += lights(L, 1.1)
    parts += wheels(L)
    return obj(name, None, parts, active=active)


def bus_coach(name, active):
    L, body = 7.8, "#1e5bb8"
    parts = [
        mesh("Body", "box", [0, 2.05, 0], [2.5, 2.7, L], body),
        mesh("RoofCap", "capsule", [0, 3.38, 0], [2.3, L / 2 - 0.05, 0.7], "#e8edf5", rotation=[90, 0, 0]),
        mesh("Skirt", "box", [0, 1.0, 0], [2.54, 0.55, L + 0.02], "#b0bac6"),
        mesh("SwooshL", "box", [-1.27, 1.55, 0.6], [0.04, 0.16, L - 1.5], "#ffb300"),
        mesh("SwooshR", "box", [1.27, 1.55, 0.6], [0.04, 0.16, L - 1.5], "#ffb300"),
        mesh("Windscreen", "box", [0, 2.45, L / 2 + 0.01], [2.3, 1.45, 0.04], "#1a2a3d",
             rotation=[-8, 0, 0]),
        mesh("Mirror", "box", [-1.45, 2.9, L / 2 - 0.2], [0.35, 0.06, 0.06], "#222222"),
        mesh("RearWindow", "box", [0, 2.6, -L / 2 - 0.01], [2.0, 0.7, 0.04], "#1a2a3d"),
        mesh("Door", "box", [1.27, 1.85, L / 2 - 0.9], [0.05, 1.9, 0.85], "#16283d"),
        mesh("Hold", "box", [-1.27, 1.0, -0.5], [0.05, 0.5, 3.0], "#8f9aa8"),
        mesh("BumperF", "box", [0, 0.75, L / 2 + 0.05], [2.5, 0.25, 0.12], "#d9dde3"),
    ]
    parts += window_band("Window", L, 2.55, 1.05, "#1a2a3d", "#143f82", 5, 1.6, 0.5)
    parts += lights(L, 1.15, spread=0.9)
    parts += wheels(L)
    return obj(name, None, parts, active=active)


def bus_shuttle(name, active):
    L, body = 6.4, "#2e7d32"
    parts = [
        mesh("Body", "box", [0, 1.9, 0], [2.4, 2.4, L], "#f4f6f4"),
        mesh("LowerBody", "box", [0, 1.05, 0], [2.44, 0.7, L + 0.02], body),
        mesh("Roof", "box", [0, 3.15, 0], [2.3, 0.12, L - 0.2], body),
        mesh("RoofUnit", "box", [0, 3.35, -0.8], [1.5, 0.3, 1.8], "#cfd8dc"),
        mesh("Windscreen", "box", [0, 2.3, L / 2 + 0.01], [2.1, 1.2, 0.04], GLASS),
        mesh("Door", "box", [1.22, 1.75, L / 2 - 1.0], [0.05, 2.0, 1.1], "#1e2a36"),
        mesh("StripeL", "box", [-1.225, 1.5, 0], [0.04, 0.12, L], "#a5d6a7"),
        mesh("StripeR", "box", [1.225, 1.5, 0], [0.04, 0.12, L], "#a5d6a7"),
        mesh("RearWindow", "box", [0, 2.4, -L / 2 - 0.01], [1.9, 0.9, 0.04], GLASS),
        mesh("BumperF", "box", [0, 0.75, L / 2 + 0.05], [2.4, 0.25, 0.12], "#263238"),
    ]
    parts += window_band("Window", L, 2.35, 1.05, GLASS, "#f4f6f4", 4, 1.7, 0.3)
    for p in parts:
        if p["name"].startswith("Window") and abs(p["position"][0]) > 1.2:
            p["position"][0] *= 0.96
    parts += lights(L, 1.2, spread=0.8)
    parts += wheels(L, 0.45)
    return obj(name, None, parts, active=active)


def showroom():
    bays = []
    builders = [bus_school, bus_double_decker, bus_coach, bus_shuttle]
    accents = ["#f6b90c", "#e53935", "#1e88e5", "#43a047"]
    for n in range(4):
        z = 993 + 9 * n
        bays.append(mesh(f"Platform{n + 1}", "cylinder", [BAY_X, 0.06, z], [7.6, 0.12, 7.6], "#3b4150",
                         shadows=False))
        bays.append(mesh(f"PlatformRim{n + 1}", "cylinder", [BAY_X, 0.03, z], [8.1, 0.06, 8.1],
                         accents[n], unlit=True, shadows=False))
        bays.append(mesh(f"Banner{n + 1}", "box", [1020.3, 4.4, z], [0.1, 0.5, 6.5], accents[n], unlit=True))
        bays.append(mesh(f"Lamp{n + 1}", "box", [1020.3, 5.0, z], [0.1, 0.2, 7.5], "#fff7e0", unlit=True))
    buses = []
    for n, build in enumerate(builders):
        model = build(f"Bus{n + 1}", n == 0)
        model["position"] = [BAY_X, 0.12, 993 + 9 * n]
        model["rotation"] = [0, 25, 0]
        buses.append(model)
    hall = [
        mesh("Floor", "plane", [1030, 0, 1006.5], [60, 1, 70], material="Garage Floor", shadows=False,
             layer="Ground"),
        mesh("BackWall", "box", [1020, 4, 1006.5], [0.4, 8, 70], material="Garage Wall", shadows=False,
             layer="Walls"),
        mesh("WallBase", "box", [1020.25, 0.4, 1006.5], [0.2, 0.8, 70], "#2a2e38", shadows=False),
        mesh("EndWallNear", "box", [1035, 4, 972], [26, 8, 0.4], material="Garage Wall", shadows=False),
        mesh("EndWallFar", "box", [1035, 4, 1041], [26, 8, 0.4], material="Garage Wall", shadows=False),
    ]
    cam = obj("Cam", [{"class": "Camera", "fieldOfView": 48, "nearClip": 0.3, "farClip": 120}],
              tag="MainCamera", position=[1037.545, 3.4, 993], rotation=[11, -90, 0])
    return obj("Showroom", None, hall + bays + buses + [cam], position=[-1030, 0, -1006.5])


def target(op):
    return [binding(SCRIPT, "BusSelectionScriptNew", op)]


def canvas():
    top, bottom = (0.5, 1), (0.5, 0)
    elements = [
        ui("TopBar", [rect((0, 1), (1, 1), (0, 0), (0, 150), (0.5, 1)), image("#1b1030b3")]),
        ui("Title", [at(top, (0, -75), (900, 120)), label("GARAGE", 84, "#ffd54f")]),
        button("BackButton", at((0, 1), (110, -75), (150, 120)), "#6a3d9a", target("BackButtonClicked"),
               icon="back"),
        ui("CashPanel", [at((1, 1), (-250, -75), (420, 110)), image("#00000066", "rounded")], [
            ui("Coin", [at((0, 0.5), (60, 0), (76, 76)), image("#ffc107", "coin")]),
            ui("CashText", [rect((0, 0), (1, 1), (40, 0), (-110, 0)), label(" 0", 60, "#ffffff")]),
        ]),
        ui("locked", [at((0.5, 0.5), (0, 330), (520, 130)), image("#000000a0", "rounded")], [
            ui("Icon", [at((0, 0.5), (80, 0), (84, 84)), image("#ffca28", "lock")]),
            ui("Label", [rect((0, 0), (1, 1), (50, 0), (-120, 0)), label("LOCKED", 64, "#ffca28")]),
        ], active=False),
        ui("BusPrice", [at((0.5, 0.5), (0, 225), (600, 80)), label("", 58, "#ffffff")]),
        button("LeftButton", at((0, 0.5), (130, 0), (170, 170)), "#ffffffd0", target("LeftButtonClicked"),
               shape="circle", active=False),
        button("RightButton", at((1, 0.5), (-130, 0), (170, 170)), "#ffffffd0", target("RightButtonClicked"),
               shape="circle"),
        button("Buy", at(bottom, (-290, 110), (480, 150)), "#fb8c00", target("BuyButtonClicked"), "BUY",
               60, icon="coin", active=False),
        button("SelectButton", at(bottom, (290, 110), (480, 150)), "#43a047", target("SelectButtonClicked"),
               "SELECT", 60, icon="check"),
        button("VideoButton", at((0, 0), (250, 110), (380, 120)), "#1e88e5",
               [binding("buttonclick", "AudioSource", "Play")], "FREE CASH", 40, icon="play", active=False),
    ]
    # The browse buttons carry their arrows as icons in the middle.
    for b in elements:
        if b["name"] in ("LeftButton", "RightButton"):
            b["children"] = [ui("Icon", [at((0.5, 0.5), (0, 0), (90, 90)),
                                         image("#6a3d9a", "prev" if b["name"] == "LeftButton" else "next")])]
    yes = button("YesButton", at((0.5, 0.5), (-220, -180), (360, 130)), "#43a047",
                 target("YesButtonClickedBuyDialog"), "YES", 56)
    no = button("NoButton", at((0.5, 0.5), (220, -180), (360, 130)), "#e53935",
                target("NoButtonClickedBuyDialog"), "NO", 56)
    ok = button("OkButton", at((0.5, 0.5), (0, -180), (360, 130)), "#43a047",
                target("OkButtonNotEnoughCash"), "OK", 56)
    elements.append(dialog("BuyDialog", "Buy this bus?", "The price comes off your cash.", [yes, no],
                           icon="coin", icon_colour="#ffc107"))
    elements.append(dialog("NotEnoughCashDialog", "Not enough cash",
                           "Complete levels to earn more cash.", [ok], header="#c62828", icon="lock",
                           icon_colour="#ffca28"))
    elements.append(ui("Loading", [full(), image("#6a3d9a", blocks=True, enabled=False),
                                   label("Loading...", 96, enabled=False)]))
    return ui("Canvas", [{"class": "Canvas", "sortOrder": 0}], elements)


def manager():
    return obj(SCRIPT, [{
        "class": "BusSelectionScriptNew",
        "cashText": "Canvas/CashPanel/CashText",
        "BuyButton": "Canvas/Buy",
        "Locked": "Canvas/locked",
        "busPrices": PRICES,
        "BusPriceText": "Canvas/BusPrice",
        "BuyDialog": "Canvas/BuyDialog",
        "NotEnoughCashDialog": "Canvas/NotEnoughCashDialog",
        "leftButton": "Canvas/LeftButton",
        "rightButton": "Canvas/RightButton",
        "VideoButton": "Canvas/VideoButton",
        "Bus5": "Showroom/Bus1",
        "Bus6": "Showroom/Bus2",
        "Bus7": "Showroom/Bus3",
        "Bus8": "Showroom/Bus4",
        "Cam": "Showroom/Cam",
    }])


def main():
    scene = {
        "settings": {"sky": None, "clearColour": "#20232c", "ambient": [0.55, 0.55, 0.6], "fog": False,
                     "sunDirection": [0.5, -1.0, 0.35], "sunIntensity": 1.0},
        "objects": [
            showroom(),
            canvas(),
            obj("buttonclick", [{"class": "AudioSource", "clip": "buttonclick"}]),
            manager(),
        ],
    }
    write(os.path.join(ROOT, "content", "scenes", "Garage.json"), scene)


if __name__ == "__main__":
    main()
