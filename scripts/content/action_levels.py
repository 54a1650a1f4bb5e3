"""The parking, shooting and chase levels of "GamePlayVask" (levels 2, 3 and 4), for
make_gameplay_vask.py, which places them under "Levels" beside the drive course.

Each level is a root object, inactive in the file; the levelManager activates the one chosen.
Its level-only controls sit in its own canvas, under the level interface's dialogs, and their
frame is listed in GAME_BUTTONS, which make_gameplay_vask.py adds to the GameplayScript's
GameButtons (shown at the objective's OK, hidden when the level ends). Each level sets the
objective dialog's text for itself with a LevelObjectiveScript."""

import math

from scene_kit import at, binding, full, image, label, obj, rect, ui

OBJECTIVE_TEXT = "LevelUI/Canvas/ObjectiveDialog/Panel/ObjectiveText"

PARKING = "Parking 2"
SHOOTING = "Shooting 3"
CHASE = "Chase 4"

GAME_BUTTONS = [f"Levels/{PARKING}/DriveUI/Controls", f"Levels/{SHOOTING}/ShootUI/Controls",
                f"Levels/{CHASE}/ChaseUI/Controls"]


def box(name, position, scale, colour=None, material=None, collider=False, shadows=None, unlit=False,
        **fields):
    mr = {"class": "MeshRenderer", "mesh": "box"}
    if unlit:
        mr["unlit"] = True
    if material:
        mr["material"] = material
    if colour:
        mr["colour"] = colour
    if shadows is not None:
        mr["castShadows"] = shadows
    comps = [mr]
    if collider:
        comps.append({"class": "BoxCollider"})
    return obj(name, comps + fields.pop("extra", []), fields.pop("children", None),
               position=list(position), scale=list(scale), **fields)


def shape(name, kind, position, scale, colour, rotation=None, **extra):
    mr = dict({"class": "MeshRenderer", "mesh": kind, "colour": colour}, **extra)
    return obj(name, [mr], position=list(position),
               scale=list(scale) if isinstance(scale, (list, tuple)) else scale,
               rotation=list(rotation) if rotation else None)


def player_buses(root, bus_objects):
    """A bus level's placed buses (its vehicle manager switches on the one chosen in the garage)
    and the controls that pass the on-screen wheel, the pedals and the keys to it."""
    return [
        obj("Buses", None, bus_objects),
        obj("VehicleManager", [{"class": "MyVehicleManager",
                                "Vehicles": [f"{root}/Buses/{b['name']}" for b in bus_objects]}]),
        obj("BusControls", [{"class": "BusControls"},
                            {"class": "SteeringWheel", "UI_Element": f"{root}/DriveUI/Controls/Wheel",
                             "InputController": f"{root}/BusControls"}]),
    ]


def parking_badge(colour, letter_colour="#ffffff"):
    """The parking picture that fills while the bus stands in the bay."""
    return ui("ParkUI", [{"class": "Canvas", "sortOrder": -1}], [
        ui("ParkingImage", [at((0, 1), (240, -330), (260, 260)),
                            image(colour, "circle", fillMethod="radial", fillAmount=0)], [
            ui("Ring", [full(), image("#ffffffc0", "ring")]),
            ui("Label", [full(), label("P", 150, letter_colour)]),
            ui("Caption", [at((0.5, 0), (0, -50), (500, 70)), label("PARKING...", 52)]),
        ], active=False)])


def objective(level, text):
    return obj("Objective", [{"class": "LevelObjectiveScript", "label": OBJECTIVE_TEXT, "text": text}])


