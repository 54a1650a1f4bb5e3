#!/usr/bin/env python3
"""Writes the level scene "Level1" (one house shared by the ten levels, and the ten level
roots, each with its copy of the "MissionUI" template) and the house's materials.

    scripts/content/make_level1.py            writes content/scenes/Level1.json and
                                              content/materials/house.json
    scripts/content/make_level1.py --check    exits 1 when a written file differs

Python 3 standard library only. The frame is the game's: +x right, +y up, +z forward (north);
rotations are Euler degrees applied z, then x, then y. Every model is made of the meshes the
renderer makes in code; the figures are a few shapes each, posed by data.
"""
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# --- JSON helpers -------------------------------------------------------------------------


def r3(v):
    """Rounds floats so that the file stays small and stable."""
    if isinstance(v, float):
        v = round(v, 3)
        return int(v) if v == int(v) and abs(v) < 1e6 else v
    if isinstance(v, list):
        return [r3(x) for x in v]
    if isinstance(v, dict):
        return {k: r3(x) for k, x in v.items()}
    return v


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, active=True, tag=None,
        layer=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if pos is not None and any(pos):
        o["position"] = list(pos)
    if rot is not None and any(rot):
        o["rotation"] = list(rot)
    if scale is not None and scale != 1 and scale != [1, 1, 1]:
        o["scale"] = scale
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(kind, material=None, colour=None, shadows=True, unlit=False):
    c = {"class": "MeshRenderer", "mesh": kind}
    if material:
        c["material"] = material
    if colour:
        c["colour"] = colour
    if not shadows:
        c["castShadows"] = False
    if unlit:
        c["unlit"] = True
    return c


def box_collider(walkable=False, trigger=False, size=None, center=None):
    c = {"class": "BoxCollider"}
    if size:
        c["size"] = size
    if center:
        c["center"] = center
    if walkable:
        c["walkable"] = True
    if trigger:
        c["isTrigger"] = True
    return c


def part(name, kind, pos, scale, colour=None, material=None, rot=None, shadows=True, unlit=False):
    return obj(name, pos, rot, scale, [mesh(kind, material, colour, shadows, unlit)])


def flat(name, pos, size, colour=None, material=None):
    """A flat piece of floor (a rug, a path, a lawn) lying on the ground: a plane, which draws
    cheaply and reads the sun's shadows only where something's shadow falls on it."""
    return obj(name, pos, None, [size[0], 1, size[1]], [mesh("plane", material, colour, False)],
               layer="Ground")


def solid(name, pos, size, material=None, colour=None, rot=None, layer=None, shadows=True):
    """A box of furniture or wall that the mover and the navmesh treat as solid."""
    return obj(name, pos, rot, list(size),
               [mesh("box", material, colour, shadows), box_collider()], layer=layer)


# --- Materials ----------------------------------------------------------------------------

MATERIALS = [
    {"name": "House Lawn", "kind": "surface", "colour": "#7cc56a", "texture": "grass",
     "textureScale": [24, 24]},
    {"name": "Nursery Carpet", "kind": "surface", "colour": "#f3c6d6", "texture": "noise",
     "textureScale": [5, 3]},
    {"name": "Kitchen Floor", "kind": "surface", "colour": "#e8dcc0", "texture": "checker",
     "textureScale": [8, 7]},
    {"name": "Living Floor", "kind": "surface", "colour": "#c9945f", "texture": "wood",
     "textureScale": [8, 4]},
    {"name": "Hall Floor", "kind": "surface", "colour": "#a8784e", "texture": "wood",
     "textureScale": [12, 1.5]},
    {"name": "Bedroom Floor", "kind": "surface", "colour": "#b9a6d8", "texture": "noise",
     "textureScale": [4, 3]},
    {"name": "Bath Floor", "kind": "surface", "colour": "#a9d8ec", "texture": "tiles",
     "textureScale": [7, 7]},
    {"name": "House Wall", "kind": "surface", "colour": "#f6efe3"},
    {"name": "Outer Wall", "kind": "surface", "colour": "#e9c9a3"},
    {"name": "Hedge", "kind": "surface", "colour": "#3f8f3a", "texture": "noise",
     "textureScale": [6, 1]},
    {"name": "Path Stone", "kind": "surface", "colour": "#cdbfa8", "texture": "noise",
     "textureScale": [1, 6]},
    {"name": "Pond Water", "kind": "surface", "colour": "#4fa3d9", "shininess": 64},
    {"name": "Wood Dark", "kind": "surface", "colour": "#8a5a36", "texture": "wood",
     "textureScale": [1, 1]},
    {"name": "Sofa Fabric", "kind": "surface", "colour": "#7e57c2", "texture": "noise",
     "textureScale": [2, 1]},
    {"name": "Checkpoint Glow", "kind": "surface", "colour": "#ffe14d", "emission": "#ffd000"},
    {"name": "Lamp Glow", "kind": "surface", "colour": "#fff3c4", "emission": "#ffe7a0"},
]

# --- Colours of the figures ---------------------------------------------------------------

SKIN = "#f1c6a5"
SKIN_DARK = "#c98f68"
PINK = "#ff8fb8"
BLUE = "#6fb6ff"

# --- Figures: a few shapes each, posed by data --------------------------------------------


def limb(name, pivot, length, width, colour, end_colour=None, end_size=None, rot=None):
    """A limb hanging down from its pivot (shoulder or hip), which its poses turn."""
    ch = [part("Segment", "capsule", [0, -length / 2, 0], [width, length / 2, width], colour)]
    if end_colour:
        ch.append(part("End", "sphere", [0, -length, 0.02], end_size or width * 1.2, end_colour))
    return obj(name, pivot, rot, None, None, ch)


def adult(name, height, top, bottom, hair, skirt=False, hair_long=False, pose=None, comps=None,
          extra=None, **kw):
    """An adult figure with its feet at its origin. pose maps part names ("ArmL", "ArmR",
    "LegL", "LegR", "Body") to local rotations, so a figure stands, sits or kneels by data."""
    pose = pose or {}
    s = height / 1.7
    hip = 0.78 * s
    children = [
        limb("LegL", [-0.1 * s, hip, 0], 0.74 * s, 0.13 * s, bottom, "#5b4636", 0.15 * s,
             pose.get("LegL")),
        limb("LegR", [0.1 * s, hip, 0], 0.74 * s, 0.13 * s, bottom, "#5b4636", 0.15 * s,
             pose.get("LegR")),
    ]
    body = [part("Torso", "capsule", [0, 0.38 * s, 0], [0.38 * s, 0.28 * s, 0.26 * s], top)]
    if skirt:
        body.append(part("Skirt", "cone", [0, 0.05 * s, 0], [0.56 * s, 0.5 * s, 0.46 * s], top))
    body += [
        part("Head", "sphere", [0, 0.86 * s, 0.02], 0.3 * s, SKIN),
        part("Hair", "sphere", [0, 0.9 * s, -0.03 * s], [0.32 * s, 0.3 * s, 0.32 * s], hair),
        limb("ArmL", [-0.24 * s, 0.6 * s, 0], 0.58 * s, 0.1 * s, top, SKIN, 0.11 * s,
             pose.get("ArmL")),
        limb("ArmR", [0.24 * s, 0.6 * s, 0], 0.58 * s, 0.1 * s, top, SKIN, 0.11 * s,
             pose.get("ArmR")),
    ]
    if hair_long:
        body.append(part("Bun", "sphere", [0, 0.98 * s, -0.17 * s], 0.17 * s, hair))
    children.append(obj("Body", [0, hip, 0], pose.get("Body"), None, None, body))
    if extra:
        children += extra
    return obj(name, children=children, comps=comps, **kw)


def child_figure(name, top, bottom, hair, cap=None, pose=None, **kw):
    """A boy of about six (the son, the friend): an adult's build, smaller."""
    extra = []
    if cap:
        extra.append(part("Cap", "sphere", [0, 0.78 * 1.1 + 0.1, 0], [0.22, 0.1, 0.22], cap))
    return adult(name, 1.1, top, bottom, hair, pose=pose, extra=extra, **kw)


