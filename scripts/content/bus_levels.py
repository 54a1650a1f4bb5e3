"""Bus levels 5 to 10 of "GamePlayVask", for make_gameplay_vask.py, which places them under
"Levels" after the first four: a second, longer drive course with tighter bends, a bay in the
bus depot reached by reversing, a dockside shoot-out with the guards behind cover, a longer chase
past four hammers with more police, a drive by night, and a final course that mixes the road,
the hammers and the police.

They are made of the same parts as levels 1 to 4 (make_gameplay_vask.drive_level and the
builders of action_levels.py), each with its own layout, colours and objective text. Levels
that are not played by day carry a LevelLightingScript, which sets the scene's light and sky
when the level is set up."""

import math

import action_levels as al
from scene_kit import at, full, image, obj, ui

DRIVE = "Drive 5"
PARKING = "Parking 6"
SHOOTING = "Shooting 7"
CHASE = "Chase 8"
NIGHT = "Night Drive 9"
FINAL = "Final 10"

GAME_BUTTONS = [f"Levels/{DRIVE}/DriveUI/Controls", f"Levels/{PARKING}/DriveUI/Controls",
                f"Levels/{SHOOTING}/ShootUI/Controls", f"Levels/{CHASE}/ChaseUI/Controls",
                f"Levels/{NIGHT}/DriveUI/Controls", f"Levels/{FINAL}/DriveUI/Controls"]


def lighting(ambient, sun, intensity, fog, fog_start, fog_end, sky, direction=None):
    comp = {"class": "LevelLightingScript", "ambient": ambient, "sunColour": sun, "sunIntensity": intensity,
            "fogColour": fog, "fogStart": fog_start, "fogEnd": fog_end, "sky": sky}
    if direction:
        comp["sunDirection"] = list(direction)
    return obj("Lighting", [comp])


# --- Drive 5: the hill road ------------------------------------------------------------------------

# Longer than the first course, on a narrower road, and turning every two to four cells.
HILL_COURSE = [("N", 4), ("E", 3), ("N", 2), ("W", 3), ("N", 2), ("W", 2), ("N", 3), ("E", 2), ("N", 2),
               ("E", 3), ("N", 5)]
HILL_CELL = 12.0
AUTUMN = {"trees": ["#e65100", "#ef6c00", "#f9a825", "#bf360c", "#8d6e63"], "trunk": "#4e342e",
          "walls": ["#d7ccc8", "#bcaaa4", "#efebe9"], "roofs": ["#3e2723", "#5d4037", "#37474f"],
          "hedge": "#827717", "houses": 0.3, "windmill": (-3.5, 3.0), "lit": False}


def hill_drive(make_drive):
    return make_drive(
        DRIVE, HILL_COURSE, HILL_CELL, AUTUMN, seed=21,
        objective=al.objective(DRIVE, "The hill road: longer, narrower and full of bends. Ease off before "
                                      "every corner and bring your bus to the chequered finish without "
                                      "touching the grass!"))


# --- Night Drive 9 ----------------------------------------------------------------------------------

NIGHT_COURSE = [("N", 5), ("W", 3), ("N", 4), ("E", 5), ("N", 3), ("W", 2), ("N", 4)]
NIGHT_LOOK = {"trees": ["#1b5e20", "#263238", "#2e7d32"], "trunk": "#3e2723",
              "walls": ["#90a4ae", "#b0bec5", "#78909c"], "roofs": ["#263238", "#37474f"],
              "hedge": "#1b3d1f", "houses": 0.35, "windmill": None, "lit": True}


def street_lamps(course, width):
    """Lamp posts on the verge of every other cell along the straight parts of the road, lit,
    each throwing a pool of light on the road."""
    from make_gameplay_vask import course_runs  # noqa: PLC0415  (the module that imports this one)

    lamps = []
    k = 0
    for run in course_runs(course):
        along_z = len({c[0] for c in run}) == 1
        for cx, cz in run[1:-1:2]:
            side = -1 if k % 2 == 0 else 1
            x, z = cx * width, cz * width
            off = side * (width / 2 + 0.5)
            pos = [round(x + off, 2), 0, round(z, 2)] if along_z else [round(x, 2), 0, round(z + off, 2)]
            lamps.append(obj(f"Lamp{k}", None, [
                al.shape("Post", "cylinder", (0, 2.5, 0), (0.2, 2.5, 0.2), "#455a64"),
                al.box("Arm", (-side * 0.6, 5.0, 0), (1.4, 0.15, 0.2), "#455a64"),
                al.shape("Light", "sphere", (-side * 1.2, 4.85, 0), (0.6, 0.35, 0.6), "#fff3b0", unlit=True,
                         castShadows=False),
                al.box("Pool", (-side * 3.0, 0.045, 0), (5.0, 0.01, 5.0), "#4d4a38", unlit=True, shadows=False),
            ], position=pos, rotation=None if along_z else [0, 90, 0]))
            k += 1
    return obj("StreetLamps", None, lamps)