def person(name, shirt, trousers, skin="#f1c27d", hair="#3e2723", cap=None, gun=False):
    """A figure about 1.8 tall standing on its origin; its parts under "Body", which the poses
    turn: "die" lays it on its back, walking swings its legs and arms."""
    parts = [
        shape("Torso", "capsule", (0, 1.2, 0), (0.5, 0.36, 0.32), shirt),
        shape("Head", "sphere", (0, 1.68, 0), 0.3, skin),
        shape("Hair", "sphere", (0, 1.76, -0.03), (0.31, 0.2, 0.31), hair),
        obj("LegL", None, [shape("Leg", "capsule", (0, -0.4, 0), (0.2, 0.42, 0.22), trousers)], position=[-0.13, 0.85, 0]),
        obj("LegR", None, [shape("Leg", "capsule", (0, -0.4, 0), (0.2, 0.42, 0.22), trousers)], position=[0.13, 0.85, 0]),
        obj("ArmL", None, [shape("Arm", "capsule", (0, -0.3, 0), (0.15, 0.32, 0.15), shirt)], position=[-0.33, 1.42, 0]),
        obj("ArmR", None, [shape("Arm", "capsule", (0, -0.3, 0), (0.15, 0.32, 0.15), shirt)]
            + ([box("Pistol", (0, -0.62, 0.12), (0.08, 0.12, 0.3), "#212121")] if gun else []),
            position=[0.33, 1.42, 0], rotation=[-70, 0, 0] if gun else None),
    ]
    if cap:
        parts.append(shape("Cap", "cylinder", (0, 1.86, 0), (0.34, 0.05, 0.34), cap))
        parts.append(box("Peak", (0, 1.84, 0.17), (0.3, 0.03, 0.16), cap))
    return obj(name, None, [obj("Body", None, parts)])


def person_poses(parameter, walk_when="moving"):
    return {"class": "PoseSet", "blendTime": 0.2, "moveThreshold": 0.2,
            "poses": [{"name": "down", "when": parameter, "blendTime": 0.35, "parts": [
                {"path": "Body", "rotation": [-88, 0, 0], "position": [0, 0.25, -0.9]},
                {"path": "Body/ArmL", "rotation": [-160, 0, 0]},
                {"path": "Body/ArmR", "rotation": [-160, 0, 0]}]}],
            "swings": [{"when": [walk_when, "!" + parameter], "frequency": 1.6, "parts": [
                {"path": "Body/LegL", "amplitude": [32, 0, 0]},
                {"path": "Body/LegR", "amplitude": [32, 0, 0], "phase": 0.5},
                {"path": "Body/ArmL", "amplitude": [24, 0, 0], "phase": 0.5}]}]}


def canvas(name, children):
    return ui(name, [{"class": "Canvas", "sortOrder": -1}], [ui("Controls", [full()], children)])


# --- Parking 2 ------------------------------------------------------------------------------------

BAY_Z = 46.0  # the bay's back line; the bus starts at the origin heading +z