def baby(name, colour, girl, pos, rot=None, active=True, lying=False):
    """A baby of a few shapes: a pink one with a bow, a blue one with a cap. Sitting by
    default (on a mat, in a high chair, in the bath); lying in a crib or in arms."""
    ch = [
        part("Romper", "capsule", [0, 0.16, 0], [0.24, 0.14, 0.2], colour),
        part("Head", "sphere", [0, 0.42, 0.02], 0.22, SKIN),
        part("ArmL", "capsule", [-0.14, 0.2, 0.06], [0.07, 0.08, 0.07], colour, rot=[-50, 0, 20]),
        part("ArmR", "capsule", [0.14, 0.2, 0.06], [0.07, 0.08, 0.07], colour, rot=[-50, 0, -20]),
        part("LegL", "capsule", [-0.07, 0.04, 0.1], [0.08, 0.09, 0.08], colour, rot=[-80, 0, 0]),
        part("LegR", "capsule", [0.07, 0.04, 0.1], [0.08, 0.09, 0.08], colour, rot=[-80, 0, 0]),
    ]
    if girl:
        ch += [part("BowL", "sphere", [-0.06, 0.55, -0.02], [0.08, 0.06, 0.05], "#e91e63"),
               part("BowR", "sphere", [0.06, 0.55, -0.02], [0.08, 0.06, 0.05], "#e91e63")]
    else:
        ch += [part("Cap", "sphere", [0, 0.5, 0], [0.22, 0.11, 0.22], "#1e63c9"),
               part("Brim", "box", [0, 0.47, 0.11], [0.16, 0.02, 0.08], "#1e63c9")]
    if lying:
        # On its back, head toward -x: a wrapper carries the place and the turn about y.
        inner = obj("Lying", [0.25, 0.1, 0], [-90, 0, 90], None, None, ch)
        return obj(name, pos, rot, None, None, [inner], active=active)
    return obj(name, pos, rot, None, None, ch, active=active)


def pram(name, pos=None, rot=None, babies=(), active=True):
    """A pram: a pink basket on four wheels with a hood and a handle toward -z."""
    ch = [
        part("Basket", "box", [0, 0.62, 0], [0.62, 0.36, 0.95], "#f48fb1"),
        part("Hood", "sphere", [0, 0.8, 0.32], [0.64, 0.5, 0.45], "#ec407a"),
        part("Handle", "cylinder", [0, 1.02, -0.62], [0.05, 0.28, 0.05], "#555555",
             rot=[0, 0, 90]),
        part("BarL", "box", [-0.28, 0.86, -0.52], [0.03, 0.03, 0.3], "#555555", rot=[-40, 0, 0]),
        part("BarR", "box", [0.28, 0.86, -0.52], [0.03, 0.03, 0.3], "#555555", rot=[-40, 0, 0]),
    ]
    for i, (x, z) in enumerate([(-0.3, 0.36), (0.3, 0.36), (-0.3, -0.36), (0.3, -0.36)]):
        ch.append(part(f"Wheel{i + 1}", "cylinder", [x, 0.18, z], [0.34, 0.03, 0.34], "#333333",
                       rot=[0, 0, 90]))
    ch += list(babies)
    return obj(name, pos, rot, None, None, ch, active=active)


def feeder(name, pos, active=True):
    return obj(name, pos, None, None, None, [
        part("Bottle", "cylinder", [0, 0.1, 0], [0.09, 0.1, 0.09], "#fdfdfd"),
        part("Milk", "cylinder", [0, 0.06, 0], [0.092, 0.06, 0.092], "#fff6d8"),
        part("Teat", "cone", [0, 0.24, 0], [0.06, 0.08, 0.06], "#ffb74d"),
    ], active=active)


# Mother's poses: carrying in both arms, pushing the pram, walking.
MOTHER_POSES = {
    "class": "PoseSet", "blendTime": 0.15, "moveThreshold": 0.2,
    "poses": [
        {"name": "pram", "when": "trollyWalk", "parts": [
            {"path": "Body/ArmL", "rotation": [-62, 0, 0]},
            {"path": "Body/ArmR", "rotation": [-62, 0, 0]}]},
        {"name": "carry", "when": "carry", "parts": [
            {"path": "Body/ArmL", "rotation": [-75, 0, -30]},
            {"path": "Body/ArmR", "rotation": [-75, 0, 30]}]},
    ],
    "swings": [
        {"when": "moving", "frequency": 1.8, "parts": [
            {"path": "LegL", "amplitude": [28, 0, 0]},
            {"path": "LegR", "amplitude": [28, 0, 0], "phase": 0.5}]},
        {"when": ["moving", "!carry", "!trollyWalk"], "frequency": 1.8, "parts": [
            {"path": "Body/ArmL", "amplitude": [22, 0, 0], "phase": 0.5},
            {"path": "Body/ArmR", "amplitude": [22, 0, 0]}]},
    ],
}

WALKER_POSES = {
    "class": "PoseSet", "blendTime": 0.15, "moveThreshold": 0.2,
    "swings": [{"when": "moving", "frequency": 1.7, "parts": [
        {"path": "LegL", "amplitude": [26, 0, 0]},
        {"path": "LegR", "amplitude": [26, 0, 0], "phase": 0.5},
        {"path": "Body/ArmL", "amplitude": [20, 0, 0], "phase": 0.5},
        {"path": "Body/ArmR", "amplitude": [20, 0, 0]}]}],
}

SIT = {"LegL": [-90, 0, 0], "LegR": [-90, 0, 0]}
KNEEL = {"LegL": [-90, 0, 0], "LegR": [-10, 0, 0], "Body": [15, 0, 0],
         "ArmL": [-60, 0, 0], "ArmR": [-60, 0, 0]}
WAVE = {"ArmR": [0, 0, 150]}
FEED = {"ArmL": [-70, 0, 0], "ArmR": [-40, 0, 0]}
ASLEEP_ROT = [-90, 0, 0]


def mother_figure(name, pos=None, rot=None, pose=None, comps=None, extra=None, dress="#e0567a",
                  **kw):
    return _placed(adult(name, 1.68, dress, SKIN, "#5a3825", skirt=True, hair_long=True,
                         pose=pose, comps=comps, extra=extra, **kw), pos, rot)


def husband_figure(name, pos=None, rot=None, pose=None, comps=None, **kw):
    return _placed(adult(name, 1.85, "#3d6fb6", "#37474f", "#2b1d14", pose=pose, comps=comps,
                         **kw), pos, rot)


def boy_figure(name, pos=None, rot=None, pose=None, **kw):
    return _placed(child_figure(name, "#43a047", "#1565c0", "#6d4c2f", cap="#fbc02d",
                                pose=pose, **kw), pos, rot)


def friend_figure(name, pos=None, rot=None, pose=None, **kw):
    return _placed(child_figure(name, "#ff9800", "#6d4c41", "#212121", pose=pose, **kw),
                   pos, rot)


def _placed(o, pos, rot):
    if pos is not None and any(pos):
        o["position"] = list(pos)
    if rot is not None and any(rot):
        o["rotation"] = list(rot)
    # Keep the usual key order: name, tag, layer, active, position, rotation, components...
    order = ["name", "tag", "layer", "active", "position", "rotation", "scale", "components",
             "children"]
    return {k: o[k] for k in order if k in o}


# --- The house ----------------------------------------------------------------------------

# Walls about the mother's height: the orbit camera looks down on her from behind and above,
# over the walls, so that her head is never behind one; tall things (the fridge, a wardrobe,
# trees, the friend's house) pull it in.
WALL_H = 1.8
WALL_T = 0.2


def wall(name, axis, fixed, a, b, openings=(), material="House Wall", height=WALL_H,
         thickness=WALL_T, layer="Walls"):
    """A straight wall along x (axis "x", at z = fixed) or z, from a to b, with gaps."""
    pieces = []
    cuts = sorted(openings)
    start = a
    edges = []
    for (o0, o1) in cuts:
        edges.append((start, o0))
        start = o1
    edges.append((start, b))
    for i, (s, e) in enumerate(edges):
        if e - s < 0.05:
            continue
        mid = (s + e) / 2
        length = e - s
        if axis == "x":
            pos, size = [mid, height / 2, fixed], [length, height, thickness]
        else:
            pos, size = [fixed, height / 2, mid], [thickness, height, length]
        pieces.append(solid(f"{name}{i + 1}", pos, size, material, layer=layer))
    # A lintel over each doorway keeps the wall reading as one.
    for i, (o0, o1) in enumerate(cuts):
        if height < 2.3:
            continue
        mid, length = (o0 + o1) / 2, o1 - o0
        if axis == "x":
            pos, size = [mid, 2.3 + (height - 2.3) / 2, fixed], [length, height - 2.3, thickness]
        else:
            pos, size = [fixed, 2.3 + (height - 2.3) / 2, mid], [thickness, height - 2.3, length]
        pieces.append(part(f"{name}Lintel{i + 1}", "box", pos, size, material=material))
    return pieces