def night_drive(make_drive):
    return make_drive(
        NIGHT, NIGHT_COURSE, 14.0, NIGHT_LOOK, seed=33,
        objective=al.objective(NIGHT, "Night run: drive the last bus of the day through the village to the "
                                      "chequered finish. Follow the street lamps and stay on the road!"),
        extra=[lighting([0.16, 0.18, 0.3], "#9fb4ff", 0.35, "#101a33", 60, 210, "Night Sky",
                        direction=(0.3, -1.0, 0.5)),
               street_lamps(NIGHT_COURSE, 14.0)])


# --- Final 10: road, hammers and police ----------------------------------------------------------

FINAL_COURSE = [("N", 9), ("E", 4), ("N", 6), ("W", 3), ("N", 3)]
FINAL_LOOK = {"trees": ["#00695c", "#00897b", "#4db6ac", "#2e7d32"], "trunk": "#5d4037",
              "walls": ["#fff9c4", "#ffe0b2", "#f8bbd0"], "roofs": ["#6a1b9a", "#c62828", "#1565c0"],
              "hedge": "#004d40", "houses": 0.25, "windmill": (-2.0, 6.0), "lit": False}
FINAL_HAMMER_PERIOD = 6.0


def road_hammer(name, x, z, yaw, phase, root):
    """A hammer gantry over the road, swinging across it slowly, with its crash camera."""
    h = al.hammer(name, 0, phase, root)  # its paths under root/Hazards/name
    h["position"] = [x, 0, z]
    if yaw:
        h["rotation"] = [0, yaw, 0]
    for c in h["children"]:
        if c["name"] in ("PostL", "PostR"):
            c["position"][0] *= 1.3
        elif c["name"] == "Beam":
            c["scale"][0] = 15
        elif c["name"] == "Pivot":
            for comp in c["components"]:
                comp.update({"amplitude": 60, "period": FINAL_HAMMER_PERIOD})
            for part in c["children"]:
                if part["name"] == "Head":
                    part["scale"] = [1.8, 1.8, 1.8]
                    for comp in part["components"]:
                        if comp["class"] == "HammerHitScript":
                            comp["mainCam"] = "Main Camera"
        elif c["name"] == "CrashCam":
            c["position"] = [9, 5, -14]
            c["rotation"] = [12, -30, 0]
    return h


def final_course(make_drive):
    root = f"Levels/{FINAL}"
    cell = 14.0
    # Two gantries on the first straight and one on the third. Each swing is timed to be at its
    # far end when a bus driven steadily from the objective's OK (12 to 13 a second on the
    # straights, 8 in the corners) passes under it, 4.7, 9.1 and 22.0 s into play; a driver who
    # comes sooner or later waits before the gantry and goes as the hammer swings away, which
    # leaves the road clear for about 2.1 s of every 3.
    hammers = obj("Hazards", None, [
        road_hammer("Hammer1", 0, 3 * cell, 0, 2.964, root),
        road_hammer("Hammer2", 0, 7 * cell, 0, 4.65, root),
        road_hammer("Hammer3", 4 * cell, 12 * cell, 0, 3.669, root),
    ])
    level = make_drive(
        FINAL, FINAL_COURSE, cell, FINAL_LOOK, seed=41,
        objective=al.objective(FINAL, "The final run: drive to the chequered finish under the three swinging "
                                      "hammers. Wait for each one to swing away, then go - a hammer that "
                                      "strikes your bus ends the run!"),
        extra=[hammers,
               obj("GPSound", [{"class": "AudioSource", "clip": "engine", "loop": True, "playOnStart": True,
                                "volume": 0.2}]),
               obj("HitSound", [{"class": "AudioSource", "clip": "hammerHit"}])],
        bus_children=[obj("HitBox", [{"class": "BoxCollider", "size": [2.4, 1.6, 10.0], "center": [0, 1.4, 0]}],
                          tag="hittt", layer="Vehicle")])
    return level


