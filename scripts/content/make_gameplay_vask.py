#!/usr/bin/env python3
"""Writes the action scene "GamePlayVask" and the four bus templates.

    scripts/content/make_gameplay_vask.py        writes content/scenes/GamePlayVask.json,
                                                 content/templates/Bus1.json .. Bus4.json and
                                                 content/materials/drive.json

The scene holds one root per action level under "Levels" (level L is entry L - 1 of the
levelManager's Levels), each inactive in the file: the levelManager activates the one stored in
"CurrentLevel" when the scene is created, so only that level's objects are created and found by
name. The first level is the drive course, built here. Another level is added by appending a
function to LEVELS that returns its root object (see content/README.md, "GamePlayVask").
"""

import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import action_levels  # noqa: E402  the parking, shooting and chase levels
import bus_levels  # noqa: E402  levels 5 to 10

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

CELL = 14.0         # the course is laid on a grid of cells this wide; the road is one cell wide
VERGE = 1.0         # grass between the road's edge and the fail zones beside it
PLAZA = 4           # cells of open road past the finish line
BUS_START_Y = 1.0   # the chassis' centre above the road at rest, before it settles
LEVEL_TIME = 150    # seconds, shared by the scene's levels through its one countdown


def box(name, position, scale, colour=None, material=None, **extra):
    mr = {"class": "MeshRenderer", "mesh": "box"}
    if material:
        mr["material"] = material
    if colour:
        mr["colour"] = colour
    mr.update(extra)
    return {"name": name, "position": list(position), "scale": list(scale), "components": [mr]}


def mesh(name, kind, position, scale, colour, rotation=None, **extra):
    o = {"name": name, "position": list(position), "scale": list(scale) if isinstance(scale, (list, tuple)) else scale,
         "components": [dict({"class": "MeshRenderer", "mesh": kind, "colour": colour}, **extra)]}
    if rotation:
        o["rotation"] = list(rotation)
    return o


def rect(anchor, position, size, pivot=(0.5, 0.5), rotation=None):
    r = {"class": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
         "anchoredPosition": list(position), "size": list(size)}
    if rotation is not None:
        r["rotation"] = rotation
    return r


def ui(name, components, children=None, active=True):
    o = {"name": name, "layer": "Interface", "components": components}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def label(text, size, colour="#ffffff", bold=True, align="center"):
    return {"class": "TextLabel", "text": text, "fontSize": size, "colour": colour, "bold": bold, "align": align}


def image(shape, colour, blocks=False, **extra):
    return dict({"class": "Image", "shape": shape, "colour": colour, "blocksInput": blocks}, **extra)


# --- Buses ------------------------------------------------------------------------------------

# Four distinct models: the city bus, the double decker, the school bus and the coach. Every bus
# is a dynamic body on a low chassis box (its centre of mass), carried by the vehicle drive on
# four wheels; its body, windows and trim are meshes without colliders. A small "Cab" collider
# tagged "Player" is what the finish zone recognises; the body itself is tagged "Vehicle", which
# the fail zones recognise.
BUSES = [
    {"name": "Bus1", "title": "City bus", "length": 11.0, "height": 3.1, "paint": "#1e88e5",
     "trim": "#eceff1", "roof": "#cfd8dc", "decks": 1, "bonnet": False},
    {"name": "Bus2", "title": "Double decker", "length": 10.0, "height": 4.4, "paint": "#d32f2f",
     "trim": "#fff8e1", "roof": "#b71c1c", "decks": 2, "bonnet": False},
    {"name": "Bus3", "title": "School bus", "length": 10.0, "height": 3.0, "paint": "#fbc02d",
     "trim": "#212121", "roof": "#f9a825", "decks": 1, "bonnet": True},
    {"name": "Bus4", "title": "Coach", "length": 12.0, "height": 3.6, "paint": "#f5f5f5",
     "trim": "#2e7d32", "roof": "#e0e0e0", "decks": 1, "bonnet": False, "coach": True},
]

WIDTH = 2.6
WHEEL_R = 0.5