def door(name, hinge, width, swing, colour="#b07a4a", gate=False):
    """A door on its hinge: the leaf runs along +x from the hinge (or -x when width < 0);
    the door's poses "open" and "close" swing it by `swing` degrees about the hinge."""
    sign = 1 if width > 0 else -1
    w = abs(width)
    if gate:
        leaf = [part("Rail1", "box", [sign * w / 2, 0.35, 0], [w, 0.08, 0.06], colour),
                part("Rail2", "box", [sign * w / 2, 0.95, 0], [w, 0.08, 0.06], colour)]
        for i in range(5):
            leaf.append(part(f"Slat{i + 1}", "box", [sign * (0.12 + i * (w - 0.24) / 4), 0.6, 0],
                             [0.08, 1.1, 0.05], colour))
    else:
        leaf = [part("Leaf", "box", [sign * w / 2, 0.85, 0], [w - 0.04, 1.7, 0.07], colour),
                part("Knob", "sphere", [sign * (w - 0.15), 0.9, 0.06], 0.08, "#d4af37")]
    comps = [
        {"class": "AnimationController", "parameters": ["open", "close"]},
        {"class": "PoseSet", "blendTime": 0.45, "poses": [
            {"name": "open", "when": "open", "parts": [{"path": "", "rotation": [0, swing, 0]}]}]},
    ]
    return obj(name, hinge, None, None, comps, leaf)


# Rooms: (name, x0, x1, z0, z1, floor material).
ROOMS = [
    ("Kitchen", -12, -4, 0, 7, "Kitchen Floor"),
    ("Living Room", -4, 12, 0, 7, "Living Floor"),
    ("Hall", -12, 12, 7, 9.4, "Hall Floor"),
    ("Nursery", -12, -2, 9.4, 16, "Nursery Carpet"),
    ("Bedroom", -2, 5, 9.4, 16, "Bedroom Floor"),
    ("Bathroom", 5, 12, 9.4, 16, "Bath Floor"),
]

# Doorways (with a door on a hinge and a door zone), in walls along x.
DOORS = [
    # name, wall z, opening x0, x1, swing (degrees), gate
    ("NurseryDoor", 9.4, -6.0, -4.4, 100, False),
    ("BedroomDoor", 9.4, 0.7, 2.3, 100, False),
    ("BathroomDoor", 9.4, 7.6, 9.2, 100, False),
    ("FrontDoor", 0.0, 9.8, 11.4, -100, False),
    ("GardenGate", -7.0, 9.8, 11.4, -100, True),
]


def house(with_zones):
    objs = []
    # Floors: flat, not solid (the ground below is what the mover stands on).
    for (n, x0, x1, z0, z1, mat) in ROOMS:
        objs.append(flat(f"{n} Floor", [(x0 + x1) / 2, 0.04, (z0 + z1) / 2], [x1 - x0, z1 - z0],
                         material=mat))
    walls = []
    walls += wall("SouthWall", "x", 0, -12.1, 12.1, [(9.8, 11.4)], "Outer Wall")
    walls += wall("NorthWall", "x", 16, -12.1, 12.1, [], "Outer Wall")
    walls += wall("WestWall", "z", -12, 0, 16, [], "Outer Wall")
    walls += wall("EastWall", "z", 12, 0, 16, [], "Outer Wall")
    walls += wall("KitchenWall", "z", -4, 0.1, 7, [(2.2, 4.6)])
    walls += wall("HallSouthWall", "x", 7, -11.9, 11.9, [(-7.6, -5.6), (0.6, 3.0)])
    walls += wall("HallNorthWall", "x", 9.4, -11.9, 11.9, [(-6.0, -4.4), (0.7, 2.3), (7.6, 9.2)])
    walls += wall("NurseryWall", "z", -2, 9.5, 15.9, [])
    walls += wall("BathroomWall", "z", 5, 9.5, 15.9, [])
    objs.append(obj("Walls", children=walls))

    doors = []
    for (n, z, x0, x1, swing, gate) in DOORS:
        doors.append(door(n, [x0, 0, z], x1 - x0, swing, "#9ccc65" if gate else "#b07a4a",
                          gate))
        if with_zones:
            doors.append(obj(f"{n}Zone", [(x0 + x1) / 2, 1.1, z], None, None, [
                box_collider(trigger=True, size=[1.6, 2.2, 3.2]),
                {"class": "doorAnimation", "door": f"House/Doors/{n}"}], layer="Zones"))
    objs.append(obj("Doors", children=doors))

    objs.append(obj("Kitchen", children=kitchen()))
    objs.append(obj("Living Room", children=living_room()))
    objs.append(obj("Nursery", children=nursery()))
    objs.append(obj("Bedroom", children=bedroom()))
    objs.append(obj("Bathroom", children=bathroom()))
    objs.append(obj("Hall", children=hall()))
    return obj("House", children=objs)


def kitchen():
    return [
        solid("Counter", [-11.45, 0.45, 3.3], [1.0, 0.9, 4.6], "Wood Dark"),
        part("CounterTop", "box", [-11.45, 0.92, 3.3], [1.06, 0.05, 4.66], "#eeeeee"),
        part("Sink", "box", [-11.45, 0.94, 4.6], [0.6, 0.02, 0.7], "#90a4ae"),
        part("Hob", "box", [-11.45, 0.95, 1.9], [0.6, 0.02, 0.7], "#263238"),
        solid("Fridge", [-11.4, 1.0, 6.3], [1.0, 2.0, 0.9], colour="#eceff1"),
        part("FridgeHandle", "box", [-10.88, 1.2, 6.55], [0.04, 0.5, 0.05], "#90a4ae"),
        solid("Table", [-7.0, 0.38, 2.8], [2.0, 0.76, 1.2], "Wood Dark"),
        part("Tablecloth", "box", [-7.0, 0.77, 2.8], [1.6, 0.02, 0.9], "#fff59d"),
        solid("HighChair1", [-7.6, 0.45, 4.05], [0.55, 0.9, 0.55], colour="#ff8fb8"),
        part("HighChair1Tray", "box", [-7.6, 0.95, 3.75], [0.5, 0.05, 0.2], "#ffffff"),
        solid("HighChair2", [-6.4, 0.45, 4.05], [0.55, 0.9, 0.55], colour="#6fb6ff"),
        part("HighChair2Tray", "box", [-6.4, 0.95, 3.75], [0.5, 0.05, 0.2], "#ffffff"),
        part("KitchenLamp", "sphere", [-7.0, 2.25, 2.8], [0.5, 0.25, 0.5], material="Lamp Glow",
             shadows=False, unlit=True),
    ]