# --- Parking 6: the bus depot ----------------------------------------------------------------------

DEPOT_BAY_Z = -34.0  # the back line of the bay; the bus starts at the origin heading +z, away from it
DEPOT_BAY_X = -4.0


def parked_bus(name, bus, position, yaw):
    """A model of a bus standing in the depot: its body and wheels, with a collider."""
    from make_gameplay_vask import bus_template  # noqa: PLC0415

    model = bus_template(bus)["object"]
    parts = [model["children"][0]] + [{"name": w["name"], "position": [w["position"][0], w["position"][1] + 0.85,
                                                                         w["position"][2]],
                                       "children": w["children"]} for w in model["children"][2:]]
    parts[0] = dict(parts[0], position=[0, 0.85, 0])
    return obj(name, [{"class": "BoxCollider", "size": [2.6, bus["height"], bus["length"]],
                       "center": [0, bus["height"] / 2 + 0.5, 0]}], parts,
               position=list(position), rotation=[0, yaw, 0])


def depot_parking(drive_interface, buses, bus_start_y):
    root = f"Levels/{PARKING}"
    yard = [
        al.box("Apron", (0, 0.03, -6), (40, 0.04, 70), material="Depot Concrete", shadows=False),
        al.box("Road", (0, 0.04, 14), (10, 0.02, 30), material="Asphalt", shadows=False),
        al.box("Gate", (0, 1.2, 29.5), (10, 2.4, 0.3), "#ffb300", collider=True),
        al.box("GateStripe", (0, 1.2, 29.3), (10, 0.4, 0.05), "#212121"),
        al.box("FenceL", (-12.5, 1.2, 29.5), (15, 2.4, 0.2), material="Warehouse Wall", collider=True),
        al.box("FenceR", (12.5, 1.2, 29.5), (15, 2.4, 0.2), material="Warehouse Wall", collider=True),
        al.box("BackWall", (0, 1.2, DEPOT_BAY_Z - 2.0), (40, 2.4, 0.6), material="Depot Brick", collider=True),
        al.box("Office", (15, 2, -2), (8, 4, 10), "#eceff1", collider=True),
        al.box("OfficeRoof", (15, 4.1, -2), (8.6, 0.3, 10.6), "#c62828"),
        al.box("OfficeWindow", (10.95, 2.4, -2), (0.05, 1.2, 6), "#263645"),
        al.box("Sign", (15, 5.0, 3.2), (6, 1.2, 0.2), "#1565c0", unlit=True),
    ]
    # The bays along the back wall, 4.4 apart, each between yellow lines; the middle-left one is
    # the player's, the others hold buses.
    bays = []
    parked = 0
    for k in range(7):
        x = DEPOT_BAY_X + (k - 3) * 4.4
        bays.append(al.box(f"Line{k}", (x - 2.2, 0.07, DEPOT_BAY_Z + 6), (0.2, 0.02, 12), "#ffd600", shadows=False))
        if k == 3:
            continue
        other = buses[(parked + 1) % len(buses)]
        parked += 1
        bays.append(parked_bus(f"Parked{k}", other, (x, 0, DEPOT_BAY_Z + 0.5 + other["length"] / 2), 0))
    bays.append(al.box("LineEnd", (DEPOT_BAY_X + 4 * 4.4 - 2.2, 0.07, DEPOT_BAY_Z + 6), (0.2, 0.02, 12), "#ffd600",
                       shadows=False))
    # The player's bay: a green fill, a stop bar and bollards either side of its mouth.
    bays += [
        al.box("BayFill", (DEPOT_BAY_X, 0.05, DEPOT_BAY_Z + 6), (4.0, 0.02, 12), "#2e7d32", shadows=False),
        al.box("StopBar", (DEPOT_BAY_X, 0.15, DEPOT_BAY_Z - 0.5), (3.6, 0.3, 0.4), "#fdd835", collider=True),
        al.box("Arrow", (DEPOT_BAY_X, 0.06, DEPOT_BAY_Z + 14), (0.5, 0.02, 3), "#ffffff", shadows=False),
        al.box("ArrowHead", (DEPOT_BAY_X, 0.06, DEPOT_BAY_Z + 12.4), (1.6, 0.02, 0.6), "#ffffff", shadows=False),
    ]
    bay = obj("ParkingBay", [
        {"class": "BoxCollider", "size": [3.2, 3, 2.5], "center": [DEPOT_BAY_X, 1.5, DEPOT_BAY_Z + 2.2],
         "isTrigger": True},
        {"class": "TrailerClass", "parkingimage": f"{root}/ParkUI/ParkingImage"},
    ], [obj("ParkPose", None, position=[DEPOT_BAY_X, bus_start_y, DEPOT_BAY_Z + 6.2])], layer="Zones")
    zones = []
    for zname, (x, z, sx, sz) in {"OffLeft": (-24, -6, 8, 80), "OffRight": (24, -6, 8, 80),
                                  }.items():
        zones.append(obj(zname, [{"class": "BoxCollider", "size": [sx, 4, sz], "isTrigger": True},
                                 {"class": "failScriptCol"}], position=[x, 2, z], layer="Zones"))
    bus_objects = [{"template": b["name"], "name": b["name"], "active": False, "position": [0, bus_start_y, -1.0]}
                   for b in buses]
    park_ui = al.parking_badge("#fdd835", "#212121")
    return obj(PARKING, None, [
        al.objective(PARKING, "Back your bus into the empty green bay behind you, between the parked buses. "
                              "Hold BRAKE (or S) to stop, keep holding it to reverse. Only the city bus and "
                              "the double decker fit the bay."),
        obj("Depot", None, yard + bays),
        bay,
        obj("FailZones", None, zones),
        *al.player_buses(root, bus_objects),
        # High over the back wall, looking up the yard: the bay below, the bus backing toward
        # the camera, so that its left is the screen's left.
        obj("DepotCamera", [{"class": "Camera", "fieldOfView": 60, "farClip": 300, "depth": 1}],
            position=[DEPOT_BAY_X, 24, -48], rotation=[36, 3, 0]),
        parking_interface(drive_interface),
        park_ui,
    ], active=False)