def bus_template(spec):
    L, H, name = spec["length"], spec["height"], spec["name"]
    body_len = L - (1.6 if spec["bonnet"] else 0)
    body_z = -0.8 if spec["bonnet"] else 0
    bottom = -0.35
    parts = []
    # The body shell.
    parts.append(box("Body", (0, bottom + H / 2, body_z), (WIDTH, H, body_len), spec["paint"]))
    parts.append(box("Roof", (0, bottom + H + 0.06, body_z), (WIDTH - 0.2, 0.12, body_len - 0.4), spec["roof"]))
    # A band of trim along both sides below the windows.
    parts.append(box("Band", (0, bottom + 0.9, body_z), (WIDTH + 0.04, 0.25, body_len + 0.02), spec["trim"]))
    # Windows: rows along both sides, one per deck.
    glass = "#263645"
    deck_h = (H - 0.9) / spec["decks"]
    for d in range(spec["decks"]):
        y = bottom + 1.3 + d * deck_h + deck_h * 0.45
        h = deck_h * 0.55
        n = int(body_len // 1.6)
        for i in range(n):
            z = body_z - body_len / 2 + 1.0 + i * (body_len - 2.0) / max(1, n - 1)
            for side, sx in (("L", -1), ("R", 1)):
                parts.append(box(f"Window{d}{side}{i}", (sx * (WIDTH / 2 + 0.01), y, z), (0.04, h, 1.2), glass,
                                 castShadows=False))
    # The windscreen and the rear window.
    front_z = body_z + body_len / 2
    parts.append(box("Windscreen", (0, bottom + H * 0.62, front_z + 0.01), (WIDTH - 0.3, H * 0.45, 0.04), glass,
                     castShadows=False))
    parts.append(box("RearWindow", (0, bottom + H * 0.7, body_z - body_len / 2 - 0.01), (WIDTH - 0.6, H * 0.3, 0.04),
                     glass, castShadows=False))
    if spec["bonnet"]:
        # The school bus's bonnet, its black stripes and the stop sign.
        parts.append(box("Bonnet", (0, bottom + 0.75, L / 2 - 0.8), (WIDTH - 0.2, 1.5, 1.6), spec["paint"]))
        parts.append(box("Grille", (0, bottom + 0.75, L / 2 + 0.01), (1.4, 0.9, 0.04), "#9e9e9e"))
        for k, y in enumerate((1.7, 2.3)):
            parts.append(box(f"Stripe{k}", (0, bottom + y, body_z), (WIDTH + 0.05, 0.1, body_len + 0.02), "#212121"))
        parts.append(mesh("StopSign", "cylinder", (-WIDTH / 2 - 0.25, bottom + 1.6, body_z + body_len / 2 - 1.0),
                          (0.5, 0.02, 0.5), "#c62828", rotation=(0, 0, 90)))
    if spec.get("coach"):
        # The coach's tinted window band and a luggage stripe in its livery colour.
        parts.append(box("Livery", (0, bottom + 0.55, body_z), (WIDTH + 0.05, 0.35, body_len + 0.02), spec["trim"]))
        parts.append(box("Spoiler", (0, bottom + H + 0.2, body_z - body_len / 2 + 0.4), (WIDTH - 0.2, 0.2, 0.6),
                         spec["trim"]))
    if spec["decks"] == 2:
        parts.append(box("DeckBand", (0, bottom + 1.3 + deck_h - 0.1, body_z), (WIDTH + 0.04, 0.18, body_len + 0.02),
                         spec["trim"]))
    # Lights.
    for side, sx in (("L", -1), ("R", 1)):
        parts.append(mesh(f"Headlight{side}", "sphere", (sx * (WIDTH / 2 - 0.35), bottom + 0.55, L / 2 + 0.02),
                          0.32, "#fff59d", unlit=True, castShadows=False))
        parts.append(box(f"Taillight{side}", (sx * (WIDTH / 2 - 0.3), bottom + 1.25, body_z - body_len / 2 - 0.03),
                         (0.35, 0.3, 0.04), "#e53935", unlit=True, castShadows=False))
    # A destination sign over the windscreen.
    parts.append(box("Sign", (0, bottom + H - 0.35, front_z + 0.02), (WIDTH - 0.6, 0.35, 0.04), "#ffb300",
                     unlit=True, castShadows=False))

    axle_front = L / 2 - 2.0
    axle_rear = -L / 2 + 2.3
    wheels = []
    for wname, x, z in (("FL", -1, axle_front), ("FR", 1, axle_front), ("RL", -1, axle_rear), ("RR", 1, axle_rear)):
        wheels.append({
            "name": wname, "position": [x * (WIDTH / 2 - 0.25), -0.45, z],
            "children": [
                mesh("Tyre", "cylinder", (0, 0, 0), (2 * WHEEL_R, 0.17, 2 * WHEEL_R), "#212121", rotation=(0, 0, 90)),
                mesh("Hub", "cylinder", (x * 0.18, 0, 0), (0.55, 0.02, 0.55), "#bdbdbd", rotation=(0, 0, 90)),
                box("Spoke", (x * 0.19, 0, 0), (0.02, 0.7, 0.12), "#757575"),
            ]})
    root = {
        "name": name, "tag": "Vehicle", "layer": "Vehicle",
        "components": [
            {"class": "RigidBody", "mass": 1800, "angularDrag": 0.3},
            {"class": "BoxCollider", "size": [WIDTH, 0.9, L - 0.6], "center": [0, 0.1, 0]},
            {"class": "VehicleDrive", "wheels": [f"{name}/{w}" for w in ("FL", "FR", "RL", "RR")],
             "wheelRadius": WHEEL_R, "suspensionRestLength": 0.35, "suspensionStiffness": 40,
             "frictionSlip": 6, "rollInfluence": 0.05, "maxEngineForce": 9000, "maxBrakeForce": 150,
             "idleBrake": 6, "maxSteerAngle": 34, "maxSpeed": 25},
            {"class": "AudioSource", "clip": "engine", "loop": True, "volume": 0.35, "playOnStart": True},
        ],
        "children": [
            {"name": "Model", "children": parts},
            {"name": "Cab", "tag": "Player", "layer": "Vehicle", "position": [0, 0.3, L / 2 - 1.5],
             "components": [{"class": "BoxCollider", "size": [WIDTH - 0.4, 0.6, 1.2]}]},
        ] + wheels,
    }
    return {"object": root}


# --- The drive course -------------------------------------------------------------------------

# The course as runs of cells from the start cell (0, 0), heading +z: (direction, cells).
COURSE = [("N", 7), ("E", 4), ("N", 5), ("W", 3), ("N", 4)]
STEPS = {"N": (0, 1), "E": (1, 0), "S": (0, -1), "W": (-1, 0)}


def course_runs(course=COURSE):
    """The road's cells, run by run; the last cell of the last run is the finish."""
    runs = [[(0, 0)]]
    cx, cz = 0, 0
    for i, (d, n) in enumerate(course):
        dx, dz = STEPS[d]
        run = runs[-1] if i == 0 else []
        for _ in range(n):
            cx, cz = cx + dx, cz + dz
            run.append((cx, cz))
        if i > 0:
            runs.append(run)
    return runs


def centre(cell, width=CELL):
    return (cell[0] * width, cell[1] * width)


# The look of the first course: its trees, houses and roofs; the other courses bring their own.
COUNTRY = {"trees": ["#388e3c", "#2e7d32", "#43a047", "#558b2f"], "trunk": "#795548",
           "walls": ["#ffccbc", "#fff9c4", "#d7ccc8", "#c5e1a5"], "roofs": ["#8d6e63", "#c62828", "#455a64"],
           "hedge": "#33691e", "houses": 0.18, "windmill": (-1.6, 1.5), "lit": False}


def windmill(x, z):
    """A windmill with turning sails."""
    return {"name": "Windmill", "position": [x, 0, z], "children": [
        mesh("Tower", "cylinder", (0, 4, 0), (1.6, 4, 1.6), "#fafafa"),
        mesh("Cap", "cone", (0, 8.6, 0), (2.2, 1.4, 2.2), "#c62828"),
        {"name": "Sails", "position": [1.0, 7.4, 0], "rotation": [0, 90, 0],
         "components": [{"class": "rotateTire", "speed": -45}],
         "children": [box(f"Sail{i}", (0, 2.4 * math.cos(i * math.pi / 2), 2.4 * math.sin(i * math.pi / 2)),
                          (0.1, 4.6 if i % 2 == 0 else 0.7, 0.7 if i % 2 == 0 else 4.6), "#8d6e63")
                      for i in range(2)]},
    ]}


def drive_level(name="Drive 1", course=COURSE, width=CELL, look=COUNTRY, seed=7, extra=(), objective=None,
                bus_children=()):
    """A road course: the road one cell of `width` wide along `course`, fail zones on the cells
    beside it, a finish with a plaza past it, scenery in the colours of `look`, the buses and
    the driving controls. `extra` adds objects under the level's root (hazards, lights), and
    `bus_children` objects to each bus placed."""
    CELL = width  # noqa: N806  the cell width of this course, the same name as the first one's

    def centre(cell):
        return (cell[0] * CELL, cell[1] * CELL)

    root = f"Levels/{name}"
    runs = course_runs(course)
    road_cells = {c for run in runs for c in run}
    finish = runs[-1][-1]

    road = []
    lanes = []
    for i, run in enumerate(runs):
        xs = [centre(c)[0] for c in run]
        zs = [centre(c)[1] for c in run]
        x0, x1 = min(xs) - CELL / 2, max(xs) + CELL / 2
        z0, z1 = min(zs) - CELL / 2, max(zs) + CELL / 2
        road.append(box(f"Run{i}", ((x0 + x1) / 2, 0.02, (z0 + z1) / 2), (x1 - x0, 0.04, z1 - z0),
                        material="Road Asphalt", castShadows=False))
        # The dashed centre line, scrolling slowly; along the run, between its first and last
        # cell centres.
        along_z = len({c[0] for c in run}) == 1
        if along_z:
            length = max(zs) - min(zs) + (CELL / 2 if i == 0 else 0)
            zc = (max(zs) + min(zs)) / 2 - (CELL / 4 if i == 0 else 0)
            lane = box(f"Lane{i}", (xs[0], 0.05, zc), (0.35, 0.02, length), material="Road Lane", castShadows=False)
        else:
            length = max(xs) - min(xs)
            lane = box(f"Lane{i}", ((max(xs) + min(xs)) / 2, 0.05, zs[0]), (length, 0.02, 0.35),
                       material="Road Lane", castShadows=False)
            lane["rotation"] = [0, 90, 0]
            lane["scale"] = [0.35, 0.02, length]
        lane["components"].append({"class": "offSetScript", "scrollSpeed": 0.05})
        lanes.append(lane)

    # Past the finish line a plaza three cells wide and PLAZA cells long, hedged round, with no
    # fail zones: a bus that crosses the line at speed has room to stop in the 2 s before the
    # level completes.
    fx_cell, fz_cell = finish
    plaza = {(fx_cell + dx, fz_cell + dz) for dx in (-1, 0, 1) for dz in range(1, PLAZA + 1)}
    px0, px1 = (fx_cell - 1.5) * CELL, (fx_cell + 1.5) * CELL
    pz0, pz1 = (fz_cell + 0.5) * CELL, (fz_cell + PLAZA + 0.5) * CELL
    road.append(box("Plaza", ((px0 + px1) / 2, 0.02, (pz0 + pz1) / 2), (px1 - px0, 0.04, pz1 - pz0),
                    material="Road Asphalt", castShadows=False))
    hedges = []
    for hedge, (x, z, sx, sz) in {
            "HedgeEnd": ((px0 + px1) / 2, pz1 + 0.75, px1 - px0 + 3, 1.5),
            "HedgeLeft": (px0 - 0.75, (pz0 + pz1) / 2, 1.5, pz1 - pz0),
            "HedgeRight": (px1 + 0.75, (pz0 + pz1) / 2, 1.5, pz1 - pz0)}.items():
        h = box(hedge, (x, 0.9, z), (sx, 1.8, sz), look["hedge"])
        h["components"].append({"class": "BoxCollider"})
        hedges.append(h)

    # Fail zones on every cell beside the road up to the finish (the start's back included), a
    # verge in from its edges; invisible, as the grass shows where the road ends.
    zones = []
    near = set()
    for (cx, cz) in road_cells:
        for dx in (-1, 0, 1):
            for dz in (-1, 0, 1):
                c = (cx + dx, cz + dz)
                if c not in road_cells and c not in plaza and c[1] <= fz_cell:
                    near.add(c)
    for c in sorted(near):
        x, z = centre(c)
        # Shrink only the sides that face road cells, so that zones meet each other.
        x0, x1, z0, z1 = x - CELL / 2, x + CELL / 2, z - CELL / 2, z + CELL / 2
        if (c[0] - 1, c[1]) in road_cells:
            x0 += VERGE
        if (c[0] + 1, c[1]) in road_cells:
            x1 -= VERGE
        if (c[0], c[1] - 1) in road_cells:
            z0 += VERGE
        if (c[0], c[1] + 1) in road_cells:
            z1 -= VERGE
        zones.append({"name": f"Off{c[0]}_{c[1]}", "layer": "Zones", "position": [(x0 + x1) / 2, 2, (z0 + z1) / 2],
                      "components": [{"class": "BoxCollider", "size": [x1 - x0, 4, z1 - z0], "isTrigger": True},
                                     {"class": "failScriptCol"}]})

    # The finish: a chequered arch over the last cell, its zone, and confetti that spins.
    fx, fz = centre(finish)
    arch = {"name": "Finish", "position": [fx, 0, fz + 2], "children": [
        mesh("PostL", "cylinder", (-CELL / 2 + 0.4, 2.6, 0), (0.5, 2.6, 0.5), "#eeeeee"),
        mesh("PostR", "cylinder", (CELL / 2 - 0.4, 2.6, 0), (0.5, 2.6, 0.5), "#eeeeee"),
        box("Banner", (0, 5.6, 0), (CELL, 1.4, 0.3), material="Finish Checker"),
        box("Line", (0, 0.05, 0), (CELL, 0.02, 1.5), material="Finish Checker", castShadows=False),
        {"name": "FinishZone", "layer": "Zones", "position": [0, 2, 1],
         "components": [{"class": "BoxCollider", "size": [CELL - 1, 4, 3], "isTrigger": True},
                        {"class": "FinalPositionScript", "finishParticles": f"{root}/Finish/Confetti"}]},
        {"name": "Confetti", "active": False, "position": [0, 7.5, 0],
         "components": [{"class": "rotateTire", "speed": 120}],
         "children": [mesh(f"Bit{i}", "sphere",
                           (3.5 * math.cos(i * math.pi / 6), 3.5 * math.sin(i * math.pi / 6), 0), 0.6,
                           ["#e53935", "#fdd835", "#43a047", "#1e88e5", "#8e24aa", "#fb8c00"][i % 6],
                           unlit=True, castShadows=False) for i in range(12)]},
    ]}

    # Scenery on the cells further out: trees, a few houses, and a windmill by the start.
    rng = random.Random(seed)
    scenery = []
    taken = road_cells | near | plaza | {(fx_cell + dx, fz_cell + PLAZA + 1) for dx in (-2, -1, 0, 1, 2)} \
        | {(fx_cell + dx, fz_cell + dz) for dx in (-2, 2) for dz in range(1, PLAZA + 1)}
    spots = []
    xs_all = [c[0] for c in road_cells]
    zs_all = [c[1] for c in road_cells]
    for cx in range(min(xs_all) - 3, max(xs_all) + 4):
        for cz in range(min(zs_all) - 3, max(zs_all) + PLAZA + 4):
            if (cx, cz) in taken:
                continue
            ring = min(max(abs(cx - a), abs(cz - b)) for a, b in road_cells)
            if ring <= 3:
                spots.append(((cx, cz), ring))
    for n, ((cx, cz), ring) in enumerate(spots):
        x, z = centre((cx, cz))
        if ring == 2 and rng.random() < look["houses"]:
            colour = rng.choice(look["walls"])
            roof = rng.choice(look["roofs"])
            scenery.append({"name": f"House{n}", "position": [x, 0, z], "rotation": [0, rng.choice([0, 90]), 0],
                            "children": [box("Walls", (0, 1.8, 0), (6, 3.6, 5), colour),
                                         box("Roof", (0, 4.1, 0), (6.6, 1.0, 5.6), roof),
                                         box("Door", (0, 1.0, 2.51), (1.1, 2.0, 0.04), "#6d4c41")]
                            + ([box("Window", (0, 2.5, 2.51), (2.4, 0.9, 0.04), "#ffe082", unlit=True,
                                    castShadows=False)] if look["lit"] else [])})
            continue
        for k in range(rng.choice([1, 2])):
            tx = x + rng.uniform(-4, 4)
            tz = z + rng.uniform(-4, 4)
            h = rng.uniform(2.5, 4.0)
            scenery.append({"name": f"Tree{n}_{k}", "position": [round(tx, 2), 0, round(tz, 2)], "children": [
                mesh("Trunk", "cylinder", (0, h / 2, 0), (0.5, h / 2, 0.5), look["trunk"]),
                mesh("Crown", "sphere", (0, h + 1.0, 0), (3.0, 2.6, 3.0), rng.choice(look["trees"]))]})
    if look["windmill"]:
        scenery.append(windmill(CELL * look["windmill"][0], CELL * look["windmill"][1]))

    # On a stand at the far end of the plaza, a model of the player's own bus (vehicleManager:
    # element n is bus n, element 0 serves a save that never chose one).
    stand_z = pz1 - CELL * 0.9
    stand = {"name": "WinnersStand", "position": [(px0 + px1) / 2, 0, stand_z], "children": [
        mesh("Plinth", "cylinder", (0, 0.4, 0), (7, 0.4, 7), "#ffd54f")]}
    for b in BUSES:
        model = bus_template(b)["object"]
        trophy = {"name": f"Trophy{b['name'][3:]}", "active": False, "position": [0, 1.3, 0], "rotation": [0, 150, 0],
                  "scale": 0.5, "children": [model["children"][0]] +
                  [{"name": w["name"], "position": w["position"], "children": w["children"]}
                   for w in model["children"][2:]]}
        stand["children"].append(trophy)
    stand["components"] = [{"class": "vehicleManager", "Cars": [
        f"{root}/Finish/WinnersStand/Trophy1"] + [
        f"{root}/Finish/WinnersStand/Trophy{i}" for i in range(1, 5)]}]
    arch["children"].append(stand)
    stand["position"] = [0, 0, stand_z - (fz + 2)]

    buses = []
    for b in BUSES:
        placed = {"template": b["name"], "name": b["name"], "active": False, "position": [0, BUS_START_Y, -1.0]}
        if bus_children:
            placed["children"] = list(bus_children)
        buses.append(placed)

    drive_ui = drive_interface(name)

    return {
        "name": name, "active": False,
        "children": ([objective] if objective else []) + [
            {"name": "Road", "children": road + hedges},
            {"name": "Lanes", "children": lanes},
            {"name": "FailZones", "children": zones},
            arch,
            {"name": "Scenery", "children": scenery},
            *action_levels.player_buses(root, buses),
            drive_ui,
        ] + list(extra),
    }


def drive_interface(level="Drive 1"):
    """The dashboard and the driving controls of a level, drawn under the level interface's
    dialogs."""
    p = f"Levels/{level}/BusControls"
    wheel_children = [
        ui("Rim", [rect((0.5, 0.5), (0, 0), (380, 380)), image("ring", "#37474f")]),
        ui("Grip", [rect((0.5, 0.5), (0, 0), (350, 350)), image("ring", "#546e7a")]),
        ui("SpokeL", [rect((0.5, 0.5), (-90, 0), (170, 36)), image("rounded", "#455a64")]),
        ui("SpokeR", [rect((0.5, 0.5), (90, 0), (170, 36)), image("rounded", "#455a64")]),
        ui("SpokeDown", [rect((0.5, 0.5), (0, -90), (36, 170)), image("rounded", "#455a64")]),
        ui("Hub", [rect((0.5, 0.5), (0, 0), (110, 110)), image("circle", "#263238")]),
        ui("Mark", [rect((0.5, 0.5), (0, 168), (26, 44)), image("rounded", "#ffca28")]),
    ]

    def pedal(name, text, pos, size, colour, down, up):
        return ui(name, [rect((1, 0), pos, size), image("rounded", colour, True),
                         {"class": "PointerEvents",
                          "onPress": [{"target": p, "class": "BusControls", "operation": down}],
                          "onRelease": [{"target": p, "class": "BusControls", "operation": up}]}],
                  [ui("Tread1", [rect((0.5, 0.5), (0, size[1] * 0.22), (size[0] * 0.7, 14)), image("rounded", "#00000055")]),
                   ui("Tread2", [rect((0.5, 0.5), (0, 0), (size[0] * 0.7, 14)), image("rounded", "#00000055")]),
                   ui("Tread3", [rect((0.5, 0.5), (0, -size[1] * 0.22), (size[0] * 0.7, 14)), image("rounded", "#00000055")]),
                   ui("Label", [rect((0.5, 0), (0, 40), (size[0], 60)), label(text, 40)])])

    ticks = []
    for s in range(0, 181, 30):
        a = math.radians(72 - 0.8 * s)  # the needle's angle for speed s, counter-clockwise from up
        ticks.append(ui(f"Tick{s}", [rect((0.5, 0.5), (-math.sin(a) * 96, math.cos(a) * 96), (70, 36)),
                                     label(str(s), 24, "#cfd8dc")]))
    # Beside the pedals, clear of the bus, which the chase camera keeps in the middle.
    dashboard = ui("Dashboard", [rect((1, 0), (-720, 175), (320, 320))], [
        ui("Face", [rect((0.5, 0.5), (0, 0), (320, 320)), image("circle", "#263238e6")]),
        ui("Bezel", [rect((0.5, 0.5), (0, 0), (320, 320)), image("ring", "#90a4ae")]),
    ] + ticks + [
        # The needle's base turned so that 0 lies at the lower left; SpeedMeter turns the
        # needle itself clockwise from there.
        ui("NeedleBase", [rect((0.5, 0.5), (0, 0), (0, 0), rotation=72)], [
            ui("Needle", [rect((0.5, 0.5), (0, 0), (12, 112), pivot=(0.5, 0)), image("rounded", "#ff5252")])]),
        ui("Cap", [rect((0.5, 0.5), (0, 0), (40, 40)), image("circle", "#eceff1")]),
        ui("SpeedText", [rect((0.5, 0.5), (0, -70), (200, 64)), label("0", 52)]),
        ui("Unit", [rect((0.5, 0.5), (0, -118), (200, 40)), label("km/h", 26, "#b0bec5", bold=False)]),
    ])
    dashboard["components"].append({"class": "SpeedMeter",
                                    "busSpeedText": f"Levels/{level}/DriveUI/Dashboard/SpeedText",
                                    "needle": f"Levels/{level}/DriveUI/Dashboard/NeedleBase/Needle"})
    controls = ui("Controls", [rect((0.5, 0.5), (0, 0), (0, 0))], [
        ui("Wheel", [rect((0, 0), (270, 250), (380, 380)), image("circle", "#00000001")], wheel_children),
        pedal("Brake", "BRAKE", (-400, 150), (190, 230), "#e53935", "BrakeDown", "BrakeUp"),
        pedal("Gas", "GO", (-170, 180), (200, 300), "#43a047", "GasDown", "GasUp"),
    ])
    # Stretch the controls' frame over the whole canvas so that anchors reach its corners.
    controls["components"][0] = {"class": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                 "anchoredPosition": [0, 0], "size": [0, 0]}
    return ui("DriveUI", [{"class": "Canvas", "sortOrder": -1}], [dashboard, controls])


# --- The scene ----------------------------------------------------------------------------------

# The action levels of the scene, in level order: each returns its root object, inactive.
LEVELS = [drive_level] + action_levels.levels(drive_interface, BUSES, BUS_START_Y) + \
    bus_levels.levels(drive_level, drive_interface, BUSES, BUS_START_Y)

OBJECTIVE = "Drive your bus along the road to the chequered finish. Stay on the road: the grass fails the level!"


def scene():
    roots = [f() for f in LEVELS]
    return {
        "settings": {"ambient": [0.55, 0.55, 0.6], "sunDirection": [-0.4, -1.0, 0.35], "fog": True,
                     "fogColour": "#cfe6ff", "fogStart": 90, "fogEnd": 260},
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -12],
             "components": [{"class": "Camera", "fieldOfView": 60, "farClip": 400},
                            {"class": "ChaseCamera"}]},
            {"name": "Ground", "layer": "Ground", "position": [2 * CELL, -0.5, 8 * CELL],
             "components": [{"class": "BoxCollider", "size": [24 * CELL, 1, 36 * CELL]}],
             "children": [{"name": "Grass", "position": [0, 0.5, 0], "scale": [24 * CELL, 1, 36 * CELL],
                           "components": [{"class": "MeshRenderer", "mesh": "plane", "material": "Garden Lawn",
                                           "castShadows": False}]}]},
            {"name": "Levels", "children": roots},
            {"name": "LevelManager", "components": [
                {"class": "levelManager", "Levels": [f"Levels/{r['name']}" for r in roots],
                 "morning": "SkyboxProcedural 1", "night": "Sunny2 Skybox 1"}]},
            {"template": "LevelUI", "overrides": {
                "": {"GameplayScript": {"LevelTime": LEVEL_TIME, "GameButtons": [
                    "LevelUI/Canvas/PauseButton", "Levels/Drive 1/DriveUI/Controls"] + action_levels.GAME_BUTTONS + bus_levels.GAME_BUTTONS}},
                "Canvas/Joystick": {"active": False},
                # The countdown shows the levels' own time until play starts.
                "Canvas/HUD/TimerPanel/TimeText": {"TextLabel": {"text": f"{LEVEL_TIME // 60} : {LEVEL_TIME % 60:02d}"}},
                "Canvas/ObjectiveDialog/Panel/ObjectiveText": {"TextLabel": {"text": OBJECTIVE}},
            }},
        ],
    }