def living_room():
    toys = [
        part("Ball", "sphere", [3.1, 0.2, 1.8], 0.32, "#ef5350"),
        part("Block1", "box", [0.1, 0.13, 1.9], 0.22, "#42a5f5"),
        part("Block2", "box", [0.25, 0.13, 2.15], 0.22, "#66bb6a"),
        part("Block3", "box", [0.15, 0.35, 2.0], 0.2, "#ffca28"),
        part("Teddy", "sphere", [2.9, 0.25, 4.1], [0.35, 0.4, 0.3], "#a1887f"),
        part("TeddyHead", "sphere", [2.9, 0.55, 4.1], 0.25, "#a1887f"),
        part("Ring", "torus", [0.3, 0.06, 4.1], 0.5, "#ab47bc"),
    ]
    pen = []
    for i, (x, z, sx, sz) in enumerate([(1.5, 1.4, 3.2, 0.05), (-0.1, 3.0, 0.05, 3.2),
                                        (3.1, 3.0, 0.05, 3.2)]):
        pen.append(part(f"PenRail{i + 1}", "box", [x, 0.45, z], [sx, 0.06, sz], "#ffffff"))
    return [
        flat("PlayMat", [1.5, 0.06, 3.0], [3.0, 3.0], "#80deea"),
        flat("MatBorder", [1.5, 0.055, 3.0], [3.3, 3.3], "#26a69a"),
        obj("Toys", children=toys),
        obj("Playpen", children=pen),
        solid("Sofa", [7.0, 0.25, 6.25], [3.2, 0.5, 1.0], "Sofa Fabric"),
        part("SofaSeat", "box", [7.0, 0.6, 6.2], [3.0, 0.2, 0.9], material="Sofa Fabric"),
        part("SofaBack", "box", [7.0, 1.0, 6.72], [3.2, 0.9, 0.26], material="Sofa Fabric"),
        part("SofaArmL", "box", [5.45, 0.7, 6.25], [0.3, 0.5, 1.0], material="Sofa Fabric"),
        part("SofaArmR", "box", [8.55, 0.7, 6.25], [0.3, 0.5, 1.0], material="Sofa Fabric"),
        part("Cushion1", "box", [6.3, 0.85, 6.45], [0.6, 0.4, 0.2], "#ffca28"),
        part("Cushion2", "box", [7.7, 0.85, 6.45], [0.6, 0.4, 0.2], "#4dd0e1"),
        solid("TVStand", [7.0, 0.3, 0.45], [2.2, 0.6, 0.5], "Wood Dark"),
        part("TV", "box", [7.0, 1.1, 0.45], [1.8, 0.95, 0.08], "#1c1c1c"),
        part("TVScreen", "box", [7.0, 1.1, 0.5], [1.65, 0.82, 0.02], "#263a4a"),
        flat("Rug", [7.0, 0.055, 3.4], [3.0, 2.0], "#e57373"),
        solid("Bookshelf", [-3.6, 0.9, 6.5], [0.6, 1.8, 0.5], "Wood Dark"),
        solid("PlantPot", [11.5, 0.3, 6.5], [0.5, 0.6, 0.5], colour="#8d6e63"),
        part("Plant", "sphere", [11.5, 0.9, 6.5], [0.8, 0.9, 0.8], "#43a047"),
        part("CeilingLamp", "sphere", [4.0, 2.25, 3.5], [0.55, 0.25, 0.55], material="Lamp Glow",
             shadows=False, unlit=True),
    ]


def crib(name, x, z, colour):
    ch = [part("Mattress", "box", [0, 0.45, 0], [1.3, 0.12, 0.75], "#ffffff")]
    for i, (px, pz) in enumerate([(-0.7, -0.42), (0.7, -0.42), (-0.7, 0.42), (0.7, 0.42)]):
        ch.append(part(f"Post{i + 1}", "box", [px, 0.5, pz], [0.07, 1.0, 0.07], colour))
    ch += [part("RailFront", "box", [0, 0.9, -0.42], [1.4, 0.06, 0.05], colour),
           part("RailBack", "box", [0, 0.9, 0.42], [1.4, 0.06, 0.05], colour),
           part("EndL", "box", [-0.7, 0.6, 0], [0.05, 0.6, 0.84], colour),
           part("EndR", "box", [0.7, 0.6, 0], [0.05, 0.6, 0.84], colour)]
    return obj(name, [x, 0, z], None, None, [box_collider(size=[1.45, 1.0, 0.9],
                                                          center=[0, 0.5, 0])], ch)


CRIB_PINK = (-10.0, 14.9)
CRIB_BLUE = (-7.4, 14.9)


def nursery():
    return [
        crib("CribPink", CRIB_PINK[0], CRIB_PINK[1], "#f48fb1"),
        crib("CribBlue", CRIB_BLUE[0], CRIB_BLUE[1], "#64b5f6"),
        solid("SideTable", [-11.5, 0.3, 11.2], [0.6, 0.6, 0.6], "Wood Dark"),
        part("LampBase", "cylinder", [-11.5, 0.72, 11.2], [0.12, 0.12, 0.12], "#ffffff"),
        part("LampShade", "cone", [-11.5, 1.0, 11.2], [0.45, 0.35, 0.45], material="Lamp Glow",
             unlit=True),
        flat("NurseryRug", [-8.7, 0.055, 12.0], [3.2, 1.6], "#b39ddb"),
        solid("ToyChest", [-3.0, 0.3, 15.3], [1.2, 0.6, 0.7], colour="#ffb74d"),
        part("Mobile", "torus", [-8.7, 2.1, 14.9], 0.7, "#ce93d8", shadows=False),
    ]


BOY_BED = (3.9, 14.8)


def bedroom():
    return [
        solid("Bed", [0.2, 0.3, 14.3], [2.4, 0.6, 2.8], colour="#ffffff"),
        part("Duvet", "box", [0.2, 0.62, 14.0], [2.42, 0.1, 2.2], "#7986cb"),
        part("Headboard", "box", [0.2, 0.8, 15.8], [2.5, 1.0, 0.12], material="Wood Dark"),
        part("Pillow1", "box", [-0.4, 0.7, 15.3], [0.8, 0.14, 0.45], "#ffffff"),
        part("Pillow2", "box", [0.8, 0.7, 15.3], [0.8, 0.14, 0.45], "#ffffff"),
        solid("BoyBed", [BOY_BED[0], 0.22, BOY_BED[1]], [1.1, 0.44, 2.0], colour="#ffffff"),
        part("BoyDuvet", "box", [BOY_BED[0], 0.47, BOY_BED[1] - 0.2], [1.12, 0.08, 1.5], "#81c784"),
        part("BoyHeadboard", "box", [BOY_BED[0], 0.6, 15.85], [1.2, 0.8, 0.1], "#4caf50"),
        solid("NightTable", [2.3, 0.3, 15.4], [0.6, 0.6, 0.6], "Wood Dark"),
        solid("Wardrobe", [-1.4, 1.0, 10.2], [0.9, 2.0, 1.2], "Wood Dark"),
    ]


BATH = (8.5, 14.95)


def bathroom():
    return [
        solid("Bath", [BATH[0], 0.32, BATH[1]], [2.2, 0.64, 1.0], colour="#ffffff"),
        part("BathWater", "box", [BATH[0], 0.6, BATH[1]], [1.9, 0.04, 0.75], material="Pond Water",
             shadows=False),
        solid("Basin", [11.5, 0.45, 10.6], [0.6, 0.9, 0.7], colour="#ffffff"),
        part("Mirror", "box", [11.88, 1.5, 10.6], [0.03, 0.6, 0.5], "#b3e5fc"),
        part("TowelRail", "cylinder", [11.82, 1.3, 13.0], [0.04, 0.5, 0.04], "#b0bec5",
             rot=[90, 0, 0]),
        part("BathMat", "box", [BATH[0], 0.045, 13.7], [1.4, 0.02, 0.7], "#4db6ac", shadows=False),
        part("Duck", "sphere", [7.9, 0.66, 14.9], 0.14, "#ffeb3b"),
    ]


def hall():
    return [
        flat("Runner", [0, 0.055, 8.2], [14.0, 1.0], "#c62828"),
        solid("Shoes", [-11.5, 0.15, 8.2], [0.5, 0.3, 0.8], colour="#6d4c41"),
        part("HallLamp", "sphere", [-2.0, 2.25, 8.2], [0.4, 0.2, 0.4], material="Lamp Glow",
             shadows=False, unlit=True),
    ]


def tree(name, x, z, h=3.2, crown="#388e3c"):
    return obj(name, [x, 0, z], None, None, [box_collider(size=[0.5, 2.0, 0.5],
                                                          center=[0, 1.0, 0])], [
        part("Trunk", "cylinder", [0, h * 0.3, 0], [0.35, h * 0.3, 0.35], "#795548"),
        part("Crown", "sphere", [0, h * 0.75, 0], [1.9, 1.7, 1.9], crown),
        part("Crown2", "sphere", [0.4, h * 0.9, 0.2], [1.2, 1.1, 1.2], crown),
    ])