def parking_level(drive_interface, buses, bus_start_y):
    root = f"Levels/{PARKING}"
    lot = [
        box("Lot", (0, 0.03, 22), (30, 0.04, 58), material="Asphalt", shadows=False),
        box("EntryLine", (0, 0.06, -4), (10, 0.02, 0.3), "#f5f5f5", shadows=False),
    ]
    # Painted bays on both sides of the lane, and cars parked in them.
    car_colours = ["#e53935", "#8e24aa", "#43a047", "#fdd835", "#3949ab", "#fb8c00", "#00897b", "#6d4c41"]
    n = 0
    for side, x in (("L", -9.5), ("R", 9.5)):
        for k in range(7):
            z = 4 + k * 5.5
            lot.append(box(f"Line{side}{k}", (x, 0.06, z - 2.75), (7, 0.02, 0.2), "#f5f5f5", shadows=False))
            if k in (2, 5) and side == "L":
                continue  # an empty bay here and there
            c = car_colours[n % len(car_colours)]
            n += 1
            lot.append(obj(f"Car{side}{k}", [{"class": "BoxCollider", "size": [2.0, 1.5, 4.2], "center": [0, 0.75, 0]}], [
                box("Body", (0, 0.6, 0), (2.0, 0.8, 4.2), c),
                box("Cabin", (0, 1.3, -0.2), (1.8, 0.65, 2.2), "#263645"),
                shape("WheelF", "cylinder", (0, 0.35, 1.3), (0.7, 1.05, 0.7), "#212121", rotation=(0, 0, 90)),
                shape("WheelB", "cylinder", (0, 0.35, -1.3), (0.7, 1.05, 0.7), "#212121", rotation=(0, 0, 90)),
            ], position=[x + (0.6 if side == "L" else -0.6), 0, z], rotation=[0, 90, 0]))
    # Cones narrowing the lane into the bay.
    for k, (x, z) in enumerate([(-3.6, 30), (3.6, 30), (-3.0, 35), (3.0, 35), (-2.6, 39), (2.6, 39)]):
        lot.append(obj(f"Cone{k}", [{"class": "BoxCollider", "size": [0.5, 0.8, 0.5], "center": [0, 0.4, 0]}], [
            shape("Cone", "cone", (0, 0.4, 0), (0.55, 0.8, 0.55), "#ff6f00"),
            box("Band", (0, 0.45, 0), (0.34, 0.1, 0.34), "#ffffff")], position=[x, 0, z]))
    # The bay: yellow lines, a hatched end, a "P" board and the zone, with the pose as child 0.
    bay_lines = [
        box("BayLeft", (-2.2, 0.07, BAY_Z - 6), (0.25, 0.02, 13), "#ffd600", shadows=False),
        box("BayRight", (2.2, 0.07, BAY_Z - 6), (0.25, 0.02, 13), "#ffd600", shadows=False),
        box("BayEnd", (0, 0.07, BAY_Z + 0.4), (4.65, 0.02, 0.25), "#ffd600", shadows=False),
        box("BayFill", (0, 0.05, BAY_Z - 6), (4.2, 0.02, 13), "#3f51b5", shadows=False),
        box("Kerb", (0, 0.15, BAY_Z + 1.2), (6, 0.3, 0.6), "#bdbdbd", collider=True),
        obj("Board", None, [
            shape("Post", "cylinder", (0, 1.5, 0), (0.15, 1.5, 0.15), "#9e9e9e"),
            box("Sign", (0, 3.4, 0), (1.4, 1.4, 0.1), "#1565c0"),
            box("P1", (-0.25, 3.4, -0.06), (0.18, 1.0, 0.02), "#ffffff"),
            box("P2", (0.05, 3.75, -0.06), (0.45, 0.16, 0.02), "#ffffff"),
            box("P3", (0.05, 3.35, -0.06), (0.45, 0.16, 0.02), "#ffffff"),
            box("P4", (0.25, 3.55, -0.06), (0.16, 0.5, 0.02), "#ffffff"),
        ], position=[3.4, 0, BAY_Z + 1.4], rotation=[0, 180, 0]),
    ]
    bay = obj("ParkingBay", [
        {"class": "BoxCollider", "size": [3.6, 3, 2.5], "center": [0, 1.5, BAY_Z - 2.2], "isTrigger": True},
        {"class": "TrailerClass", "parkingimage": f"{root}/ParkUI/ParkingImage"},
    ], [obj("ParkPose", None, position=[0, bus_start_y, BAY_Z - 6.2])], layer="Zones")
    # Fail zones round the lot: leaving the tarmac fails the level.
    zones = []
    for zname, (x, z, sx, sz) in {"OffLeft": (-19, 22, 8, 70), "OffRight": (19, 22, 8, 70),
                                  "OffBack": (0, -12, 30, 8), "OffEnd": (0, 55, 30, 8)}.items():
        zones.append(obj(zname, [{"class": "BoxCollider", "size": [sx, 4, sz], "isTrigger": True},
                                 {"class": "failScriptCol"}], position=[x, 2, z], layer="Zones"))
    walls = [box("Fence", (0, 1, BAY_Z + 4), (30, 2, 0.3), material="Warehouse Wall", collider=True)]
    bus_objects = [{"template": b["name"], "name": b["name"], "active": False, "position": [0, bus_start_y, -1.0]}
                   for b in buses]
    ui_root = drive_interface(PARKING)
    park_ui = parking_badge("#43a047")
    return obj(PARKING, None, [
        objective(PARKING, "Park your bus in the blue bay at the far end of the car park, between the "
                           "cones. Keep to the tarmac! Only the city bus and the double decker fit the bay."),
        obj("CarPark", None, lot + bay_lines + walls),
        bay,
        obj("FailZones", None, zones),
        *player_buses(root, bus_objects),
        # Higher and further back than the drive course's camera, so that the bay shows over a
        # double decker's roof.
        obj("ParkCamera", [{"class": "Camera", "fieldOfView": 60, "farClip": 300, "depth": 1},
                           {"class": "ChaseCamera", "distance": 13, "height": 8.5, "lookHeight": 0,
                            "smoothTime": 0.3}], position=[0, 9, -14]),
        ui_root,
        park_ui,
    ], active=False)


