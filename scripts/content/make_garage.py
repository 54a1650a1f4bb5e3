#!/usr/bin/env python3
"""Writes content/scenes/Garage.json: the bus garage, four display buses standing 9 units apart
under the camera spots of BusSelectionScriptNew, and the screen's interface.

Run from the source tree: scripts/content/make_garage.py"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_gameplay_vask import BUSES, bus_template
from scene_kit import (at, binding, button, dialog, full, image, label, mesh, obj, rect, ui,
                       write)

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = "GarageManager"
BAY_X = 1021.5  # the buses stand 16 units in front of the camera spots
PRICES = [2000, 8000, 15000]


def display_bus(spec, active):
    """The display model of a bus: the level's own bus template without its physics, its
    drive, its sound and its cab zone, so that the garage shows exactly the buses the levels
    drive."""
    model = bus_template(spec)["object"]
    children = [c for c in model["children"] if c["name"] != "Cab"]
    return obj(spec["name"], None, children, active=active)


def showroom():
    bays = []
    accents = [spec["paint"] if spec["paint"] != "#f5f5f5" else spec["trim"] for spec in BUSES]
    for n in range(4):
        z = 993 + 9 * n
        bays.append(mesh(f"Platform{n + 1}", "cylinder", [BAY_X, 0.06, z], [8.4, 0.12, 8.4], "#3b4150",
                         shadows=False))
        bays.append(mesh(f"PlatformRim{n + 1}", "cylinder", [BAY_X, 0.03, z], [8.9, 0.06, 8.9],
                         accents[n], unlit=True, shadows=False))
        bays.append(mesh(f"Banner{n + 1}", "box", [1011.3, 4.4, z], [0.1, 0.5, 6.5], accents[n], unlit=True))
        bays.append(mesh(f"Lamp{n + 1}", "box", [1011.3, 5.0, z], [0.1, 0.2, 7.5], "#fff7e0", unlit=True))
    buses = []
    for n, spec in enumerate(BUSES):
        model = display_bus(spec, n == 0)
        model["position"] = [BAY_X, 1.07, 993 + 9 * n]
        model["rotation"] = [0, 58, 0]
        buses.append(model)
    hall = [
        mesh("Floor", "plane", [1030, 0, 1006.5], [60, 1, 70], material="Garage Floor", shadows=False,
             layer="Ground"),
        mesh("BackWall", "box", [1011, 4, 1006.5], [0.4, 8, 70], material="Garage Wall", shadows=False,
             layer="Walls"),
        mesh("WallBase", "box", [1011.25, 0.4, 1006.5], [0.2, 0.8, 70], "#2a2e38", shadows=False),
        mesh("EndWallNear", "box", [1030, 4, 972], [34, 8, 0.4], material="Garage Wall", shadows=False),
        mesh("EndWallFar", "box", [1030, 4, 1041], [34, 8, 0.4], material="Garage Wall", shadows=False),
    ]
    cam = obj("Cam", [{"class": "Camera", "fieldOfView": 48, "nearClip": 0.3, "farClip": 120}],
              tag="MainCamera", position=[1037.545, 3.4, 993], rotation=[9, -90, 0])
    return obj("Showroom", None, hall + bays + buses + [cam], position=[-1030, 0, -1006.5])


def target(op):
    return [binding(SCRIPT, "BusSelectionScriptNew", op)]


def back_key(b):
    """The button the back key (Escape, the phone's back) presses while it is shown: the
    topmost shown one takes the key, so an open dialog's answer comes before the way home."""
    b["components"].insert(0, {"class": "BackKey"})
    return b


def canvas():
    top, bottom = (0.5, 1), (0.5, 0)
    elements = [
        ui("TopBar", [rect((0, 1), (1, 1), (0, 0), (0, 150), (0.5, 1)), image("#1b1030b3")]),
        ui("Title", [at(top, (0, -75), (900, 120)), label("GARAGE", 84, "#ffd54f")]),
        back_key(button("BackButton", at((0, 1), (110, -75), (150, 120)), "#6a3d9a",
                        target("BackButtonClicked"), icon="back")),
        ui("CashPanel", [at((1, 1), (-250, -75), (420, 110)), image("#00000066", "rounded")], [
            ui("Coin", [at((0, 0.5), (60, 0), (76, 76)), image("#ffc107", "coin")]),
            ui("CashText", [rect((0, 0), (1, 1), (40, 0), (-110, 0)), label(" 0", 60, "#ffffff")]),
        ]),
        ui("locked", [at(bottom, (-290, 335), (440, 110)), image("#000000a0", "rounded")], [
            ui("Icon", [at((0, 0.5), (80, 0), (84, 84)), image("#ffca28", "lock")]),
            ui("Label", [rect((0, 0), (1, 1), (50, 0), (-120, 0)), label("LOCKED", 64, "#ffca28")]),
        ], active=False),
        ui("BusPrice", [at(bottom, (-290, 232), (440, 70)), label("", 54, "#ffffff")]),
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
    no = back_key(button("NoButton", at((0.5, 0.5), (220, -180), (360, 130)), "#e53935",
                         target("NoButtonClickedBuyDialog"), "NO", 56))
    ok = back_key(button("OkButton", at((0.5, 0.5), (0, -180), (360, 130)), "#43a047",
                         target("OkButtonNotEnoughCash"), "OK", 56))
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
        "settings": {"sky": None, "clearColour": "#20232c", "ambient": [0.62, 0.62, 0.66], "fog": False,
                     "sunDirection": [-0.6, -1.0, 0.25], "sunIntensity": 1.0},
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