def outdoors(with_zones):
    objs = []
    # Hedges round the garden; a gap to the friend's yard, a gate to the park.
    hedge = []
    hedge += wall("HedgeSouth", "x", -7, -14, 14, [(9.8, 11.4)], "Hedge", 1.3, 0.6, None)
    hedge += wall("HedgeWest", "z", -14, -7, 18, [], "Hedge", 1.3, 0.6, None)
    hedge += wall("HedgeNorth", "x", 18, -14, 14, [], "Hedge", 1.3, 0.6, None)
    hedge += wall("HedgeEast", "z", 14, -7, 18, [(-5.2, -3.2)], "Hedge", 1.3, 0.6, None)
    objs.append(obj("Hedges", children=hedge))
    objs.append(flat("FrontPath", [10.6, 0.04, -3.5], [1.4, 7.0], material="Path Stone"))
    objs.append(flat("SidePath", [12.3, 0.04, -4.2], [4.0, 1.2], material="Path Stone"))
    objs.append(flat("ParkPath", [10.6, 0.04, -12.5], [1.6, 11.0], material="Path Stone"))
    flowers = []
    for i, (x, z, c) in enumerate([(-10, -2, "#ef5350"), (-7, -3, "#ffeb3b"), (-4, -2, "#ab47bc"),
                                   (3, -3, "#ff7043"), (6, -2, "#f06292")]):
        flowers.append(part(f"Flowers{i + 1}", "sphere", [x, 0.2, z], [1.6, 0.4, 0.9], c))
    objs.append(obj("Flowerbeds", children=flowers))
    objs.append(obj("GardenTrees", children=[tree("Tree1", -11, -4.5), tree("Tree2", 1, -5)]))

    # The friend's yard next door: a house of its own, a sandpit, a fence.
    yard = []
    yard += wall("FenceEast", "z", 26, -7, 10, [], colour_fence(), 1.0, 0.12, None)
    yard += wall("FenceSouth", "x", -7, 14.3, 26, [], colour_fence(), 1.0, 0.12, None)
    yard += wall("FenceNorth", "x", 10, 14.3, 26, [], colour_fence(), 1.0, 0.12, None)
    yard += [
        solid("FriendHouse", [21.5, 1.6, 7.0], [8.0, 3.2, 5.0], colour="#ffe0b2"),
        part("FriendRoof", "box", [21.5, 3.4, 7.0], [8.4, 0.4, 5.4], "#c62828"),
        part("FriendDoor", "box", [21.5, 1.0, 4.48], [1.0, 2.0, 0.06], "#6d4c41"),
        flat("Lawn", [20.2, 0.03, 1.5], [11.6, 17.0], "#8bc34a"),
        part("Sandpit", "box", [21.0, 0.08, -3.0], [2.4, 0.16, 2.4], "#ffe082", shadows=False),
        part("Bucket", "cylinder", [21.6, 0.3, -3.3], [0.2, 0.12, 0.2], "#e53935"),
        solid("Swing", [24.0, 1.2, 0.5], [0.1, 2.4, 0.1], colour="#ffffff"),
        part("SwingBar", "box", [24.0, 2.35, 1.3], [0.1, 0.1, 1.7], "#ffffff"),
        solid("SwingPost2", [24.0, 1.2, 2.1], [0.1, 2.4, 0.1], colour="#ffffff"),
        part("SwingSeat", "box", [24.0, 0.5, 1.3], [0.4, 0.05, 0.5], "#ff7043"),
    ]
    objs.append(obj("Friend's Yard", children=yard))

    # The park beyond the gate: a pond, a bench, trees.
    park = [
        flat("ParkLawn", [8.0, 0.03, -20.0], [24.0, 16.0], "#9ccc65"),
        obj("Pond", [3.5, 0, -20.5], None, None, [box_collider(size=[5.0, 0.6, 4.0],
                                                               center=[0, 0.3, 0])], [
            part("Water", "cylinder", [0, 0.06, 0], [5.0, 0.03, 4.0], material="Pond Water",
                 shadows=False),
            part("Rim", "torus", [0, 0.04, 0], [6.0, 0.6, 4.8], "#9e9e9e", shadows=False)]),
        obj("Bench", [12.2, 0, -20.5], [0, -90, 0], None, [box_collider(size=[2.0, 0.9, 0.7],
                                                                       center=[0, 0.45, 0])], [
            part("Seat", "box", [0, 0.45, 0], [2.0, 0.08, 0.55], material="Wood Dark"),
            part("Back", "box", [0, 0.8, 0.26], [2.0, 0.45, 0.06], material="Wood Dark"),
            part("LegL", "box", [-0.85, 0.22, 0], [0.08, 0.45, 0.5], "#424242"),
            part("LegR", "box", [0.85, 0.22, 0], [0.08, 0.45, 0.5], "#424242")]),
        obj("ParkTrees", children=[
            tree("ParkTree1", -2.5, -15.5, 3.6), tree("ParkTree2", -3.0, -25.0, 3.4, "#2e7d32"),
            tree("ParkTree3", 16.5, -15.0, 3.8), tree("ParkTree4", 17.0, -25.5, 3.2, "#558b2f"),
            tree("ParkTree5", 7.0, -27.0, 3.6, "#2e7d32"), tree("ParkTree6", 14.0, -27.5, 3.0)]),
        obj("Lamppost", [13.5, 0, -17.5], None, None, [box_collider(size=[0.2, 3, 0.2],
                                                                    center=[0, 1.5, 0])], [
            part("Pole", "cylinder", [0, 1.4, 0], [0.1, 1.4, 0.1], "#37474f"),
            part("Light", "sphere", [0, 2.9, 0], 0.35, material="Lamp Glow", unlit=True)]),
    ]
    objs.append(obj("Park", children=park))
    return objs


def colour_fence():
    return "Wood Dark"


# --- The ten levels -----------------------------------------------------------------------

# Where the chains' zones stand (x, z).
AT = {
    "cribs": (-8.7, 13.1),
    "cribPink": (-10.0, 13.2),
    "cribBlue": (-7.4, 13.2),
    "counter": (-10.2, 3.3),
    "mat": (1.5, 3.0),
    "highChairs": (-7.0, 5.6),
    "bath": (8.5, 13.5),
    "sofaL": (6.3, 4.9),
    "sofaR": (7.7, 4.9),
    "sofa": (5.0, 5.0),
    "husband": (4.5, 4.1),
    "frontGarden": (10.6, -2.6),
    "parkedPram": (9.6, 2.6),
    "park": (9.6, -19.6),
    "friendYard": (18.0, -2.0),
    "boyBed": (3.9, 12.8),
}

def marker(big=False):
    """The guidance marker of a shown checkpoint: a glowing ring on the floor and a
    floating arrow above the walls' height, so that it is seen over them from across the
    house."""
    return [
        part("Ring", "torus", [0, 0.06, 0], [2.0, 1.0, 2.0], material="Checkpoint Glow",
             shadows=False, unlit=True),
        part("Disc", "cylinder", [0, 0.035, 0], [1.5, 0.005, 1.5], "#fff59d", shadows=False,
             unlit=True),
        obj("MarkerArrow", [0, 2.55, 0], None, None, None, [
            part("Head", "cone", [0, 0, 0], [0.5, 0.5, 0.5], material="Checkpoint Glow",
                 rot=[180, 0, 0], shadows=False, unlit=True),
            part("Shaft", "box", [0, 0.42, 0], [0.16, 0.4, 0.16], material="Checkpoint Glow",
                 shadows=False, unlit=True)]),
    ]


def checkpoint(i, tag, where):
    x, z = AT[where]
    return obj(f"Checkpoint{i}", [x, 0, z], None, None,
               [box_collider(trigger=True, size=[1.8, 2.0, 1.8], center=[0, 1.0, 0])],
               marker(), active=(i == 0), tag=tag, layer="Zones")


class Level:
    def __init__(self, n, chain, steps, start, facing, time, objective, carry=False, pram=False):
        self.n, self.chain, self.steps = n, chain, steps
        self.start, self.facing, self.time, self.objective = start, facing, time, objective
        self.carry, self.pram = carry, pram
        self.arms = []      # Level1 entries held by the mother: (index, object)
        self.entries = {}   # index -> object placed under the level's "Level Objects"
        self.pram_babies = []
        self.named = []     # other objects of the level ("crySound", "motherPos", ...)
        self.mother_extra = []


def in_arms(name, colour, girl, active):
    """A baby lying across the mother's arms."""
    b = baby(name, colour, girl, [0, 1.02, 0.34], None, active=active, lying=True)
    return b


def crying_sign(name, pos, active=True):
    return obj(name, pos, None, None, None, [
        part("Bubble", "sphere", [0, 0, 0], [0.7, 0.5, 0.2], "#ffffff", unlit=True),
        part("Tear1", "sphere", [-0.15, 0, -0.11], 0.12, "#4fc3f7", unlit=True),
        part("Tear2", "sphere", [0.15, 0, -0.11], 0.12, "#4fc3f7", unlit=True),
    ], active=active)