# --- Shooting 3 ----------------------------------------------------------------------------------

def enemy(name, tag, position, yaw, shirt, trousers, extra=(), cap=None, gun=True, waypoints=None,
          health=None):
    e = person(name, shirt, trousers, cap=cap, gun=gun)
    e["tag"] = tag
    e["layer"] = "Enemy"
    e["position"] = list(position)
    e["rotation"] = [0, yaw, 0]
    comps = [{"class": "BoxCollider", "size": [1.1, 1.9, 0.8], "center": [0, 0.95, 0]},
             {"class": "AnimationController", "parameters": ["die"]},
             person_poses("die")]
    if waypoints:
        comps.append({"class": "PathFollower", "waypoints": waypoints, "loop": True, "moveOnStart": True,
                      "speed": 1.4})
    if health is not None:
        comps.append({"class": "enemyHealth", "Health": health})
    e["components"] = comps + list(extra)
    return e


def shooting_level():
    root = f"Levels/{SHOOTING}"
    yard = [
        box("Yard", (0, 0.03, 18), (44, 0.04, 50), material="Asphalt", shadows=False),
        box("BackWall", (0, 3, 40), (44, 6, 0.6), material="Warehouse Wall", collider=True),
        box("LeftWall", (-22, 3, 18), (0.6, 6, 44), material="Warehouse Wall", collider=True),
        box("RightWall", (22, 3, 18), (0.6, 6, 44), material="Warehouse Wall", collider=True),
        box("Door", (0, 2, 39.6), (5, 4, 0.2), "#5d4037", collider=True),
        box("Balcony", (9, 3.0, 34), (8, 0.4, 4), "#78909c", collider=True),
        box("BalconyRail", (9, 3.6, 32.1), (8, 0.8, 0.15), "#546e7a", collider=True),
        box("Container", (-12, 1.5, 28), (6, 3, 2.6), "#c62828", collider=True),
        box("Container2", (-12, 4.5, 28), (6, 3, 2.6), "#1565c0", collider=True),
        box("CrateA", (5, 0.6, 14), (1.2, 1.2, 1.2), "#a1887f", collider=True),
        box("CrateB", (6.3, 0.6, 14.2), (1.2, 1.2, 1.2), "#8d6e63", collider=True),
        box("CrateC", (5.6, 1.8, 14.1), (1.2, 1.2, 1.2), "#a1887f", collider=True),
        box("Barrels", (-5, 0.6, 18), (1.6, 1.2, 0.8), "#2e7d32", collider=True),
        obj("Van", [{"class": "BoxCollider", "size": [2.2, 2.2, 5], "center": [0, 1.1, 0]}], [
            box("Body", (0, 1.2, 0), (2.2, 1.9, 5), "#eceff1"),
            box("Glass", (0, 1.6, 2.51), (1.9, 0.7, 0.02), "#263645"),
            shape("WheelF", "cylinder", (0, 0.4, 1.6), (0.8, 1.15, 0.8), "#212121", rotation=(0, 0, 90)),
            shape("WheelB", "cylinder", (0, 0.4, -1.6), (0.8, 1.15, 0.8), "#212121", rotation=(0, 0, 90))],
            position=[14, 0, 22], rotation=[0, -20, 0]),
    ]
    for k in range(4):
        yard.append(box(f"Lamp{k}", (-15 + k * 10, 5.6, 39.6), (1.6, 0.3, 0.2), "#fff59d", unlit=True))
    enemies = [
        obj("WalkA", None, position=[-8, 0, 22]), obj("WalkB", None, position=[2, 0, 24]),
        obj("WalkC", None, position=[10, 0, 30]), obj("WalkD", None, position=[16, 0, 30]),
        enemy("Patrol1", "enemy", (-8, 0, 22), 90, "#455a64", "#263238", cap="#263238",
              waypoints=[f"{root}/Enemies/WalkA", f"{root}/Enemies/WalkB"], health=25),
        enemy("Patrol2", "enemy", (10, 0, 30), 90, "#455a64", "#263238", cap="#263238",
              waypoints=[f"{root}/Enemies/WalkC", f"{root}/Enemies/WalkD"], health=25),
        enemy("Guard1", "enemyidle", (-3.5, 0, 17.5), 180, "#6d4c41", "#3e2723"),
        enemy("Guard2", "enemyidle", (-12, 0, 25.5), 160, "#6d4c41", "#3e2723"),
        enemy("Boss", "enemy11", (9, 3.2, 34), 180, "#d50000", "#212121", cap="#212121"),
        enemy("gangster1", "enemy", (13.2, 0, 18.5), 200, "#37474f", "#212121", gun=True, health=20),
    ]
    # The shooter: the body turns about the up axis, the pivot up and down, carrying both
    # cameras; the gun's ray starts at the first-person camera whichever view is shown.
    shooter = obj("Shooter", None, [
        # First, so that its frame step hands the fire control to the gun in the same frame.
        obj("View", [{"class": "ShooterViewScript", "body": f"{root}/Shooter",
                      "pitchPivot": f"{root}/Shooter/Pivot",
                      "firstPersonCamera": f"{root}/Shooter/Pivot/FPSCamera",
                      "thirdPersonCamera": f"{root}/Shooter/Pivot/TPSCamera",
                      "playerModel": f"{root}/Shooter/PlayerModel",
                      "firstPersonButton": f"{root}/ShootUI/Controls/FirstPersonButton",
                      "thirdPersonButton": f"{root}/ShootUI/Controls/ThirdPersonButton",
                      "gun": f"{root}/Shooter/Pivot/Gun", "keyTurnSpeed": 60}]),
        obj("Pivot", None, [
            obj("FPSCamera", [{"class": "Camera", "fieldOfView": 60, "nearClip": 0.05, "farClip": 200, "depth": 1,
                               "enabled": False}], [
                obj("DummyGun", None, [
                    box("Slide", (0, 0, 0.08), (0.05, 0.06, 0.24), "#37474f"),
                    box("Barrel", (0, 0.005, 0.21), (0.025, 0.025, 0.04), "#212121"),
                    box("Grip", (0, -0.07, -0.02), (0.045, 0.11, 0.06), "#212121", rotation=[15, 0, 0]),
                    box("Sight", (0, 0.035, 0.17), (0.01, 0.015, 0.015), "#ff5252"),
                    shape("Hand", "sphere", (0, -0.08, -0.03), (0.09, 0.1, 0.11), "#f1c27d")],
                    position=[0.16, -0.14, 0.42]),
            ]),
            obj("TPSCamera", [{"class": "Camera", "fieldOfView": 60, "farClip": 200, "depth": 1}],
                position=[0.9, 0.55, -3.6], rotation=[5, -3, 0]),
            obj("Muzzle", None, [shape("Flash", "sphere", (0, 0, 0.03), (0.09, 0.08, 0.12), "#ffb300", unlit=True,
                                       castShadows=False),
                                 shape("Core", "sphere", (0, 0, 0), 0.045, "#fffde7", unlit=True,
                                       castShadows=False)],
                position=[0.16, -0.12, 0.7], active=False),
            obj("Gun", [{"class": "AudioSource", "clip": "gunshot", "volume": 0.7},
                        {"class": "playerGunScript", "fpsCam": f"{root}/Shooter/Pivot/FPSCamera",
                         "muzzleFlash": f"{root}/Shooter/Pivot/Muzzle",
                         "impactEffect": "ImpactSpark", "impactEffect1": "ImpactBlood"},
                        {"class": "aimScript", "dummyGun": f"{root}/Shooter/Pivot/FPSCamera/DummyGun"}]),
        ], position=[0, 1.6, 0]),
        dict(person("PlayerModel", "#1e88e5", "#283593", hair="#4e342e", gun=True), position=[0, 0, 0]),
    ], position=[0, 0, 2])
    view = f"{root}/Shooter/View"
    gun = f"{root}/Shooter/Pivot/Gun"
    fire = ui("FireButton", [at((1, 0), (-230, 230), (260, 260)), image("#e53935d0", "circle", True),
                             {"class": "PointerEvents",
                              "onPress": [binding(gun, "playerGunScript", "Fire")],
                              "onRelease": [binding(gun, "playerGunScript", "Hold")]}],
              [ui("Ring", [full(), image("#ffffffa0", "ring")]), ui("Label", [full(), label("FIRE", 60)])])

    def view_button(name, text, show, cam_op, active):
        return ui(name, [at((1, 0), (-230, 480), (300, 100)), image("#37474fd0", "rounded", True),
                         {"class": "Button", "onClick": [binding(view, "ShooterViewScript", show),
                                                         binding(gun, "aimScript", cam_op)],
                          "pressedColour": [0.85, 0.85, 0.85, 1]}],
                  [ui("Label", [full(), label(text, 40)])], active=active)

    crosshair = ui("Crosshair", [at((0.5, 0.5), (0, 0), (70, 70))], [
        ui("Ring", [full(), image("#ffffffd0", "ring")]),
        ui("Dot", [at((0.5, 0.5), (0, 0), (10, 10)), image("#ff5252", "circle")])])
    hint = ui("Hint", [at((0.5, 0), (0, 45), (1000, 50)),
                       label("Drag to aim  -  hold FIRE, Space or the left mouse button", 30, "#ffffffc0", bold=False)])
    shoot_ui = canvas("ShootUI", [crosshair, hint, fire,
                                  view_button("FirstPersonButton", "1ST PERSON", "ShowFirstPerson", "changeCamToFPS", True),
                                  view_button("ThirdPersonButton", "3RD PERSON", "ShowThirdPerson", "changeCamToTPS", False)])
    return obj(SHOOTING, None, [
        objective(SHOOTING, "Take down the gang boss in red on the balcony, or two of the brown-coated "
                            "guards and fire once more. Drag to aim, hold FIRE to shoot."),
        obj("Yard", None, yard),
        obj("Enemies", None, enemies),
        shooter,
        shoot_ui,
    ], active=False)


