"""Small builders for scene content: objects, meshes and interface elements, as content/README.md
describes them. The content generators of scripts/content/ share them."""

import json


def obj(name, components=None, children=None, **fields):
    o = {"name": name}
    for key in ("tag", "layer", "active", "position", "rotation", "scale"):
        if key in fields and fields[key] is not None:
            o[key] = fields[key]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(name, kind, position, scale, colour=None, material=None, rotation=None, shadows=None,
         unlit=None, **fields):
    renderer = {"class": "MeshRenderer", "mesh": kind}
    if material:
        renderer["material"] = material
    if colour:
        renderer["colour"] = colour
    if shadows is not None:
        renderer["castShadows"] = shadows
    if unlit:
        renderer["unlit"] = True
    comps = [renderer] + fields.pop("extra", [])
    return obj(name, comps, fields.pop("children", None), position=position, scale=scale,
               rotation=rotation, **fields)


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"class": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "size": list(size)}


def at(anchor, pos, size, pivot=(0.5, 0.5)):
    return rect(anchor, anchor, pos, size, pivot)


def full():
    return rect((0, 0), (1, 1))


def image(colour, shape="rect", blocks=False, **extra):
    i = {"class": "Image", "shape": shape, "colour": colour, "blocksInput": blocks}
    i.update(extra)
    return i


def label(text, size, colour="#ffffff", bold=True, align="center", **extra):
    t = {"class": "TextLabel", "text": text, "fontSize": size, "colour": colour, "bold": bold,
         "align": align}
    t.update(extra)
    return t


def ui(name, components, children=None, active=None):
    return obj(name, components, children, layer="Interface", active=active)


def binding(target, cls, op, argument=None):
    b = {"target": target, "class": cls, "operation": op}
    if argument is not None:
        b["argument"] = argument
    return b


def button(name, ui_rect, colour, on_click, text=None, text_size=56, icon=None, shape="rounded",
           active=None, text_colour="#ffffff"):
    """A rounded button with an optional icon on its left and a label."""
    children = []
    width, height = ui_rect["size"]
    if icon:
        side = height * 0.5
        children.append(ui("Icon", [at((0, 0.5), (height * 0.5, 0), (side, side)),
                                    image(text_colour, icon)]))
    if text:
        shift = height * 0.25 if icon else 0
        children.append(ui("Label", [rect((0, 0), (1, 1), (shift, 0), (-2 * shift - 20, 0)),
                                     label(text, text_size, text_colour)]))
    return ui(name, [ui_rect, image(colour, shape, True),
                     {"class": "Button", "onClick": on_click,
                      "pressedColour": [0.85, 0.85, 0.85, 1]}], children, active)


def dialog(name, title, message, buttons, header="#6a3d9a", icon=None, icon_colour="#ffb300",
           size=(1000, 600)):
    """A dialog over a dimmed screen that keeps fingers from what lies under it."""
    panel_children = [
        ui("Header", [rect((0, 1), (1, 1), (0, 0), (0, 140), (0.5, 1)), image(header, "rounded")],
           [ui("Title", [full(), label(title, 64)])]),
    ]
    if icon:
        panel_children.append(ui("Picture", [at((0.5, 0.5), (0, 80), (140, 140)),
                                             image(icon_colour, icon)]))
    panel_children.append(ui("Message", [at((0.5, 0.5), (0, -30 if icon else 40), (size[0] - 100, 70)),
                                         label(message, 42, "#5d4b6b", bold=False)]))
    panel_children.extend(buttons)
    return ui(name, [full()], [
        ui("Dim", [full(), image("#1b1030a6", blocks=True)]),
        ui("PanelShade", [at((0.5, 0.5), (10, -14), size), image("#00000040", "rounded")]),
        ui("Panel", [at((0.5, 0.5), (0, 0), size), image("#fff8f0", "rounded", True)],
           panel_children),
    ], active=False)


def write(path, scene):
    """Writes a scene one object a line below the top, compact but readable in a diff."""
    parts = ['{\n  "settings": ' + json.dumps(scene["settings"]) + ',\n  "objects": [\n']
    parts.append(",\n".join("    " + json.dumps(o, separators=(",", ":")) for o in scene["objects"]))
    parts.append("\n  ]\n}\n")
    with open(path, "w") as f:
        f.write("".join(parts))