def hearts(name, pos, active=True):
    return obj(name, pos, None, None, None, [
        part("Heart1", "sphere", [-0.25, 0, 0], [0.22, 0.2, 0.1], "#ff4081", unlit=True),
        part("Heart2", "sphere", [0.2, 0.25, 0], [0.18, 0.16, 0.1], "#ff80ab", unlit=True),
        part("Heart3", "sphere", [0.05, -0.2, 0], [0.14, 0.12, 0.1], "#f50057", unlit=True),
    ], active=active)


def crib_baby(name, crib, colour, girl, active=True):
    x, z = crib
    return baby(name, colour, girl, [x, 0.52, z], None, active=active, lying=True)


def mat_baby(name, x, colour, girl, active=True):
    return baby(name, colour, girl, [x, 0.06, 3.4], [0, 180, 0], active=active)


def chair_baby(name, x, colour, girl, active=True):
    return baby(name, colour, girl, [x, 0.9, 4.1], [0, 180, 0], active=active)


def bath_baby(name, x, colour, girl, active=True):
    return baby(name, colour, girl, [x, 0.42, BATH[1]], [0, 180, 0], active=active)


def sofa_baby(name, x, colour, girl, active=True):
    return baby(name, colour, girl, [x, 0.7, 6.2], [0, 180, 0], active=active)