# --- Chase 4 -------------------------------------------------------------------------------------

LANE_END = 74.0  # the bus stop at the lane's far end


def hammer(name, z, phase, root, watch=None):
    """A wrecking hammer swinging across the lane from a gantry, with its crash camera; a camera
    given `watch` (the path of the runner's body) keeps turning toward it, so that the crash
    scene opens on the runner wherever the hammer caught them."""
    path = f"{root}/Hazards/{name}"
    crash_cam = [{"class": "Camera", "fieldOfView": 55, "depth": 3, "enabled": False}]
    if watch:
        crash_cam.append({"class": "SmoothLookAt1", "target": watch, "damping": 4})
    return obj(name, None, [
        box("PostL", (-5.5, 3.5, 0), (0.5, 7, 0.5), "#616161", collider=True),
        box("PostR", (5.5, 3.5, 0), (0.5, 7, 0.5), "#616161", collider=True),
        box("Beam", (0, 7.2, 0), (11.5, 0.5, 0.6), "#ffb300"),
        obj("Pivot", [{"class": "PendulumScript", "amplitude": 62, "period": 2.6, "phase": phase,
                       "inPlayOnly": True}], [
            box("Rod", (0, -2.6, 0), (0.18, 5.2, 0.18), "#9e9e9e"),
            obj("Head", [{"class": "BoxCollider", "size": [1.0, 1.0, 1.0]},
                         {"class": "RigidBody", "isKinematic": True, "useGravity": False},
                         {"class": "HammerHitScript", "failedCamera": f"{path}/CrashCam", "mainCam": f"{root}/RunCamera",
                          "explosion": f"{path}/Explosion"}], [
                box("Block", (0, 0, 0), (1.0, 1.0, 1.0), "#424242"),
                box("Band", (0, 0, 0), (1.04, 0.2, 1.04), "#ffd600"),
            ], position=[0, -5.6, 0], scale=[1.4, 1.4, 1.4]),
        ], position=[0, 7.2, 0]),
        # Where the hammer strikes a runner, over the middle of the lane.
        obj("Explosion", None, [
            shape(f"Burst{i}", "sphere", (math.cos(i * 1.05) * 0.9, 0.2 + 0.3 * (i % 3), math.sin(i * 1.05) * 0.9),
                  0.9 + 0.2 * (i % 2), ["#ff6f00", "#ffca28", "#ff3d00"][i % 3], unlit=True, castShadows=False)
            for i in range(6)], position=[0, 0.4, 0], active=False),
        obj("CrashCam", crash_cam, position=[4.5, 3.0, -7.0], rotation=[9, -33, 0]),
    ], position=[0, 0, z])