def parking_interface(drive_interface):
    """The driving controls with the dashboard up in the top right corner, clear of the bay,
    which this level's camera shows in the lower middle of the screen."""
    drive_ui = drive_interface(PARKING)
    dash = next(c for c in drive_ui["children"] if c["name"] == "Dashboard")
    dash["components"][0] = dict(dash["components"][0], anchorMin=[1, 1], anchorMax=[1, 1],
                                 anchoredPosition=[-420, -210])
    dash["scale"] = [0.8, 0.8, 1]
    return drive_ui


# --- Shooting 7: the docks at dusk -----------------------------------------------------------------

def crate_stack(name, x, z, w, h, d, colour):
    return al.box(name, (x, h / 2, z), (w, h, d), colour, collider=True)


def dock_shooting():
    root = f"Levels/{SHOOTING}"
    dock = [
        al.box("Quay", (0, 0.03, 20), (50, 0.04, 52), material="Depot Concrete", shadows=False),
        al.box("Water", (0, -0.3, 58), (120, 0.04, 24), "#0d47a1", shadows=False),
        al.box("QuayEdge", (0, 0.15, 46), (50, 0.3, 0.6), "#fdd835", collider=True),
        al.box("LeftShed", (-25, 4, 20), (0.6, 8, 52), material="Depot Brick", collider=True),
        al.box("RightShed", (25, 4, 20), (0.6, 8, 52), material="Depot Brick", collider=True),
        # The ship at the quay, its hull past the edge.
        al.box("Hull", (4, 2.5, 52), (36, 5, 8), "#37474f", collider=True),
        al.box("HullStripe", (4, 4.6, 47.9), (36, 0.4, 0.1), "#c62828"),
        al.box("Bridge", (14, 7, 52), (8, 4, 6), "#eceff1", collider=True),
        al.box("BridgeWindows", (14, 7.6, 48.9), (7, 1, 0.1), "#ffe082", unlit=True),
        # A crane over the quay.
        al.box("CraneLegL", (-12, 6, 40), (0.8, 12, 0.8), "#ff8f00", collider=True),
        al.box("CraneLegR", (-6, 6, 40), (0.8, 12, 0.8), "#ff8f00", collider=True),
        al.box("CraneBeam", (-9, 12.2, 44), (8, 0.8, 12), "#ff8f00"),
        # Cover: containers, crate stacks and barrels, each hiding a guard to his chest.
        al.box("ContainerA", (-14, 1.5, 26), (2.6, 3, 6), "#2e7d32", collider=True),
        al.box("ContainerB", (-14, 4.5, 26), (2.6, 3, 6), "#f57f17", collider=True),
        al.box("ContainerC", (15, 1.5, 32), (6, 3, 2.6), "#1565c0", collider=True),
        crate_stack("CratesA", -6, 16, 2.6, 1.25, 1.2, "#a1887f"),
        crate_stack("CratesB", 6, 20, 3.0, 1.25, 1.2, "#8d6e63"),
        crate_stack("CratesC", -2, 30, 2.4, 1.3, 1.2, "#a1887f"),
        crate_stack("CratesD", 14, 26, 2.4, 1.3, 1.2, "#8d6e63"),
        crate_stack("Barrels", 2, 12, 1.8, 1.0, 0.9, "#b71c1c"),
        al.box("Bollard1", (-18, 0.5, 45), (0.6, 1, 0.6), "#212121", collider=True),
        al.box("Bollard2", (18, 0.5, 45), (0.6, 1, 0.6), "#212121", collider=True),
    ]
    for k in range(5):
        dock.append(obj(f"Light{k}", None, [
            al.shape("Pole", "cylinder", (0, 3.5, 0), (0.15, 3.5, 0.15), "#546e7a"),
            al.shape("Lamp", "sphere", (0, 7.1, 0), (0.7, 0.4, 0.7), "#ffcc80", unlit=True, castShadows=False)],
            position=[-20 + k * 10, 0, 44]))
    enemies = [
        obj("WalkA", None, position=[-10, 0, 36]), obj("WalkB", None, position=[8, 0, 38]),
        al.enemy("Patrol1", "enemy", (-10, 0, 36), 90, "#37474f", "#212121", cap="#212121",
                 waypoints=[f"{root}/Enemies/WalkA", f"{root}/Enemies/WalkB"], health=25),
        # The guards crouch behind their cover, facing the quay's gate.
        al.enemy("Guard1", "enemyidle", (-6, 0, 17.1), 180, "#4e342e", "#3e2723"),
        al.enemy("Guard2", "enemyidle", (6.5, 0, 21.1), 180, "#4e342e", "#3e2723"),
        al.enemy("Guard3", "enemyidle", (-2, 0, 31.1), 180, "#4e342e", "#3e2723"),
        al.enemy("Guard4", "enemyidle", (14, 0, 27.1), 180, "#4e342e", "#3e2723"),
        # The boss on the crane's beam.
        al.enemy("Boss", "enemy11", (-9, 12.6, 40), 180, "#d50000", "#212121", cap="#212121"),
        al.enemy("gangster1", "enemy", (15, 0, 30.5), 200, "#263238", "#212121", health=20),
    ]
    level = al.shooting_level()
    # The shooter and its controls as in the warehouse yard, under this level's root.
    text = __import__("json").dumps(level).replace(f"Levels/{al.SHOOTING}/", f"{root}/")
    level = __import__("json").loads(text)
    shooter = next(c for c in level["children"] if c["name"] == "Shooter")
    shoot_ui = next(c for c in level["children"] if c["name"] == "ShootUI")
    return obj(SHOOTING, None, [
        al.objective(SHOOTING, "The docks at dusk: four guards in brown hide behind the crates. Take down two "
                               "of them and fire once more, or hit the boss in red up on the crane. Drag to "
                               "aim, hold FIRE to shoot."),
        lighting([0.42, 0.34, 0.4], "#ffb07a", 0.8, "#c98a7a", 50, 170, "Dusk Sky", direction=(-0.8, -0.45, 0.4)),
        obj("Dock", None, dock),
        obj("Enemies", None, enemies),
        shooter,
        shoot_ui,
    ], active=False)