MATERIALS = {"materials": [
    {"name": "Road Asphalt", "kind": "surface", "colour": "#55595f", "texture": "noise", "textureScale": [6, 6]},
    {"name": "Road Lane", "kind": "surface", "colour": "#fff8c4", "texture": "checker", "textureScale": [0.1, 2]},
    {"name": "Finish Checker", "kind": "surface", "colour": "#ffffff", "texture": "checker", "textureScale": [8, 1]},
] + bus_levels.MATERIALS}


def dump(value, level=0):
    """JSON with one line per object that has no children, so that the files stay small and
    diffs stay readable."""
    pad = "  " * level
    if isinstance(value, dict):
        if "children" not in value and "objects" not in value:
            return json.dumps(value, separators=(", ", ": "))
        items = [f'{pad}  {json.dumps(k)}: {dump(v, level + 1)}' for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and isinstance(value[0], dict):
        items = [pad + "  " + dump(v, level + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value, separators=(", ", ": "))


def write(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(value) + "\n")


def main():
    write(os.path.join(CONTENT, "scenes", "GamePlayVask.json"), scene())
    for b in BUSES:
        write(os.path.join(CONTENT, "templates", f"{b['name']}.json"), bus_template(b))
    write(os.path.join(CONTENT, "materials", "drive.json"), MATERIALS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