def chase_level():
    root = f"Levels/{CHASE}"
    lane = [
        box("Lane", (0, 0.03, LANE_END / 2 - 4), (12, 0.06, LANE_END + 12), material="Asphalt", shadows=False),
        obj("Walk", [{"class": "BoxCollider", "size": [12, 0.2, LANE_END + 12], "walkable": True}],
            position=[0, -0.04, LANE_END / 2 - 4]),
    ]
    for side, x in (("L", -6.6), ("R", 6.6)):
        lane.append(box(f"Wall{side}", (x, 1.5, LANE_END / 2 - 4), (1.0, 3, LANE_END + 12),
                        material="Warehouse Wall", collider=True))
    lane.append(box("WallBack", (0, 1.5, -10.5), (14, 3, 1), material="Warehouse Wall", collider=True))
    for k in range(9):
        lane.append(box(f"Stripe{k}", (0, 0.07, 4 + k * 8), (0.3, 0.02, 3), "#fff59d", shadows=False))
    # Security cameras on the walls: they log a bump, and their heads turn after the runner.
    cams = []
    for k, (x, z) in enumerate([(-5.9, 14), (5.9, 36), (-5.9, 58)]):
        cams.append(obj(f"SecurityCam{k}", [{"class": "BoxCollider", "size": [0.5, 0.6, 0.9], "center": [0, 0, 0]},
                                            {"class": "cameraDetection"}],
                        [obj("Head", [{"class": "SmoothLookAt", "target": f"{root}/Runner/Body/Torso",
                                       "damping": 3}],
                             [box("Housing", (0, 0, 0), (0.45, 0.45, 0.9), "#eceff1"),
                              shape("Lens", "sphere", (0, 0, 0.45), 0.22, "#263238")])],
                        tag="SecurityCamera", position=[x, 1.0, z]))
    # The bus stop at the end and the finish zone before it.
    stop = obj("BusStop", None, [
        box("Shelter", (3, 1.4, LANE_END + 2), (4, 2.8, 0.2), "#90caf9"),
        box("Roof", (3, 2.9, LANE_END + 1.4), (4.4, 0.2, 1.6), "#1565c0"),
        shape("Pole", "cylinder", (-3.5, 1.6, LANE_END), (0.15, 1.6, 0.15), "#9e9e9e"),
        shape("Disc", "cylinder", (-3.5, 3.4, LANE_END), (0.9, 0.04, 0.9), "#2e7d32", rotation=(90, 0, 0)),
        obj("FinishZone", [{"class": "BoxCollider", "size": [12, 4, 3], "isTrigger": True},
                           {"class": "FinalPositionScript", "finishParticles": f"{root}/Depot/BusStop/Confetti"}],
            position=[0, 2, LANE_END - 2], layer="Zones"),
        obj("Confetti", [{"class": "rotateTire", "speed": 120}],
            [shape(f"Bit{i}", "sphere", (2.4 * math.cos(i * math.pi / 5), 2.4 * math.sin(i * math.pi / 5), 0), 0.45,
                   ["#e53935", "#fdd835", "#43a047", "#1e88e5", "#8e24aa"][i % 5], unlit=True, castShadows=False)
             for i in range(10)], position=[0, 4.5, LANE_END - 2], active=False),
    ])
    hazards = obj("Hazards", None, [hammer(f"Hammer{k}", z, phase, root, watch=f"{root}/Runner/Body/Torso")
                                    for k, z, phase in ((1, 24, 0.0), (2, 48, 1.9))])
    runner = dict(person("Runner", "#ec407a", "#5c6bc0", hair="#5d4037"), tag="Player", layer="Player",
                  position=[0, 0.05, 0])
    runner["components"] = [
        {"class": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
        {"class": "CharacterMover", "speed": 5, "readJoystick": True, "camera": f"{root}/RunCamera"},
        {"class": "AnimationController", "parameters": ["caught"]},
        person_poses("caught"),
    ]
    runner["children"].append(obj("HitBox", [{"class": "CapsuleCollider", "radius": 0.38, "height": 1.7,
                                              "center": [0, 0.9, 0]}], tag="hittt", layer="Player"))
    police = []
    for k, (x, z, speed) in enumerate([(-3, -7, 3.6), (3, -8, 3.4)]):
        p = dict(person(f"Police{k + 1}", "#1a237e", "#0d1b3e", cap="#0d1b3e"), position=[x, 0.05, z])
        p["components"] = [{"class": "NavAgent", "speed": speed, "radius": 0.4},
                           {"class": "policeNavMesh", "target": f"{root}/Runner", "destinationReachedTreshold": 1.1},
                           {"class": "AnimationController", "parameters": ["down"]}, person_poses("down")]
        police.append(p)
    dog = dict(person("Chaser", "#8d6e63", "#5d4037", cap="#ffb300"), position=[0, 0.05, -9])
    dog["components"] = [{"class": "NavAgent", "speed": 2, "radius": 0.4, "acceleration": 30},
                         {"class": "policeChaseTargetScript", "Target": f"{root}/Runner"},
                         {"class": "AnimationController", "parameters": ["walk"]},
                         {"class": "PoseSet", "blendTime": 0.2, "swings": [{"when": "walk", "frequency": 2.2, "parts": [
                             {"path": "Body/LegL", "amplitude": [40, 0, 0]},
                             {"path": "Body/LegR", "amplitude": [40, 0, 0], "phase": 0.5},
                             {"path": "Body/ArmL", "amplitude": [30, 0, 0], "phase": 0.5},
                             {"path": "Body/ArmR", "amplitude": [30, 0, 0]}]}]}]
    run_camera = obj("RunCamera", [{"class": "Camera", "fieldOfView": 60, "farClip": 250, "depth": 1},
                                   {"class": "ChaseCamera", "target": f"{root}/Runner", "distance": 7,
                                    "height": 4, "lookHeight": 1.2, "smoothTime": 0.2}],
                     position=[0, 4, -7])
    stick = ui("Joystick", [at((0, 0), (280, 280), (340, 340)), image("#ffffff40", "circle", True),
                            {"class": "OnScreenJoystick", "stick": f"{root}/ChaseUI/Controls/Joystick/Stick", "range": 120}],
               [ui("Rim", [full(), image("#ffffffb0", "ring")]),
                ui("Stick", [at((0.5, 0.5), (0, 0), (150, 150)), image("#ffffffe0", "circle")])])
    chase_ui = canvas("ChaseUI", [stick])
    return obj(CHASE, None, [
        objective(CHASE, "Run down the depot lane to the bus stop before the police catch you. Time your "
                         "run past the swinging hammers!"),
        obj("Depot", None, lane + cams + [stop]),
        hazards,
        runner,
        obj("Police", None, police + [dog], active=False),
        obj("Start", [{"class": "LevelStartScript", "activate": [f"{root}/Police"]}]),
        run_camera,
        obj("GPSound", [{"class": "AudioSource", "clip": "engine", "loop": True, "playOnStart": True, "volume": 0.4}]),
        obj("HitSound", [{"class": "AudioSource", "clip": "hammerHit"}]),
        chase_ui,
    ], active=False)


def levels(drive_interface, buses, bus_start_y):
    """The three levels' builders, in level order after the drive course."""
    return [lambda: parking_level(drive_interface, buses, bus_start_y), shooting_level, chase_level]