def build_levels():
    L = []
    # 1: A, starting with a baby in her arms.
    l1 = Level(1, "A", ["checkBaby", "feederPoint", "finalPoint"], (-5.2, 8.2), 0, 60,
               "Check on the twins, fetch a feeder from the kitchen and bring it back to the nursery.", carry=True)
    l1.arms = [(0, feeder("FeederInHand", [0.28, 0.95, 0.3], active=False))]
    l1.mother_extra = [in_arms("PinkInArms", PINK, True, True)]
    l1.entries = {1: feeder("FeederOnCounter", [-11.4, 0.95, 3.0]),
                  2: crying_sign("CryingSign", [-8.7, 1.9, 14.9])}
    l1.named = [crib_baby("BlueInCrib", CRIB_BLUE, BLUE, False)]
    L.append((l1, ["cribs", "counter", "cribs"]))

    # 2: A, the twins cry until the feeder comes.
    l2 = Level(2, "A", ["checkBaby", "feederPoint", "finalPoint"], (2.0, 5.2), 0, 60,
               "The twins are crying! See them in the nursery, then bring a feeder from the kitchen.")
    l2.arms = [(0, feeder("FeederInHand", [0.28, 0.95, 0.3], active=False))]
    l2.entries = {1: feeder("FeederOnCounter", [-11.4, 0.95, 3.0])}
    l2.named = [crib_baby("PinkInCrib", CRIB_PINK, PINK, True),
                crib_baby("BlueInCrib", CRIB_BLUE, BLUE, False),
                crying_sign("CryingSign", [-8.7, 1.9, 14.9]),
                obj("crySound", [-8.7, 1, 14.9], comps=[
                    {"class": "AudioSource", "clip": "babyCry", "loop": True, "playOnStart": True,
                     "volume": 0.7}])]
    L.append((l2, ["cribs", "counter", "cribs"]))

    # 3: B, nursery to play mat.
    l3 = Level(3, "B", ["TakeplayArea", "leavePoint", "TakeplayArea1", "leavePoint1"],
               (-3.0, 8.2), 0, 60,
               "Playtime! Carry each baby from the nursery to the play mat in the living room.")
    l3.arms = [(0, in_arms("PinkInArms", PINK, True, False)),
               (3, in_arms("BlueInArms", BLUE, False, False))]
    l3.entries = {1: crib_baby("PinkInCrib", CRIB_PINK, PINK, True),
                  2: crib_baby("BlueInCrib", CRIB_BLUE, BLUE, False),
                  4: mat_baby("PinkOnMat", 1.0, PINK, True, False),
                  5: mat_baby("BlueOnMat", 2.0, BLUE, False, False)}
    L.append((l3, ["cribPink", "mat", "cribBlue", "mat"]))

    # 4: C, play mat to the cribs.
    l4 = Level(4, "C", ["TakeBaby", "cribPoint", "TakeBaby1", "cribPoint1"], (3.5, 5.4), 180, 60,
               "Nap time. Carry each baby from the play mat to its own crib in the nursery.")
    l4.arms = [(1, in_arms("PinkInArms", PINK, True, False)),
               (4, in_arms("BlueInArms", BLUE, False, False))]
    l4.entries = {0: mat_baby("PinkOnMat", 1.0, PINK, True),
                  2: crib_baby("PinkInCrib", CRIB_PINK, PINK, True, False),
                  3: mat_baby("BlueOnMat", 2.0, BLUE, False),
                  5: crib_baby("BlueInCrib", CRIB_BLUE, BLUE, False, False)}
    L.append((l4, ["mat", "cribPink", "mat", "cribBlue"]))

    # 5: D, the pram walk to the park.
    l5 = Level(5, "D", ["trollyWalk"], (10.6, -1.8), 180, 60,
               "A sunny day! Push the twins in their pram through the garden gate to the park bench.", pram=True)
    # The twins ride in the pram (a thing of the walk); at the end they sit on a blanket.
    l5.pram_entries = {2: obj("TwinsInPram", children=[
        baby("PinkInPram", PINK, True, [-0.14, 0.62, 0.05]),
        baby("BlueInPram", BLUE, False, [0.14, 0.62, 0.05])])}
    ducks = [part(f"Duck{i + 1}", "sphere", [x, 0.18, z], [0.35, 0.28, 0.5], "#fafafa")
             for i, (x, z) in enumerate([(2.5, -20.0), (4.2, -21.3), (3.6, -19.2)])]
    ducks += [part(f"DuckHead{i + 1}", "sphere", [x, 0.38, z + 0.2], 0.18, "#2e7d32")
              for i, (x, z) in enumerate([(2.5, -20.0), (4.2, -21.3), (3.6, -19.2)])]
    # "mother": another mother out for a walk, on a path round the park.
    wp = "Levels/Level 5/Level Objects/Walkers/Path/Waypoint"
    walker = mother_figure("mother", [15.0, 0, -14.0], None, dress="#26a69a", comps=[
        {"class": "PathFollower", "waypoints": [f"{wp}{i}" for i in range(1, 5)],
         "speed": 1.2, "loop": True, "moveOnStart": True},
        {"class": "AnimationController", "parameters": []}, WALKER_POSES])
    l5.entries = {
        0: obj("Ducks", children=ducks),
        1: obj("PicnicByTheBench", children=[
            flat("Blanket", [10.9, 0.05, -18.3], [1.8, 1.4], "#ef9a9a"),
            baby("PinkOnBlanket", PINK, True, [10.6, 0.06, -18.4], [0, -90, 0]),
            baby("BlueOnBlanket", BLUE, False, [11.2, 0.06, -18.1], [0, -90, 0]),
            part("Basket", "box", [11.3, 0.18, -18.8], [0.5, 0.3, 0.35], "#a1887f"),
            part("Apple", "sphere", [10.9, 0.12, -18.8], 0.14, "#e53935")], active=False),
        3: obj("Walkers", children=[
            obj("Path", children=[obj("Waypoint1", [15.0, 0, -14.0]),
                                  obj("Waypoint2", [15.0, 0, -25.0]),
                                  obj("Waypoint3", [0.5, 0, -25.0]),
                                  obj("Waypoint4", [0.5, 0, -14.0])]),
            walker,
            part("Newspaper", "box", [12.2, 0.5, -20.1], [0.4, 0.02, 0.3], "#eeeeee")]),
        4: obj("Kite", [6.0, 6.0, -22.0], [0, 0, 45], None, None, [
            part("Sail", "box", [0, 0, 0], [1.0, 1.0, 0.04], "#ff5252", shadows=False),
            part("Tail", "box", [0.5, -0.9, 0], [0.05, 1.2, 0.05], "#ffeb3b", shadows=False)]),
        5: obj("FamilyAtThePond", children=[
            husband_figure("Husband", [6.2, 0, -19.2], [0, -90, 0], pose=FEED),
            part("Bread1", "sphere", [5.0, 0.1, -19.4], 0.1, "#d7a86e"),
            part("Bread2", "sphere", [4.8, 0.1, -19.0], 0.1, "#d7a86e"),
            part("DuckNear1", "sphere", [5.4, 0.18, -20.2], [0.35, 0.28, 0.5], "#fafafa"),
            part("DuckNear2", "sphere", [4.6, 0.18, -18.6], [0.35, 0.28, 0.5], "#fafafa")],
            active=False),
    }
    l5.named = [obj("CamPos", [9.0, 6.0, -11.0], [30, 180, 0])]
    L.append((l5, ["park"]))

    # 6: E, back from the park, then the bath.
    l6 = Level(6, "E", ["returnPark", "babyPick", "bathPoint", "babyPick1", "bathPoint1"],
               (9.6, -17.0), 0, 60,
               "Push the pram home from the park, then give each baby a bath.",
               pram=True)
    l6.pram_entries = {0: baby("PinkInPram", PINK, True, [-0.14, 0.62, 0.05]),
                       1: baby("BlueInPram", BLUE, False, [0.14, 0.62, 0.05])}
    l6.arms = [(4, in_arms("PinkInArms", PINK, True, False)),
               (6, in_arms("BlueInArms", BLUE, False, False))]
    parked_pink = baby("PinkInParkedPram", PINK, True, [-0.14, 0.62, 0.05])
    parked_blue = baby("BlueInParkedPram", BLUE, False, [0.14, 0.62, 0.05])
    towels = obj("Towels", [11.75, 1.3, 13.0], None, None, None, [
        part("Towel1", "box", [0, -0.2, -0.25], [0.08, 0.5, 0.4], "#f48fb1"),
        part("Towel2", "box", [0, -0.2, 0.25], [0.08, 0.5, 0.4], "#64b5f6")])
    bubbles = obj("Bubbles", [BATH[0], 0.75, BATH[1]], None, None, None, [
        part(f"Bubble{i + 1}", "sphere", [x, y, z], s, "#e1f5fe", shadows=False)
        for i, (x, y, z, s) in enumerate([(-0.6, 0, 0.1, 0.25), (-0.2, 0.1, -0.2, 0.3),
                                          (0.3, 0.05, 0.15, 0.22), (0.7, 0.12, -0.1, 0.28),
                                          (0.0, 0.3, 0.0, 0.18)])], active=False)
    l6.entries = {
        2: pram("ParkedPram", [11.0, 0, 2.6], [0, 180, 0], [parked_pink, parked_blue],
                active=False),
        7: bath_baby("PinkInBath", 7.9, PINK, True, False),
        8: bath_baby("BlueInBath", 9.1, BLUE, False, False),
        9: towels,
        10: bubbles,
        11: mother_figure("MotherAtTheBath", [BATH[0], 0, 13.95], None, pose=KNEEL,
                          active=False),
    }
    # Entries 3 and 5 are the babies inside the parked pram (entry 2), found by path.
    l6.sub_entries = {3: "ParkedPram/PinkInParkedPram", 5: "ParkedPram/BlueInParkedPram"}
    L.append((l6, ["frontGarden", "parkedPram", "bath", "parkedPram", "bath"]))

    # 7: F, from the bath to the high chairs.
    l7 = Level(7, "F", ["BathToKitchen", "babyKitchen", "BathToKitchen1", "babyKitchen1"],
               (8.5, 11.4), 0, 60,
               "Bath time is over. Carry each baby from the bath to a high chair in the kitchen.")
    l7.arms = [(1, in_arms("PinkInArms", PINK, True, False)),
               (4, in_arms("BlueInArms", BLUE, False, False))]
    food = obj("Food", children=[
        part("Plate1", "cylinder", [-7.5, 0.8, 2.7], [0.4, 0.02, 0.4], "#ffffff"),
        part("Plate2", "cylinder", [-6.5, 0.8, 2.7], [0.4, 0.02, 0.4], "#ffffff"),
        part("Porridge1", "sphere", [-7.5, 0.84, 2.7], [0.28, 0.08, 0.28], "#ffe0b2"),
        part("Porridge2", "sphere", [-6.5, 0.84, 2.7], [0.28, 0.08, 0.28], "#ffe0b2"),
        part("Fruit", "sphere", [-7.0, 0.86, 2.9], 0.16, "#ff7043")], active=False)
    l7.entries = {
        0: bath_baby("PinkInBath", 7.9, PINK, True),
        2: chair_baby("PinkInChair", -7.6, PINK, True, False),
        3: bath_baby("BlueInBath", 9.1, BLUE, False),
        5: chair_baby("BlueInChair", -6.4, BLUE, False, False),
        6: food,
        7: mother_figure("MotherFeeding", [-7.0, 0, 5.0], [0, 180, 0], pose=FEED, active=False),
        8: part("BathWaterWarm", "box", [BATH[0], 0.62, BATH[1]], [1.9, 0.06, 0.75], "#81d4fa",
                shadows=False),
    }
    L.append((l7, ["bath", "highChairs", "bath", "highChairs"]))

    # 8: G, fetch the boy from his friend's yard.
    l8 = Level(8, "G", ["MickFriend", "boySleepPoint"], (7.0, -3.0), 90, 60,
               "It's late! Fetch your son from his friend's yard next door and put him to bed.")
    l8.arms = [(1, boy_figure("BoyFollowing", [0.6, 0, -1.0], None, active=False))]
    l8.entries = {
        0: boy_figure("BoyPlaying", [19.2, 0, -3.2], [0, -60, 0], pose={"ArmR": [-60, 0, 0]}),
        2: boy_figure("BoyAsleep", [BOY_BED[0], 0.6, BOY_BED[1] - 0.55], [-90, 180, 0],
                      active=False),
        3: friend_figure("FriendWaving", [17.8, 0, -4.6], [0, -100, 0], pose=WAVE),
        4: obj("NightLamp", [2.3, 0.6, 15.4], None, None, None, [
            part("Shade", "sphere", [0, 0.25, 0], [0.35, 0.4, 0.35], material="Lamp Glow",
                 unlit=True),
            part("Halo", "sphere", [0, 0.25, 0], 0.7, "#fff8e1", shadows=False, unlit=True)],
            active=False),
    }
    L.append((l8, ["friendYard", "boyBed"]))

    # 9: H, the husband, two feeders, the twins drink.
    l9 = Level(9, "H", ["talkToHusband", "twoFeeder", "babyDrink"], (-2.0, 8.2), 90, 60,
               "Say hello to your husband, then bring two feeders from the kitchen to the twins.")
    l9.arms = [(0, feeder("FeederLeft", [-0.3, 0.95, 0.3], active=False)),
               (1, feeder("FeederRight", [0.3, 0.95, 0.3], active=False))]
    l9.entries = {
        2: feeder("FeederOnCounter1", [-11.4, 0.95, 2.9]),
        3: feeder("FeederOnCounter2", [-11.4, 0.95, 3.3]),
        4: obj("PinkDrinking", children=[crib_baby("Pink", CRIB_PINK, PINK, True),
                                         feeder("Feeder", [CRIB_PINK[0] + 0.1, 0.7,
                                                           CRIB_PINK[1] - 0.1])], active=False),
        5: obj("BlueDrinking", children=[crib_baby("Blue", CRIB_BLUE, BLUE, False),
                                         feeder("Feeder", [CRIB_BLUE[0] + 0.1, 0.7,
                                                           CRIB_BLUE[1] - 0.1])], active=False),
        6: obj("PinkCrying", children=[crib_baby("Pink", CRIB_PINK, PINK, True),
                                       crying_sign("Sign", [CRIB_PINK[0], 1.8, CRIB_PINK[1]])]),
        7: obj("BlueCrying", children=[crib_baby("Blue", CRIB_BLUE, BLUE, False),
                                       crying_sign("Sign", [CRIB_BLUE[0], 1.8, CRIB_BLUE[1]])]),
        8: hearts("Hearts", [4.5, 2.4, 5.3]),
    }
    l9.named = [husband_figure("Husband", [4.5, 0, 5.3], [0, 180, 0])]
    L.append((l9, ["husband", "counter", "cribs"]))

    # 10: I, bedtime, then the evening with the husband.
    l10 = Level(10, "I", ["babyPickPointSleep", "babydropPointSleep", "babyPickPointSleep1",
                          "babydropPointSleep1", "Level10Final"], (-3.0, 8.2), 90, 60,
                
               "Bedtime. Carry the twins from the sofa to their cribs, then join your husband.")
    l10.arms = [(1, in_arms("GirlInArms", PINK, True, False)),
                (4, in_arms("BoyInArms", BLUE, False, False))]
    candles = obj("CandlesAndTV", children=[
        part("TVGlow", "box", [7.0, 1.1, 0.53], [1.65, 0.82, 0.02], "#7fd3ff", unlit=True),
        part("Candle1", "cylinder", [5.6, 0.55, 0.45], [0.1, 0.1, 0.1], "#fff8e1"),
        part("Flame1", "sphere", [5.6, 0.7, 0.45], [0.06, 0.1, 0.06], "#ffb300", unlit=True),
        part("Candle2", "cylinder", [8.4, 0.55, 0.45], [0.1, 0.1, 0.1], "#fff8e1"),
        part("Flame2", "sphere", [8.4, 0.7, 0.45], [0.06, 0.1, 0.06], "#ffb300", unlit=True)],
        active=False)
    l10.entries = {
        0: sofa_baby("GirlOnSofa", 6.3, PINK, True),
        2: crib_baby("GirlInCrib", CRIB_PINK, PINK, True, False),
        3: sofa_baby("BoyOnSofa", 7.7, BLUE, False),
        5: crib_baby("BoyInCrib", CRIB_BLUE, BLUE, False, False),
        6: husband_figure("HusbandStanding", [3.6, 0, 5.4], [0, 150, 0]),
        7: husband_figure("HusbandOnSofa", [7.6, -0.15, 6.2], [0, 180, 0], pose=SIT, active=False),
        8: candles,
    }
    l10.named = [obj("motherPos", [6.4, 0.75, 6.0], [0, 180, 0])]
    L.append((l10, ["sofaL", "cribPink", "sofaR", "cribBlue", "sofa"]))
    return L