# --- Chase 8: the freight yard --------------------------------------------------------------------

YARD_END = 112.0
RUN_SPEED = 5.0
RUN_START = 1.0  # seconds of play before a runner who sets off at once is moving


def yard_chase():
    root = f"Levels/{CHASE}"
    length = YARD_END + 12
    lane = [
        al.box("Lane", (0, 0.03, YARD_END / 2 - 4), (12, 0.06, length), material="Depot Concrete", shadows=False),
        obj("Walk", [{"class": "BoxCollider", "size": [12, 0.2, length], "walkable": True}],
            position=[0, -0.04, YARD_END / 2 - 4]),
        al.box("WallBack", (0, 1.5, -10.5), (14, 3, 1), material="Depot Brick", collider=True),
    ]
    for side, x in (("L", -6.6), ("R", 6.6)):
        lane.append(al.box(f"Wall{side}", (x, 1.5, YARD_END / 2 - 4), (1.0, 3, length), material="Depot Brick",
                           collider=True))
    # Containers stacked beyond the walls, in the yard's colours.
    colours = ["#c62828", "#1565c0", "#2e7d32", "#f9a825", "#6a1b9a", "#ef6c00"]
    for k in range(12):
        for side, x in (("L", -10), ("R", 10)):
            z = k * 10
            h = 2 + (k + (1 if side == "R" else 0)) % 3
            lane.append(al.box(f"Stack{side}{k}", (x, h * 1.3, z), (5, h * 2.6, 2.5 + (k % 2) * 3),
                               colours[(k * 2 + (side == "R")) % len(colours)]))
    for k in range(13):
        lane.append(al.box(f"Rail{k}", (0, 0.07, 2 + k * 8.5), (11, 0.02, 0.2), "#6d4c41", shadows=False))
    stop = obj("BusStop", None, [
        al.box("Shelter", (3, 1.4, YARD_END + 2), (4, 2.8, 0.2), "#ffcc80"),
        al.box("Roof", (3, 2.9, YARD_END + 1.4), (4.4, 0.2, 1.6), "#e65100"),
        al.shape("Pole", "cylinder", (-3.5, 1.6, YARD_END), (0.15, 1.6, 0.15), "#9e9e9e"),
        al.shape("Disc", "cylinder", (-3.5, 3.4, YARD_END), (0.9, 0.04, 0.9), "#2e7d32", rotation=(90, 0, 0)),
        obj("FinishZone", [{"class": "BoxCollider", "size": [12, 4, 3], "isTrigger": True},
                           {"class": "FinalPositionScript", "finishParticles": f"{root}/Yard/BusStop/Confetti"}],
            position=[0, 2, YARD_END - 2], layer="Zones"),
        obj("Confetti", [{"class": "rotateTire", "speed": 120}],
            [al.shape(f"Bit{i}", "sphere", (2.4 * math.cos(i * math.pi / 5), 2.4 * math.sin(i * math.pi / 5), 0),
                      0.45, ["#e53935", "#fdd835", "#43a047", "#1e88e5", "#8e24aa"][i % 5], unlit=True,
                      castShadows=False) for i in range(10)], position=[0, 4.5, YARD_END - 2], active=False),
    ])
    # Four hammers; each swings across the lane at its extreme as a runner who sets off at
    # once and keeps running passes under it, so a steady run gets through and so does a runner
    # who stops short of one and goes when it swings away.
    period = 2.6
    hammers = []
    for k, z in enumerate((22, 46, 70, 94)):
        t = RUN_START + z / RUN_SPEED
        phase = (math.pi / 2 - 2 * math.pi * t / period) % (2 * math.pi)
        hammers.append(al.hammer(f"Hammer{k + 1}", z, round(phase, 3), root, watch=f"{root}/Runner/Body/Torso"))
    runner = dict(al.person("Runner", "#26a69a", "#37474f", hair="#212121"), tag="Player", layer="Player",
                  position=[0, 0.05, 0])
    runner["components"] = [
        {"class": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"class": "CharacterMover", "speed": RUN_SPEED, "readJoystick": True, "camera": f"{root}/RunCamera"},
        {"class": "AnimationController", "parameters": ["caught"]},
        al.person_poses("caught"),
    ]
    runner["children"].append(obj("HitBox", [{"class": "CapsuleCollider", "radius": 0.38, "height": 1.7,
                                              "center": [0, 0.9, 0]}], tag="hittt", layer="Player"))
    police = []
    for k, (x, z, speed) in enumerate([(-3, -7, 3.7), (3, -8, 3.5), (0, -9.5, 3.3)]):
        p = dict(al.person(f"Police{k + 1}", "#1a237e", "#0d1b3e", cap="#0d1b3e"), position=[x, 0.05, z])
        p["components"] = [{"class": "NavAgent", "speed": speed, "radius": 0.4},
                           {"class": "policeNavMesh", "target": f"{root}/Runner", "destinationReachedTreshold": 1.1},
                           {"class": "AnimationController", "parameters": ["down"]}, al.person_poses("down")]
        police.append(p)
    for k, x in enumerate((-4.5, 4.5)):
        dog = dict(al.person(f"Chaser{k + 1}", "#8d6e63", "#5d4037", cap="#ffb300"), position=[x, 0.05, -9])
        dog["components"] = [{"class": "NavAgent", "speed": 2, "radius": 0.4, "acceleration": 30},
                             {"class": "policeChaseTargetScript", "Target": f"{root}/Runner"},
                             {"class": "AnimationController", "parameters": ["walk"]},
                             {"class": "PoseSet", "blendTime": 0.2, "swings": [
                                 {"when": "walk", "frequency": 2.2, "parts": [
                                     {"path": "Body/LegL", "amplitude": [40, 0, 0]},
                                     {"path": "Body/LegR", "amplitude": [40, 0, 0], "phase": 0.5},
                                     {"path": "Body/ArmL", "amplitude": [30, 0, 0], "phase": 0.5},
                                     {"path": "Body/ArmR", "amplitude": [30, 0, 0]}]}]}]
        police.append(dog)
    run_camera = obj("RunCamera", [{"class": "Camera", "fieldOfView": 60, "farClip": 250, "depth": 1},
                                   {"class": "ChaseCamera", "target": f"{root}/Runner", "distance": 7,
                                    "height": 4, "lookHeight": 1.2, "smoothTime": 0.2}],
                     position=[0, 4, -7])
    stick = ui("Joystick", [at((0, 0), (280, 280), (340, 340)), image("#ffffff40", "circle", True),
                            {"class": "OnScreenJoystick", "stick": f"{root}/ChaseUI/Controls/Joystick/Stick",
                             "range": 120}],
               [ui("Rim", [full(), image("#ffffffb0", "ring")]),
                ui("Stick", [at((0.5, 0.5), (0, 0), (150, 150)), image("#ffffffe0", "circle")])])
    return obj(CHASE, None, [
        al.objective(CHASE, "Through the freight yard to the bus stop: four hammers swing across the lane and "
                            "five pursuers are on your heels. Keep running - the hammers swing clear of a "
                            "steady runner!"),
        lighting([0.5, 0.45, 0.42], "#ffe0b2", 0.9, "#d7c4a8", 70, 220, "Sunny2 Skybox 1"),
        obj("Yard", None, lane + [stop]),
        obj("Hazards", None, hammers),
        runner,
        obj("Police", None, police, active=False),
        obj("Start", [{"class": "LevelStartScript", "activate": [f"{root}/Police"]}]),
        run_camera,
        obj("GPSound", [{"class": "AudioSource", "clip": "engine", "loop": True, "playOnStart": True, "volume": 0.4}]),
        obj("HitSound", [{"class": "AudioSource", "clip": "hammerHit"}]),
        al.canvas("ChaseUI", [stick]),
    ], active=False)


def levels(make_drive, drive_interface, buses, bus_start_y):
    """The six levels' builders, in level order after the first four."""
    return [lambda: hill_drive(make_drive),
            lambda: depot_parking(drive_interface, buses, bus_start_y),
            dock_shooting,
            yard_chase,
            lambda: night_drive(make_drive),
            lambda: final_course(make_drive)]


MATERIALS = [
    {"name": "Depot Concrete", "kind": "surface", "colour": "#9e9a94", "texture": "tiles", "textureScale": [12, 12]},
    {"name": "Depot Brick", "kind": "surface", "colour": "#8d4a3a", "texture": "tiles", "textureScale": [16, 2]},
    {"name": "Night Sky", "kind": "sky", "skyTop": "#050a1f", "skyHorizon": "#1d2a52", "skyGround": "#0b0f1a",
     "sunSize": 0.03, "clouds": 0.1},
    {"name": "Dusk Sky", "kind": "sky", "skyTop": "#3a3f8f", "skyHorizon": "#ff9e6b", "skyGround": "#4a3b3b",
     "sunSize": 0.06, "clouds": 0.4},
]
