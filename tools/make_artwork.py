#!/usr/bin/env python3
"""Writes the user interface's vector artwork (gauges, needles, model
pictures, icons and logos) into ui/image and ui/icons. The drawings are
generated so that they stay consistent; run it again after changing them."""
import math
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui")
CYAN = "#00ffff"
TEAL = "#0a6b73"
DARK = "#0b1a1d"
BODY = "#1d2b30"
EDGE = "#4fd8e0"
WHITE = "#ffffff"
GRAY = "#8a9aa0"
RED = "#ff3b30"


def svg(w, h, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (w, h, w, h, body))


def write(path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


# ---- gauges -------------------------------------------------------------
def gauge_back():
    parts = ['<defs><radialGradient id="g" cx="50%" cy="50%" r="50%">'
             '<stop offset="0" stop-color="#06262a"/><stop offset="1" stop-color="#000000"/></radialGradient></defs>',
             '<circle cx="100" cy="100" r="98" fill="url(#g)" stroke="%s" stroke-width="2"/>' % CYAN,
             '<circle cx="100" cy="100" r="86" fill="none" stroke="%s" stroke-width="1" stroke-opacity="0.5"/>' % CYAN]
    for a in range(0, 360, 5):
        r1 = 86 if a % 30 == 0 else (90 if a % 10 == 0 else 93)
        rad = math.radians(a)
        x1, y1 = 100 + math.sin(rad) * r1, 100 - math.cos(rad) * r1
        x2, y2 = 100 + math.sin(rad) * 97, 100 - math.cos(rad) * 97
        width = 2 if a % 30 == 0 else 1
        colour = WHITE if a % 30 == 0 else CYAN
        parts.append('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="%d"/>'
                     % (x1, y1, x2, y2, colour, width))
    for a in range(0, 360, 90):
        rad = math.radians(a)
        x, y = 100 + math.sin(rad) * 74, 100 - math.cos(rad) * 74
        parts.append('<circle cx="%.2f" cy="%.2f" r="2.5" fill="%s"/>' % (x, y, CYAN))
    parts.append('<circle cx="100" cy="100" r="40" fill="none" stroke="%s" stroke-opacity="0.25" stroke-width="1"/>' % CYAN)
    return svg(200, 200, "\n".join(parts))


def needle(kind):
    p = []
    if kind == "tilt":
        # A camera seen from the side, its lens along the needle.
        p.append('<line x1="100" y1="100" x2="100" y2="16" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % CYAN)
        p.append('<polygon points="100,8 94,22 106,22" fill="%s"/>' % CYAN)
        p.append('<rect x="84" y="86" width="32" height="28" rx="4" fill="%s" stroke="%s" stroke-width="2"/>' % (BODY, CYAN))
        p.append('<rect x="93" y="74" width="14" height="14" rx="2" fill="%s" stroke="%s" stroke-width="2"/>' % (BODY, CYAN))
    elif kind == "roll":
        # An artificial horizon bar with a centre mark.
        p.append('<line x1="22" y1="100" x2="178" y2="100" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % CYAN)
        p.append('<line x1="100" y1="100" x2="100" y2="20" stroke="%s" stroke-width="2" stroke-dasharray="4 4"/>' % WHITE)
        p.append('<polygon points="100,12 94,26 106,26" fill="%s"/>' % WHITE)
        p.append('<circle cx="100" cy="100" r="7" fill="%s" stroke="%s" stroke-width="2"/>' % (BODY, CYAN))
    else:
        # A compass needle.
        p.append('<polygon points="100,14 110,100 100,92 90,100" fill="%s"/>' % CYAN)
        p.append('<polygon points="100,186 110,100 100,108 90,100" fill="%s" fill-opacity="0.6"/>' % GRAY)
        p.append('<circle cx="100" cy="100" r="6" fill="%s" stroke="%s" stroke-width="2"/>' % (BODY, CYAN))
    return svg(200, 200, "\n".join(p))


# ---- model pictures -----------------------------------------------------
def model_picture(mount, axes, cam, accent, arm, still):
    """A gimbal in three-quarter view: mount, pan motor, arms, roll and tilt
    motors and the camera. mount: top, handle, dual, ring, box."""
    p = ['<defs><linearGradient id="b" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#2b3f46"/><stop offset="1" stop-color="%s"/></linearGradient></defs>' % BODY]
    stroke = 'stroke="%s" stroke-width="2"' % EDGE
    # Mount
    if mount == "top":
        p.append('<rect x="55" y="18" width="90" height="10" rx="3" fill="url(#b)" %s/>' % stroke)
        p.append('<rect x="62" y="12" width="8" height="8" rx="2" fill="%s"/><rect x="130" y="12" width="8" height="8" rx="2" fill="%s"/>' % (accent, accent))
        p.append('<rect x="92" y="28" width="16" height="10" fill="url(#b)" %s/>' % stroke)
        pan_y = 38
    elif mount == "box":
        p.append('<rect x="70" y="10" width="60" height="26" rx="5" fill="url(#b)" %s/>' % stroke)
        p.append('<circle cx="82" cy="23" r="3" fill="%s"/>' % accent)
        pan_y = 36
    else:
        pan_y = 30
    # Pan motor
    p.append('<rect x="84" y="%d" width="32" height="14" rx="5" fill="url(#b)" %s/>' % (pan_y, stroke))
    p.append('<rect x="84" y="%d" width="32" height="3" fill="%s"/>' % (pan_y + 11, accent))
    # Arm down to the roll motor (left side), then the yoke.
    top = pan_y + 14
    p.append('<path d="M100 %d L100 %d L%d %d L%d %d" fill="none" stroke="%s" stroke-width="%d" stroke-linejoin="round" stroke-linecap="round"/>'
             % (top, top + 8, 100 + 46, top + 8, 100 + 46, top + 40, EDGE, arm))
    roll_y = top + 40
    if axes == 3:
        p.append('<circle cx="146" cy="%d" r="13" fill="url(#b)" %s/>' % (roll_y, stroke))
        p.append('<circle cx="146" cy="%d" r="5" fill="%s"/>' % (roll_y, accent))
        p.append('<path d="M146 %d L146 %d L54 %d L54 %d" fill="none" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>'
                 % (roll_y + 13, roll_y + 24, roll_y + 24, roll_y + 6, EDGE, arm))
        tilt_y = roll_y + 6
    else:
        tilt_y = roll_y
        p.append('<path d="M146 %d L54 %d L54 %d" fill="none" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>'
                 % (roll_y, roll_y, roll_y - 10, EDGE, arm))
        tilt_y = roll_y - 10
    # Tilt motor and camera
    cw, ch = cam
    cx0 = 100 - cw / 2
    p.append('<circle cx="54" cy="%d" r="11" fill="url(#b)" %s/>' % (tilt_y, stroke))
    p.append('<circle cx="54" cy="%d" r="4" fill="%s"/>' % (tilt_y, accent))
    cam_y = tilt_y - ch / 2
    p.append('<rect x="%.1f" y="%.1f" width="%d" height="%d" rx="5" fill="#10181b" stroke="%s" stroke-width="2"/>'
             % (cx0, cam_y, cw, ch, WHITE))
    lens_r = min(cw, ch) * 0.32
    p.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="%s" stroke-width="2"/>'
             % (100 + cw * 0.12, tilt_y, lens_r, TEAL, CYAN))
    p.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" fill-opacity="0.5"/>'
             % (100 + cw * 0.12 - lens_r * 0.3, tilt_y - lens_r * 0.3, lens_r * 0.3, WHITE))
    p.append('<rect x="%.1f" y="%.1f" width="8" height="4" rx="1" fill="%s"/>' % (cx0 + 5, cam_y + 4, accent))
    # Handles for handheld models.
    if mount in ("handle", "dual", "ring"):
        p.append('<rect x="90" y="6" width="20" height="%d" rx="4" fill="url(#b)" %s/>' % (pan_y - 4, stroke))
        if mount == "dual":
            p.append('<path d="M40 12 L160 12" stroke="%s" stroke-width="6" stroke-linecap="round"/>' % EDGE)
            p.append('<rect x="28" y="6" width="14" height="40" rx="6" fill="url(#b)" %s/>' % stroke)
            p.append('<rect x="158" y="6" width="14" height="40" rx="6" fill="url(#b)" %s/>' % stroke)
        if mount == "ring":
            p.append('<ellipse cx="100" cy="14" rx="70" ry="9" fill="none" stroke="%s" stroke-width="5"/>' % EDGE)
    if still:
        p.append('<rect x="10" y="188" width="180" height="2" fill="%s" fill-opacity="0.4"/>' % CYAN)
    return svg(200, 200, "\n".join(p))


# picture name: mount, axes, camera (w, h), accent, arm width, still
MODELS = {
    "wren_sm": ("top", 3, (44, 32), CYAN, 6, False), "dunlin": ("handle", 3, (66, 44), "#f5a623", 8, False),
    "egret": ("handle", 3, (76, 50), CYAN, 9, False), "gannet": ("top", 3, (80, 54), "#f5a623", 10, False),
    "fulmar": ("top", 3, (62, 42), WHITE, 7, False), "wren_f": ("top", 3, (40, 30), "#7ed321", 6, False),
    "wren_u": ("top", 3, (48, 36), CYAN, 6, False), "wren_vovez": ("top", 3, (50, 38), RED, 6, False),
    "avocet": ("dual", 3, (70, 46), "#f5a623", 9, True), "curlew": ("ring", 3, (86, 56), CYAN, 10, True),
    "ibis": ("box", 3, (56, 40), CYAN, 7, False), "wren_pe": ("top", 3, (46, 34), "#bd10e0", 6, False),
    "wren_s": ("top", 3, (38, 28), CYAN, 5, False), "egret_pe": ("handle", 3, (76, 50), "#bd10e0", 9, False),
    "lapwing": ("box", 3, (64, 40), "#7ed321", 8, False), "egret_2axis": ("top", 2, (76, 50), CYAN, 9, False),
    "kiwi": ("top", 3, (34, 26), "#7ed321", 5, False), "skua": ("box", 3, (60, 44), RED, 8, False),
    "wren_we": ("top", 3, (46, 34), "#4a90e2", 6, False), "ibis_2axis": ("box", 2, (56, 40), CYAN, 7, False),
    "merlin": ("box", 3, (58, 42), "#f8e71c", 8, False), "wren_q": ("top", 3, (44, 32), "#f8e71c", 6, False),
    "jacana": ("box", 3, (72, 40), CYAN, 8, False), "wren_lr": ("top", 3, (48, 34), "#4a90e2", 6, False),
    "wren_sc": ("top", 3, (46, 32), "#7ed321", 6, False), "wren_mr": ("top", 3, (52, 36), "#f5a623", 7, False),
    "petrel": ("box", 3, (58, 42), "#4a90e2", 8, False), "osprey": ("box", 3, (70, 48), WHITE, 9, False),
    "wren_cg_t2": ("top", 2, (46, 34), "#bd10e0", 6, False), "nightjar": ("box", 3, (54, 40), "#9013fe", 8, False),
    "plover": ("box", 3, (54, 40), GRAY, 7, False),
}


# ---- icons --------------------------------------------------------------
def icon(body, size=64):
    return svg(size, size, body)


ICONS = {
    "lock": '<rect x="14" y="28" width="36" height="28" rx="4" fill="none" stroke="%s" stroke-width="4"/>'
            '<path d="M22 28 V20 a10 10 0 0 1 20 0 V28" fill="none" stroke="%s" stroke-width="4"/>'
            '<circle cx="32" cy="42" r="4" fill="%s"/>' % (CYAN, CYAN, CYAN),
    "follow": '<path d="M10 44 Q32 10 54 44" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
              '<polygon points="54,50 46,36 60,38" fill="%s"/><circle cx="32" cy="46" r="6" fill="%s"/>' % (CYAN, CYAN, CYAN),
    "mapping": '<polygon points="8,16 24,10 40,16 56,10 56,48 40,54 24,48 8,54" fill="none" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
               '<line x1="24" y1="10" x2="24" y2="48" stroke="%s" stroke-width="2"/><line x1="40" y1="16" x2="40" y2="54" stroke="%s" stroke-width="2"/>'
               '<circle cx="32" cy="32" r="5" fill="%s"/>' % (CYAN, CYAN, CYAN, WHITE),
    "power": '<path d="M20 18 A18 18 0 1 0 44 18" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
             '<line x1="32" y1="8" x2="32" y2="32" stroke="%s" stroke-width="5" stroke-linecap="round"/>' % (CYAN, CYAN),
    "serial": '<rect x="22" y="6" width="20" height="22" rx="2" fill="none" stroke="%s" stroke-width="3"/>'
              '<rect x="27" y="11" width="4" height="5" fill="%s"/><rect x="33" y="11" width="4" height="5" fill="%s"/>'
              '<rect x="18" y="28" width="28" height="14" rx="3" fill="%s"/><path d="M32 42 V58" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
              % (CYAN, CYAN, CYAN, CYAN, CYAN),
    "wifi": '<path d="M8 26 Q32 4 56 26" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
            '<path d="M16 35 Q32 20 48 35" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
            '<path d="M24 44 Q32 36 40 44" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
            '<circle cx="32" cy="53" r="4" fill="%s"/>' % (CYAN, CYAN, CYAN, CYAN),
    "battery": None, "battery_error": None,
    "camera": '<rect x="8" y="20" width="48" height="32" rx="5" fill="none" stroke="%s" stroke-width="3"/>'
              '<rect x="22" y="12" width="20" height="10" rx="2" fill="%s"/><circle cx="32" cy="36" r="10" fill="none" stroke="%s" stroke-width="3"/>'
              '<circle cx="32" cy="36" r="4" fill="%s"/>' % (CYAN, CYAN, CYAN, WHITE),
    "star": '<polygon points="32,4 39,24 60,24 43,37 49,58 32,45 15,58 21,37 4,24 25,24" fill="#f8e71c"/>',
    "fullscreen": ''.join('<path d="%s" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>' % (d, CYAN)
                          for d in ("M8 22 V8 H22", "M42 8 H56 V22", "M56 42 V56 H42", "M22 56 H8 V42")),
    "settings": '<circle cx="32" cy="32" r="10" fill="none" stroke="%s" stroke-width="4"/>' % CYAN
                + ''.join('<rect x="29" y="4" width="6" height="12" rx="2" fill="%s" transform="rotate(%d 32 32)"/>' % (CYAN, a)
                          for a in range(0, 360, 45)),
    "updater": '<path d="M50 22 A20 20 0 1 0 52 40" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
               '<polygon points="56,10 56,28 40,22" fill="%s"/><path d="M32 22 V38 M24 32 L32 40 L40 32" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
               % (CYAN, CYAN, WHITE),
}


def battery(error):
    colour = RED if error else CYAN
    body = ('<rect x="4" y="12" width="84" height="40" rx="6" fill="none" stroke="%s" stroke-width="4"/>'
            '<rect x="90" y="24" width="6" height="16" rx="2" fill="%s"/>' % (colour, colour))
    if error:
        body += '<path d="M46 18 V36" stroke="%s" stroke-width="6" stroke-linecap="round"/><circle cx="46" cy="45" r="3.5" fill="%s"/>' % (RED, RED)
    else:
        body += ''.join('<rect x="%d" y="18" width="20" height="28" rx="2" fill="%s"/>' % (10 + i * 25, CYAN) for i in range(3))
    return svg(100, 64, body)


def logo_ostra():
    ring = ('<circle cx="60" cy="60" r="44" fill="none" stroke="%s" stroke-width="6"/>'
            '<ellipse cx="60" cy="60" rx="44" ry="16" fill="none" stroke="%s" stroke-width="3" transform="rotate(-25 60 60)"/>'
            '<circle cx="60" cy="60" r="12" fill="%s"/>' % (CYAN, WHITE, CYAN))
    text = ('<text x="124" y="78" font-family="sans-serif" font-size="56" font-weight="bold" fill="%s" letter-spacing="6">OSTRA</text>'
            % WHITE)
    return svg(360, 120, ring + text)


def background(kind):
    if kind == "wren_u":
        body = ('<path d="M40 200 C120 60 260 40 360 120 C280 110 220 140 180 200 Z" fill="%s"/>'
                '<path d="M180 200 C230 150 300 150 360 170 C300 190 250 220 220 260 Z" fill="%s" fill-opacity="0.7"/>'
                '<text x="200" y="330" text-anchor="middle" font-family="sans-serif" font-size="72" font-weight="bold" fill="%s">WREN U</text>'
                % (CYAN, CYAN, CYAN))
    else:
        body = ('<circle cx="200" cy="180" r="130" fill="none" stroke="%s" stroke-width="18"/>'
                '<ellipse cx="200" cy="180" rx="130" ry="46" fill="none" stroke="%s" stroke-width="10" transform="rotate(-25 200 180)"/>'
                '<circle cx="200" cy="180" r="36" fill="%s"/>'
                '<text x="200" y="370" text-anchor="middle" font-family="sans-serif" font-size="56" font-weight="bold" fill="%s" letter-spacing="8">KORVEL</text>'
                % (CYAN, CYAN, CYAN, CYAN))
    return svg(400, 400, body)


def main():
    write("image/gauge_back.svg", gauge_back())
    for k in ("tilt", "roll", "pan"):
        write("image/needle_%s.svg" % k, needle(k))
    for name, args in MODELS.items():
        write("image/models/%s.svg" % name, model_picture(*args))
    for name, body in ICONS.items():
        if body is not None:
            write("icons/%s.svg" % name, icon(body))
    write("icons/battery.svg", battery(False))
    write("icons/battery_error.svg", battery(True))
    write("image/logo_ostra.svg", logo_ostra())
    write("image/background_default.svg", background("default"))
    write("image/background_wren_u.svg", background("wren_u"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