def level_root(level, zones, missions):
    n = level.n
    root = f"Levels/Level {n}"
    mother_path = f"{root}/Mother"
    objects_path = f"{root}/Level Objects"
    # The Level1 entries in index order, as paths.
    count = 1 + max(list(level.entries) + [i for i, _ in level.arms] +
                    list(getattr(level, "pram_entries", {})) +
                    list(getattr(level, "sub_entries", {})))
    entry_paths = [None] * count
    for i, o in level.arms:
        entry_paths[i] = f"{mother_path}/{o['name']}"
    for i, o in level.entries.items():
        entry_paths[i] = f"{objects_path}/{o['name']}"
    for i, o in getattr(level, "pram_entries", {}).items():
        entry_paths[i] = f"{mother_path}/baby trolly new 1/{o['name']}"
    for i, p in getattr(level, "sub_entries", {}).items():
        entry_paths[i] = f"{objects_path}/{p}"
    assert all(entry_paths), (n, entry_paths)

    ui_path = f"{root}/MissionUI"
    extra = [o for _, o in level.arms] + level.mother_extra
    extra.append(obj("CamTarget", [0, 1.6, 0]))
    extra.append(obj("GuideArrow", [0, 2.3, 0], None, None,
                     [{"class": "CheckpointGuide", "checkpoints": f"{root}/checkPointParent"}], [
        part("Head", "cone", [0, 0, 0.22], [0.26, 0.3, 0.26], material="Checkpoint Glow",
             rot=[90, 0, 0], shadows=False, unlit=True),
        part("Tail", "box", [0, 0, -0.02], [0.1, 0.1, 0.3], material="Checkpoint Glow",
             shadows=False, unlit=True)]))
    if level.pram:
        pram_babies = level.pram_babies or list(getattr(level, "pram_entries", {}).values())
        extra.append(pram("baby trolly new 1", [0, 0, 0.95], None, pram_babies))
    comps = [
        {"class": "CapsuleCollider", "radius": 0.3, "height": 1.7, "center": [0, 0.85, 0]},
        {"class": "CharacterMover", "speed": 4.2, "readJoystick": True,
         "camera": f"{root}/Level Camera"},
        {"class": "AnimationController", "parameters": ["carry", "trollyWalk"]},
        MOTHER_POSES,
    ]
    if missions:
        comps.append({"class": "CheckPointScript",
                      "InstructionDialouge": f"{ui_path}/Canvas/InstructionDialog",
                      "instructionText": f"{ui_path}/Canvas/InstructionDialog/Panel/InstructionText",
                      "FadeImage": f"{ui_path}/Canvas/FadeImage",
                      "Level1": entry_paths})
    mother = mother_figure("Mother", [level.start[0], 0, level.start[1]], [0, level.facing, 0],
                           comps=comps, extra=extra, tag="Player", layer="Player")

    cps = obj("checkPointParent", children=[checkpoint(i, tag, where)
                                            for i, (tag, where) in enumerate(zip(level.steps,
                                                                                 zones))])
    objects = obj("Level Objects", children=[level.entries[i] for i in sorted(level.entries)])
    # The orbit camera on the mother's head: drags on the scene turn it, the wheel zooms, and
    # the house's walls pull it in. It looks down at 35 degrees or more, so that the rooms are
    # seen over the walls.
    camera = obj("Level Camera", [level.start[0], 2.4, level.start[1] - 5.0], None, None, [
        {"class": "Camera", "fieldOfView": 60, "nearClip": 0.2, "farClip": 160},
        {"class": "TP_Camera", "TargetLookAt": f"{mother_path}/CamTarget", "Distance": 7,
         "DistanceMin": 2, "DistanceMax": 12, "Y_MinLimit": 35, "Y_MaxLimit": 80}],
        tag="MainCamera")
    ui_copy = {"template": "MissionUI", "name": "MissionUI", "overrides": {
        "Canvas/InstructionDialog/Panel/OkButton": {"Button": {"onClick": [
            {"target": mother_path, "class": "CheckPointScript",
             "operation": "okInstructionDialouge"}] if missions else []}}}}
    brief = {"class": "LevelBrief", "LevelTime": level.time, "objective": level.objective,
             "title": f"Level {n}",
             "objectiveText": "LevelUI/Canvas/ObjectiveDialog/Panel/ObjectiveText",
             "titleText": "LevelUI/Canvas/ObjectiveDialog/Panel/Header/Title"}
    children = [mother, cps, objects, camera, ui_copy] + level.named
    return obj(f"Level {n}", comps=[brief], children=children, active=False)


def scene(missions):
    levels = build_levels()
    objects = [
        obj("Ground", [5, -0.5, -5], None, [80, 1, 80],
            [mesh("plane", "House Lawn", shadows=False)], layer="Ground"),
        house(missions),
    ]
    # The ground's mesh is a plane at the top of its collider box.
    objects[0] = obj("Ground", [5, 0, -5], None, None, [
        {"class": "BoxCollider", "size": [80, 1, 80], "center": [0, -0.5, 0], "walkable": True}],
        [obj("Lawn", None, None, [80, 1, 80], [mesh("plane", "House Lawn", shadows=False)])],
        layer="Ground")
    objects.append(obj("Outdoors", children=outdoors(missions)))
    objects.append(obj("Levels", children=[level_root(l, z, missions)
                                           for l, z in levels]))
    objects.append(obj("LevelManager", comps=[
        {"class": "levelManager", "Levels": [f"Levels/Level {i}" for i in range(1, 11)]}]))
    objects.append({"template": "LevelUI", "name": "LevelUI"})
    return {
        "settings": {"ambient": [0.58, 0.56, 0.6], "sunDirection": [-0.35, -1.0, 0.45],
                     "sunIntensity": 1.0, "fog": True, "fogColour": "#d6e9ff", "fogStart": 45,
                     "fogEnd": 150},
        "objects": objects,
    }


def dump(data):
    return json.dumps(r3(data), separators=(",", ":"), ensure_ascii=False) + "\n"


def main(argv):
    check = "--check" in argv
    # Without the mission classes (the checkpoint sequencer, the door zones): for trying the
    # house in a build that lacks them.
    missions = "--no-missions" not in argv
    outputs = {
        "content/scenes/Level1.json": dump(scene(missions)),
        "content/materials/house.json": dump({"materials": MATERIALS}),
    }
    differ = []
    for rel, text in outputs.items():
        path = os.path.join(ROOT, rel)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            differ.append(rel)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if check and differ:
        print("out of date: " + ", ".join(differ))
        return 1
    for rel in outputs:
        print(("wrote " if rel in differ else "unchanged ") + rel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
