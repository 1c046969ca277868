#!/usr/bin/env python3
"""Writes the client's icon set as SVG sources into svg/.

Every icon is drawn on a 24 x 24 grid with one stroke weight and palette, so the set stays
consistent; render_icons.cpp turns the sources into the PNG files (1x and @2x) that the resource
file src/widgets/vexa_widgets.qrc lists (this script rewrites that file too). All artwork here is
drawn for this project. Regenerate:
    python3 make_icons.py
    g++ -std=c++17 -fPIC render_icons.cpp $(pkg-config --cflags --libs Qt6Svg Qt6Gui) -o /tmp/ri
    QT_QPA_PLATFORM=offscreen /tmp/ri svg res
"""
import os
import re

FG = "#e6e6e6"
DIM = "#9a9a9a"
GREEN = "#5fd068"
RED = "#e5533d"
ORANGE = "#f39a2b"
BLUE = "#4aa3ff"
YELLOW = "#f5d33c"


HALO = "#25262b"


def halo(body):
    """The same shapes, wider and dark: keeps light glyphs readable on light backgrounds."""
    body = re.sub(r'stroke="(?!none)[^"]*"', f'stroke="{HALO}"', body)
    body = re.sub(r'fill="(?!none)[^"]*"', f'fill="{HALO}"', body)
    body = re.sub(r'stroke-width="([0-9.]+)"',
                  lambda m: f'stroke-width="{float(m.group(1)) + 1.8:.1f}"', body)
    body = body.replace('stroke="none"', f'stroke="{HALO}" stroke-width="1.8"')
    body = body.replace('fill-opacity', 'data-fo').replace('stroke-dasharray', 'data-da')
    return f'<g stroke="{HALO}" stroke-width="3.4" opacity="0.9">{body}</g>'


def svg(body, w=24, h=24, outline=True):
    if outline:
        body = halo(body) + body
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}" fill="none" stroke="{FG}" stroke-width="1.6" '
            f'stroke-linecap="round" stroke-linejoin="round">{body}</svg>\n')


def dot(color, cx=18.5, cy=18.5, r=3.6):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{color}" stroke="#2a2a2e" '
            f'stroke-width="1.2"/>')


# --- building blocks -------------------------------------------------------------------------
def chevron(direction, color=FG):
    pts = {
        "left": "14,6 8,12 14,18", "right": "10,6 16,12 10,18",
        "up": "6,14 12,8 18,14", "down": "6,10 12,16 18,10",
        "upperleft": "8,15 8,8 15,8", "upperright": "9,8 16,8 16,15",
        "lowerleft": "8,9 8,16 15,16", "lowerright": "9,16 16,16 16,9",
    }[direction]
    return f'<polyline points="{pts}" stroke="{color}" stroke-width="2.2"/>'


def grid(rows, cols, big=None):
    x0, y0, w, h = 3, 4, 18, 16
    body = f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" rx="1.5"/>'
    if big:
        # one large pane of big x big cells in the top-left corner, small panes around it
        bw, bh = w * big / cols, h * big / rows
        body += f'<rect x="{x0}" y="{y0}" width="{bw:.2f}" height="{bh:.2f}" fill="{BLUE}" ' \
                f'fill-opacity="0.35" stroke="none"/>'
        for c in range(big, cols):
            x = x0 + w * c / cols
            body += f'<line x1="{x:.2f}" y1="{y0}" x2="{x:.2f}" y2="{y0 + h}" stroke-width="1"/>'
        for r in range(big, rows):
            y = y0 + h * r / rows
            body += f'<line x1="{x0}" y1="{y:.2f}" x2="{x0 + w}" y2="{y:.2f}" stroke-width="1"/>'
        body += f'<line x1="{x0 + bw:.2f}" y1="{y0}" x2="{x0 + bw:.2f}" y2="{y0 + bh:.2f}" ' \
                f'stroke-width="1"/>'
        body += f'<line x1="{x0}" y1="{y0 + bh:.2f}" x2="{x0 + bw:.2f}" y2="{y0 + bh:.2f}" ' \
                f'stroke-width="1"/>'
        for c in range(1, big):
            x = x0 + w * c / cols
            body += f'<line x1="{x:.2f}" y1="{y0 + bh:.2f}" x2="{x:.2f}" y2="{y0 + h}" ' \
                    f'stroke-width="1"/>'
        for r in range(1, big):
            y = y0 + h * r / rows
            body += f'<line x1="{x0 + bw:.2f}" y1="{y:.2f}" x2="{x0 + w}" y2="{y:.2f}" ' \
                    f'stroke-width="1"/>'
        return body
    sw = 1 if rows * cols > 16 else 1.3
    for c in range(1, cols):
        x = x0 + w * c / cols
        body += f'<line x1="{x:.2f}" y1="{y0}" x2="{x:.2f}" y2="{y0 + h}" stroke-width="{sw}"/>'
    for r in range(1, rows):
        y = y0 + h * r / rows
        body += f'<line x1="{x0}" y1="{y:.2f}" x2="{x0 + w}" y2="{y:.2f}" stroke-width="{sw}"/>'
    return body


CAMERA = ('<rect x="2.5" y="7" width="13" height="10" rx="2"/>'
          '<path d="M15.5 10.5 L21 7.5 V16.5 L15.5 13.5"/>')
RECORDER = ('<rect x="2.5" y="6" width="19" height="11" rx="1.8"/>'
            '<line x1="5.5" y1="14" x2="12" y2="14"/><circle cx="17.5" cy="10" r="1" fill="#e6e6e6"/>'
            '<line x1="6" y1="19.5" x2="18" y2="19.5"/>')
FOLDER = '<path d="M3 7 V18 H21 V9 H11 L9 7 Z"/>'
MAGNIFIER = '<circle cx="10.5" cy="10.5" r="6"/><line x1="15" y1="15" x2="20.5" y2="20.5" stroke-width="2.2"/>'
SPEAKER = '<path d="M4 9.5 H7.5 L12 5.5 V18.5 L7.5 14.5 H4 Z"/>'
WAVES = '<path d="M15 9 Q17 12 15 15"/><path d="M17.5 6.5 Q21.5 12 17.5 17.5"/>'
MUTE = f'<line x1="15" y1="9" x2="21" y2="15" stroke="{RED}"/><line x1="21" y1="9" x2="15" y2="15" stroke="{RED}"/>'
PHOTO = ('<path d="M3 8 H7 L8.5 5.5 H15.5 L17 8 H21 V19 H3 Z"/>'
         '<circle cx="12" cy="13" r="3.6"/>')
PLAY = f'<path d="M8 5.5 L19 12 L8 18.5 Z" fill="{FG}"/>'
STOP = f'<rect x="6.5" y="6.5" width="11" height="11" rx="1" fill="{FG}"/>'
PAUSE = f'<rect x="7" y="6" width="3.4" height="12" fill="{FG}" stroke="none"/>' \
        f'<rect x="13.6" y="6" width="3.4" height="12" fill="{FG}" stroke="none"/>'
CLOSE = '<line x1="7" y1="7" x2="17" y2="17" stroke-width="2"/><line x1="17" y1="7" x2="7" y2="17" stroke-width="2"/>'
PERSON = '<circle cx="12" cy="8.5" r="3.8"/><path d="M4.5 20 Q5.5 13.5 12 13.5 Q18.5 13.5 19.5 20"/>'
PLUS = '<line x1="12" y1="5" x2="12" y2="19" stroke-width="2"/><line x1="5" y1="12" x2="19" y2="12" stroke-width="2"/>'
MINUS = '<line x1="5" y1="12" x2="19" y2="12" stroke-width="2"/>'
TRASH = ('<path d="M5 7 H19"/><path d="M10 7 V4.5 H14 V7"/>'
         '<path d="M6.5 7 L7.5 20 H16.5 L17.5 7"/><line x1="10" y1="10.5" x2="10" y2="16.5"/>'
         '<line x1="14" y1="10.5" x2="14" y2="16.5"/>')
PENCIL = '<path d="M5 19 L5.8 15.2 L15.5 5.5 L18.5 8.5 L8.8 18.2 Z"/><line x1="13.5" y1="7.5" x2="16.5" y2="10.5"/>'
INFO = '<circle cx="12" cy="12" r="8.5"/><line x1="12" y1="11" x2="12" y2="16.5" stroke-width="2"/><circle cx="12" cy="7.8" r="0.6" fill="#e6e6e6"/>'
GEAR = ('<circle cx="12" cy="12" r="3"/>'
        '<path d="M12 3.5 L13.4 6 L16.2 5.2 L16.6 8 L19.3 9 L18.2 11.7 L20 14 L17.5 15.3 '
        'L17.2 18.2 L14.4 17.8 L12.8 20.3 L11 18 L8.2 19 L7.5 16.2 L4.8 15.2 L6 12.5 '
        'L4.3 10.2 L6.8 8.9 L7.2 6 L10 6.5 Z"/>')
BELL = '<path d="M6 17 V11 Q6 5.5 12 5.5 Q18 5.5 18 11 V17 L19.5 18.5 H4.5 Z"/><path d="M10 20.5 Q12 22 14 20.5"/>'
DOC = '<path d="M6 3.5 H14 L18.5 8 V20.5 H6 Z"/><path d="M14 3.5 V8 H18.5"/><line x1="9" y1="12" x2="15.5" y2="12"/><line x1="9" y1="15.5" x2="15.5" y2="15.5"/>'
LIST = ''.join(f'<line x1="9" y1="{y}" x2="20" y2="{y}"/><circle cx="5" cy="{y}" r="0.9" fill="{FG}"/>'
               for y in (6.5, 12, 17.5))
EYE = '<path d="M2.5 12 Q12 3.5 21.5 12 Q12 20.5 2.5 12 Z"/><circle cx="12" cy="12" r="3"/>'
LOCK = '<rect x="5" y="10.5" width="14" height="10" rx="1.5"/><path d="M8 10.5 V7.5 Q8 3.5 12 3.5 Q16 3.5 16 7.5 V10.5"/><line x1="12" y1="14" x2="12" y2="17"/>'
PIN = '<path d="M12 21 Q5 13.5 5 9.5 Q5 3 12 3 Q19 3 19 9.5 Q19 13.5 12 21 Z"/><circle cx="12" cy="9.5" r="2.6"/>'
MAP = '<path d="M3 6 L9 4 L15 6 L21 4 V18 L15 20 L9 18 L3 20 Z"/><line x1="9" y1="4" x2="9" y2="18"/><line x1="15" y1="6" x2="15" y2="20"/>'
SLIDERS = ''.join(f'<line x1="4" y1="{y}" x2="20" y2="{y}"/><circle cx="{x}" cy="{y}" r="2" fill="#2a2a2e"/>'
                  for x, y in ((8, 6.5), (15, 12), (10, 17.5)))
DOWNLOAD = '<path d="M12 4 V15"/><polyline points="7.5,10.5 12,15 16.5,10.5"/><path d="M4.5 16 V20 H19.5 V16"/>'
UPLOAD = '<path d="M12 15 V4"/><polyline points="7.5,8.5 12,4 16.5,8.5"/><path d="M4.5 16 V20 H19.5 V16"/>'
FULLSCREEN = ('<polyline points="4,9 4,4 9,4"/><polyline points="15,4 20,4 20,9"/>'
              '<polyline points="20,15 20,20 15,20"/><polyline points="9,20 4,20 4,15"/>')
SUN = '<circle cx="12" cy="12" r="4"/>' + ''.join(
    f'<line x1="{12 + 6.5 * c:.2f}" y1="{12 + 6.5 * s:.2f}" x2="{12 + 8.8 * c:.2f}" y2="{12 + 8.8 * s:.2f}"/>'
    for c, s in ((1, 0), (0.707, 0.707), (0, 1), (-0.707, 0.707), (-1, 0), (-0.707, -0.707),
                 (0, -1), (0.707, -0.707)))
CONTRAST = f'<circle cx="12" cy="12" r="8.5"/><path d="M12 3.5 A8.5 8.5 0 0 1 12 20.5 Z" fill="{FG}"/>'
DROP = f'<path d="M12 3.5 Q19 11.5 19 14.5 Q19 20.5 12 20.5 Q5 20.5 5 14.5 Q5 11.5 12 3.5 Z"/><path d="M8.5 14.5 Q8.5 17.5 11.5 17.5" stroke="{BLUE}"/>'
PALETTE = (f'<path d="M12 3.5 Q20.5 3.5 20.5 11 Q20.5 15 16.5 15 H14.5 Q13 15 13.5 17 Q14.5 20.5 12 20.5 '
           f'Q3.5 20.5 3.5 12 Q3.5 3.5 12 3.5 Z"/><circle cx="8" cy="10" r="1.3" fill="{RED}" stroke="none"/>'
           f'<circle cx="12" cy="7.2" r="1.3" fill="{GREEN}" stroke="none"/>'
           f'<circle cx="16" cy="10" r="1.3" fill="{BLUE}" stroke="none"/>')
RULER = ''.join(f'<line x1="{x}" y1="{8 if i % 2 else 6}" x2="{x}" y2="11"/>' for i, x in enumerate(range(4, 21, 4))) + \
    '<rect x="2.5" y="11" width="19" height="7" rx="1"/>'


def zoom_glass(sign):
    inner = '<line x1="8" y1="10.5" x2="13" y2="10.5"/>'
    if sign == "+":
        inner += '<line x1="10.5" y1="8" x2="10.5" y2="13"/>'
    return MAGNIFIER + inner


def corner_sign(sign, color=FG):
    s = f'<line x1="15.5" y1="19" x2="21.5" y2="19" stroke="{color}" stroke-width="2"/>'
    if sign == "+":
        s += f'<line x1="18.5" y1="16" x2="18.5" y2="22" stroke="{color}" stroke-width="2"/>'
    return s


FOCUS = '<circle cx="11" cy="11" r="7"/><circle cx="11" cy="11" r="3" stroke-dasharray="2 1.4"/>'
IRIS = ('<circle cx="11" cy="11" r="7.5"/><path d="M11 3.5 L13 9 M18.5 11 L13 12.5 M11 18.5 L9.2 13 '
        'M3.5 11 L9 9.5"/>')


ICONS = {}


def add(name, body, w=24, h=24):
    ICONS[name] = svg(body, w, h)


# window and dialog chrome
add("dialog-closebutton", CLOSE)
add("closebutton", CLOSE)
add("minbutton", '<line x1="6" y1="17" x2="18" y2="17" stroke-width="2"/>')
add("maxbutton", '<rect x="5.5" y="5.5" width="13" height="13" rx="1"/><line x1="5.5" y1="8.5" x2="18.5" y2="8.5"/>')
add("menubutton", '<line x1="5" y1="7" x2="19" y2="7" stroke-width="2"/><line x1="5" y1="12" x2="19" y2="12" stroke-width="2"/><line x1="5" y1="17" x2="19" y2="17" stroke-width="2"/>')
add("lockbutton", LOCK)
add("statusbarhide", chevron("down"))
add("show", chevron("right"))
add("hide", chevron("left"))
add("show-up", chevron("up"))
add("hide-down", chevron("down"))
add("showorhide", EYE)
add("doubel_up", '<polyline points="6,12 12,6 18,12" stroke-width="2"/><polyline points="6,18 12,12 18,18" stroke-width="2"/>')
ICONS["combo-down"] = svg(chevron("down", "#4a4d58"), outline=False)
# the up step of the spin fields; their down step is the combo arrow
ICONS["spin-up"] = svg(chevron("up", "#4a4d58"), outline=False)


def step(n, done):
    """Step image of the wizard's progress indicator: done steps filled, pending ones hollow."""
    if done:
        return svg(f'<circle cx="12" cy="12" r="9.5" fill="{BLUE}" stroke="#2c64b0"/>'
                   f'<text x="12" y="16.3" font-family="sans-serif" font-size="12" '
                   f'font-weight="bold" fill="#ffffff" stroke="none" text-anchor="middle">{n}</text>',
                   outline=False)
    return svg(f'<circle cx="12" cy="12" r="9.5" fill="#f2f3f6" stroke="#8a8c95"/>'
               f'<text x="12" y="16.3" font-family="sans-serif" font-size="12" font-weight="bold" '
               f'fill="#6b6d75" stroke="none" text-anchor="middle">{n}</text>', outline=False)


ICONS["1-w"] = step(1, True)
ICONS["2-w"] = step(2, True)
ICONS["2-b"] = step(2, False)
# the arrow between two steps: reached (blue) or not yet (gray)
ICONS["arrow-w"] = svg(f'<line x1="3" y1="12" x2="19" y2="12" stroke="{BLUE}" stroke-width="2.2"/>'
                       f'<polyline points="14,7 19,12 14,17" stroke="{BLUE}" stroke-width="2.2"/>',
                       outline=False)
ICONS["arrow-b"] = svg('<line x1="3" y1="12" x2="19" y2="12" stroke="#8a8c95" stroke-width="2.2"/>'
                       '<polyline points="14,7 19,12 14,17" stroke="#8a8c95" stroke-width="2.2"/>',
                       outline=False)
add("right", chevron("right"))
add("serch", MAGNIFIER)
add("right_top_search", MAGNIFIER)
add("right_middle_middle", chevron("right"))
add("right_bottom_middle", chevron("down"))
add("info", INFO)
add("contact_us", '<rect x="3" y="5.5" width="18" height="13" rx="1.5"/><polyline points="3.5,6.5 12,13 20.5,6.5"/>')
add("contact_us_fre", '<rect x="3" y="5.5" width="18" height="13" rx="1.5"/><polyline points="3.5,6.5 12,13 20.5,6.5"/>')

# pages of the main window
add("controlpanel", '<rect x="4" y="4" width="7" height="7" rx="1"/><rect x="13" y="4" width="7" height="7" rx="1"/><rect x="4" y="13" width="7" height="7" rx="1"/><rect x="13" y="13" width="7" height="7" rx="1"/>')
add("mainview", CAMERA)
add("playback", '<circle cx="12" cy="12" r="8.5"/><path d="M10 8.5 L16 12 L10 15.5 Z" fill="#e6e6e6"/>')
add("import", '<path d="M12 3.5 V13"/><polyline points="8,9 12,13 16,9"/>' + '<path d="M4 12 V20 H20 V12"/>')
add("log", LIST)
add("account", PERSON)
add("device", RECORDER + dot(GREEN))
add("file", DOC)
add("filemanagement", FOLDER + '<line x1="7" y1="13" x2="17" y2="13"/>')
add("emap", MAP)
add("emap-manager", MAP + dot(BLUE))
add("video", '<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M10 9 L15 12 L10 15 Z" fill="#e6e6e6"/>')
add("alarmconfig", BELL)
# tiles of the control panel
add("system", GEAR)
add("alarm-config", BELL + dot(ORANGE))
add("local_playback", FOLDER + '<path d="M10 10.5 L15 13 L10 15.5 Z" fill="#e6e6e6"/>')
add("local_record_schedule", '<rect x="3.5" y="5" width="17" height="15" rx="1.5"/>'
    '<line x1="3.5" y1="9.5" x2="20.5" y2="9.5"/><line x1="8" y1="3" x2="8" y2="7"/>'
    '<line x1="16" y1="3" x2="16" y2="7"/>' + dot(RED, 15.5, 15.5, 3.2))
add("remote-config", GEAR)
# sections of the remote configuration dialog's page list
add("remote_Display", '<rect x="3" y="4.5" width="18" height="12" rx="1.5"/>'
    '<line x1="12" y1="16.5" x2="12" y2="19.5"/><line x1="8" y1="19.5" x2="16" y2="19.5"/>')
add("remote_Record", f'<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="4" fill="{RED}" stroke="none"/>')
add("remote_Network", '<rect x="9" y="3.5" width="6" height="5" rx="1"/><rect x="3" y="15.5" width="6" height="5" rx="1"/>'
    '<rect x="15" y="15.5" width="6" height="5" rx="1"/><path d="M12 8.5 V12 M6 15.5 V12 H18 V15.5"/>')
add("remote_Alarm", BELL + dot(ORANGE))
add("remote_Device", RECORDER)
add("remote_System", GEAR)
add("remote_Advanced", SLIDERS)
add("remote_In_Analysis", MAGNIFIER + dot(BLUE))
add("backup", UPLOAD)
add("control", SLIDERS)
add("controlbutton", SLIDERS)
add("clearinfo", TRASH)
add("deviceitems", RECORDER)

# device tree
add("addgroup", FOLDER)
add("device-logout", RECORDER + dot(DIM))
add("device-offline", RECORDER + dot(RED))
add("channel", CAMERA)
add("channel-disconnect", f'<g stroke="{DIM}">{CAMERA}</g>')
add("channel-preview", CAMERA + dot(GREEN))
add("channel-offline-on-preview", CAMERA + dot(RED))
add("channle-alarm", CAMERA + dot(ORANGE))
add("add", PLUS)
add("delete", TRASH)
add("delete-icon", TRASH)
add("modify", PENCIL)
add("importgroup", FOLDER + '<path d="M12 10 V16"/><polyline points="9.5,13.5 12,16 14.5,13.5"/>')
add("add-online-device", RECORDER + f'<g stroke="{GREEN}">' + '<line x1="18.5" y1="15.5" x2="18.5" y2="21.5" stroke-width="2"/><line x1="15.5" y1="18.5" x2="21.5" y2="18.5" stroke-width="2"/></g>')
add("ipc_add", CAMERA + corner_sign("+", GREEN))
add("ipc_delete", CAMERA + corner_sign("-", RED))
add("ipc_edit", CAMERA + dot(BLUE))
add("ipc_on", CAMERA + dot(GREEN))
add("ipc_off", CAMERA + dot(DIM))

# live view
add("mainview-play", PLAY)
add("mainview-stop", STOP)
add("mainview-prev", chevron("left"))
add("mainview-next", chevron("right"))
add("mainview-fullscreen", FULLSCREEN)
add("mainview-fullscreen_2", FULLSCREEN)
add("mainview_HD", '<rect x="2.5" y="6" width="19" height="12" rx="2"/><text x="12" y="15.5" font-family="sans-serif" font-size="8" font-weight="bold" fill="#e6e6e6" stroke="none" text-anchor="middle">HD</text>')
add("mainview_SD", '<rect x="2.5" y="6" width="19" height="12" rx="2"/><text x="12" y="15.5" font-family="sans-serif" font-size="8" font-weight="bold" fill="#e6e6e6" stroke="none" text-anchor="middle">SD</text>')
add("mainview_status", '<polyline points="3,16 8,10 12,14 17,6 21,10"/>')
add("auto-switch-screen", '<path d="M5 9 A7.5 7.5 0 0 1 18.5 8"/><polyline points="19,3.5 18.5,8 14,7.5"/><path d="M19 15 A7.5 7.5 0 0 1 5.5 16"/><polyline points="5,20.5 5.5,16 10,16.5"/>')
add("preview-video-drag", CAMERA)
add("Local-preview-video-drag", CAMERA)
layouts = {
    "mainview-layout1": (1, 1, None), "mainview-layout4_2": (2, 2, None),
    "mainview-layout6": (3, 3, 2), "mainview-layout8": (4, 4, 3), "mainview-layout9": (3, 3, None),
    "mainview-layout10": (4, 4, 2), "mainview-layout10-1": (4, 4, 2),
    "mainview-layout13": (4, 4, 2), "mainview-layout13-1": (4, 4, 2),
    "mainview-layout14": (4, 4, 2), "mainview-layout16": (4, 4, None),
    "mainview-layout17": (5, 5, 3), "mainview-layout19": (5, 5, 2), "mainview-layout22": (5, 5, 2),
    "mainview-layout25": (5, 5, None), "mainview-layout32": (6, 6, 2),
    "mainview-layout64": (8, 8, None), "mainview-layout128": (8, 16, None),
    "playback-layout1": (1, 1, None), "playback-layout4": (2, 2, None),
}
for name, (r, c, big) in layouts.items():
    add(name, grid(r, c, big))

# PTZ
for d in ("up", "left", "right", "upperleft", "upperright", "lowerleft", "lowerright"):
    add(f"mainview_ptz_{d}", chevron(d))
add("mainview_ptz_lower", chevron("down"))
# the captions of the lens rows (focus, iris) in the middle column, between their - and +
add("mainview_ptz_rightmiddle", f'<g transform="translate(1 1)">{FOCUS}</g>')
add("mainview_ptz_rightdown", f'<g transform="translate(1 1)">{IRIS}</g>')
add("mainview_ptz", '<circle cx="12" cy="12" r="8.5"/>' + ''.join(
    f'<path d="{p}" fill="#e6e6e6" stroke="none"/>' for p in
    ("M12 4.5 L14 7.5 H10 Z", "M12 19.5 L14 16.5 H10 Z", "M4.5 12 L7.5 10 V14 Z", "M19.5 12 L16.5 10 V14 Z")))
add("mainview_ptz_13", chevron("left"))
add("mainview_ptz_16", chevron("right"))
add("mainview_ptz_plus", PLUS)
add("mainview_ptz_minus", MINUS)
add("mainview_ptz_amplifition", zoom_glass("+"))
add("mainview_ptz_eas", zoom_glass("-"))
add("mainview_ptz_light", f'<path d="M9 17 H15 M9.5 20 H14.5" /><path d="M8.5 15 Q5.5 12.5 5.5 9.5 Q5.5 3.5 12 3.5 Q18.5 3.5 18.5 9.5 Q18.5 12.5 15.5 15 Z" fill="{YELLOW}" fill-opacity="0.6"/>')
add("mainview_ptz_nonelight", '<path d="M9 17 H15 M9.5 20 H14.5" /><path d="M8.5 15 Q5.5 12.5 5.5 9.5 Q5.5 3.5 12 3.5 Q18.5 3.5 18.5 9.5 Q18.5 12.5 15.5 15 Z"/>')
add("mainview_ptz_wiperleft", '<path d="M4 18 A9 9 0 0 1 20 18"/><line x1="12" y1="18" x2="6" y2="11" stroke-width="2"/>')
add("mainview_ptz_wiperright", '<path d="M4 18 A9 9 0 0 1 20 18"/><line x1="12" y1="18" x2="18" y2="11" stroke-width="2"/>')
add("mainview_ptz_rotation", '<path d="M19 12 A7 7 0 1 1 16 6.3"/><polyline points="16.5,2.5 16,6.5 20,7"/>')
add("mainview_ptz_positioning", '<circle cx="12" cy="12" r="6"/><line x1="12" y1="2.5" x2="12" y2="7"/><line x1="12" y1="17" x2="12" y2="21.5"/><line x1="2.5" y1="12" x2="7" y2="12"/><line x1="17" y1="12" x2="21.5" y2="12"/>')
add("mainview_ptz_pen", PENCIL)
add("mainview_ptz_start", PLAY)
add("mainview_ptz_stop", STOP)
add("mainview_ptz_pattren_video", '<circle cx="6" cy="17" r="2"/><circle cx="18" cy="7" r="2"/><path d="M7.5 15.5 Q9 8 12 12 Q15 16 16.5 8.5" stroke-dasharray="2 1.5"/>')
add("mainview_ptz_preset_informatiom", INFO)
add("Ptz_Zoom+", zoom_glass("+"))
add("Ptz_Zoom-", zoom_glass("-"))
add("Ptz_focus+", FOCUS + corner_sign("+"))
add("Ptz_Focus-", FOCUS + corner_sign("-"))
add("Ptz_IRIS+", IRIS + corner_sign("+"))
add("Ptz_IRIS-", IRIS + corner_sign("-"))
add("Speed", '<path d="M4 17 A8.5 8.5 0 1 1 20 17"/><line x1="12" y1="15" x2="16.5" y2="9" stroke-width="2"/>')

# colour panel
add("rgb-brightness", SUN)
add("rgb-contrast", CONTRAST)
add("rgb-saturation", DROP)
add("rgb-color", PALETTE)
for cname, col in (("red", RED), ("green", GREEN), ("blue", BLUE), ("yellow", YELLOW),
                   ("black", "#202020"), ("white", "#f5f5f5"), ("gray", "#8a8a8a")):
    ICONS[f"{cname}-color"] = svg(f'<rect x="4" y="4" width="16" height="16" rx="2" '
                                  f'fill="{col}" stroke="#5a5a60"/>', outline=False)

# playback and recording
add("playback-capture", PHOTO)
add("record-default-snap", PHOTO)
add("playback-record", f'<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="4.5" fill="{FG}" stroke="none"/>')
add("playback-record_r", f'<circle cx="12" cy="12" r="8.5" stroke="{RED}"/><circle cx="12" cy="12" r="4.5" fill="{RED}" stroke="none"/>')
# every player's Pause button asks for this name: it pauses, so it shows the pause bars
add("playback-stop", PAUSE)
add("playback-sound_on", SPEAKER + WAVES)
add("playback-sound_off", SPEAKER + MUTE)
add("AlarmSoundOn", BELL + dot(GREEN, 19, 5.5, 3))
add("AlarmSoundOff", BELL + MUTE.replace('x1="15" y1="9" x2="21" y2="15"', 'x1="3" y1="3" x2="21" y2="21"').replace('x1="21" y1="9" x2="15" y2="15"', 'x1="3" y1="3" x2="3" y2="3"'))
add("config-horn", SPEAKER + WAVES)
add("playback-zoomout", zoom_glass("-"))
add("playback-ruler-zoomin", RULER + corner_sign("+", BLUE).replace("19", "4").replace("16", "1").replace("22", "7"))
add("playback-ruler-zoomout", RULER + corner_sign("-", BLUE).replace("19", "4"))
add("playback-ruler-left", chevron("left"))
add("playback-ruler-right", chevron("right"))
add("playback-back", '<path d="M11 6 L4 12 L11 18 Z M19 6 L12 12 L19 18 Z" fill="#e6e6e6"/>')
add("playback-back_sky", f'<path d="M11 6 L4 12 L11 18 Z M19 6 L12 12 L19 18 Z" fill="{BLUE}" stroke="{BLUE}"/>')
add("playback-forward", '<path d="M13 6 L20 12 L13 18 Z M5 6 L12 12 L5 18 Z" fill="#e6e6e6"/>')
# single frame: one step forward to a bar, not the double arrow of Fast
add("playback-ff", f'<path d="M6 6 L15 12 L6 18 Z" fill="{FG}"/>'
                   f'<rect x="16.5" y="6" width="2.8" height="12" rx="0.6" fill="{FG}" stroke="none"/>')
add("playback-download", DOWNLOAD)
# every player's Stop (and the cell's) asks for this name: it stops, so it shows the stop square
add("playback-exit", STOP)
# PTZ: the pan and tilt pad, four arrows round a hub; no ring, which is Record's
add("playback-ptz", '<circle cx="12" cy="12" r="2.2" fill="#e6e6e6"/>' + ''.join(
    f'<path d="{p}" fill="#e6e6e6" stroke="none"/>' for p in
    ("M12 2.5 L15.5 7 H8.5 Z", "M12 21.5 L15.5 17 H8.5 Z", "M2.5 12 L7 8.5 V15.5 Z",
     "M21.5 12 L17 8.5 V15.5 Z")))
add("playback-rgb", PALETTE)
add("ClearRecFiles", TRASH)
add("deleteRecFile", TRASH)
add("Save-icon", '<path d="M4 4 H17 L20 7 V20 H4 Z"/><rect x="7.5" y="4" width="8" height="5"/><rect x="7" y="13" width="10" height="7"/>')

# E-map
add("emap-hotspot", CAMERA + dot(BLUE))
add("emap-hotspot-del", CAMERA + corner_sign("-", RED))
add("emap-hotspot-modify", PENCIL)
add("emap-hot-region", '<rect x="3.5" y="5" width="17" height="14" rx="1.5" stroke-dasharray="3 2"/>' + dot(BLUE))
add("emap-hot-region-del", '<rect x="3.5" y="5" width="17" height="14" rx="1.5" stroke-dasharray="3 2"/>' + corner_sign("-", RED))
add("emap-hot-region-modify", '<rect x="3.5" y="5" width="17" height="14" rx="1.5" stroke-dasharray="3 2"/>' + dot(ORANGE))
add("emap-next", chevron("right"))
add("emap-previous", chevron("left"))
add("emap-move-up", chevron("up"))
add("emap-move-down", chevron("down"))
add("emap-move-left", chevron("left"))
add("emap-move-right", chevron("right"))
add("emap-full-screen", '<polyline points="4,9 4,4 9,4"/><polyline points="15,4 20,4 20,9"/><polyline points="20,15 20,20 15,20"/><polyline points="9,20 4,20 4,15"/>')
add("emap-scacle-add", '<circle cx="11" cy="11" r="6.5"/><line x1="16" y1="16" x2="20.5" y2="20.5" stroke-width="2"/><line x1="8" y1="11" x2="14" y2="11"/><line x1="11" y1="8" x2="11" y2="14"/>')
add("emap-scacle-reduce", '<circle cx="11" cy="11" r="6.5"/><line x1="16" y1="16" x2="20.5" y2="20.5" stroke-width="2"/><line x1="8" y1="11" x2="14" y2="11"/>')
add("emap-piclist", '<rect x="4" y="4" width="7" height="7" rx="1"/><rect x="13" y="4" width="7" height="7" rx="1"/><rect x="4" y="13" width="7" height="7" rx="1"/><rect x="13" y="13" width="7" height="7" rx="1"/>')
add("emap-add", MAP + corner_sign("+", GREEN))
add("emap-modify", MAP + dot(ORANGE))
add("emap-del", MAP + corner_sign("-", RED))
add("emap-hot-region-add", '<rect x="3.5" y="5" width="17" height="14" rx="1.5" stroke-dasharray="3 2"/>' + corner_sign("+", GREEN))
add("clear-alarm", BELL + '<line x1="4" y1="4" x2="20" y2="20" stroke="{0}" stroke-width="2"/>'.format(RED))
add("emap-alarm-motion", '<circle cx="12" cy="12" r="9" fill="{0}" stroke="{0}"/><path d="M7 14 Q9.5 8 12 12 Q14.5 16 17 10" stroke="#ffffff"/>'.format(ORANGE))
add("emap-alarm-io", '<circle cx="12" cy="12" r="9" fill="{0}" stroke="{0}"/><path d="M12 7 V13" stroke="#ffffff" stroke-width="2.2"/><circle cx="12" cy="16.5" r="1.1" fill="#ffffff" stroke="none"/>'.format(RED))
add("emap-alarm-videoLoss", '<circle cx="12" cy="12" r="9" fill="{0}" stroke="{0}"/><rect x="7.5" y="9" width="7" height="6" rx="1" stroke="#ffffff"/><path d="M14.5 11 L17 9.5 V14.5 L14.5 13" stroke="#ffffff"/>'.format(DIM))

# sensors (analytics and alarm kit)
add("sensor_door", '<rect x="6" y="3.5" width="12" height="17" rx="1"/><circle cx="14.8" cy="12" r="1" fill="#e6e6e6"/>')
add("sensor_pir", '<circle cx="12" cy="12" r="2.5" fill="#e6e6e6"/><path d="M7.5 7.5 A6.5 6.5 0 0 0 7.5 16.5 M16.5 7.5 A6.5 6.5 0 0 1 16.5 16.5"/><path d="M4.5 4.5 A10.5 10.5 0 0 0 4.5 19.5 M19.5 4.5 A10.5 10.5 0 0 1 19.5 19.5"/>')
add("sensor_remote", '<rect x="8" y="3.5" width="8" height="17" rx="2"/><circle cx="12" cy="8" r="1.6"/><line x1="10.5" y1="13" x2="13.5" y2="13"/><line x1="10.5" y1="16" x2="13.5" y2="16"/>')
add("sensor_shock", '<polyline points="3,12 6,12 8,6 11,18 14,4 16.5,15 18,12 21,12"/>')
add("sensor_siren", f'<path d="M6 18 V12 Q6 6 12 6 Q18 6 18 12 V18" fill="{RED}" fill-opacity="0.5"/><line x1="4" y1="18.5" x2="20" y2="18.5"/><line x1="12" y1="2" x2="12" y2="3.5"/>')

# check boxes of the trees (0 unchecked, 1 partly, 2 checked)
ICONS["CheckBox_0"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#fbfbfb" stroke="#6b6b70" stroke-width="1.2"/>', 16, 16, False)
ICONS["CheckBox_1"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#fbfbfb" stroke="#6b6b70" stroke-width="1.2"/><rect x="5" y="5" width="6" height="6" fill="#3d7fd6" stroke="none"/>', 16, 16, False)
# The same boxes greyed: a check box that cannot be changed must not look like one that can.
ICONS["CheckBox_0_off"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#e2e3e6" stroke="#a8aab0" stroke-width="1.2"/>', 16, 16, False)
ICONS["CheckBox_1_off"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#e2e3e6" stroke="#a8aab0" stroke-width="1.2"/><rect x="5" y="5" width="6" height="6" fill="#a3a6ae" stroke="none"/>', 16, 16, False)
ICONS["CheckBox_2_off"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#a3a6ae" stroke="#8c8f97" stroke-width="1.2"/><polyline points="4.8,8.2 7,10.5 11.4,5.6" stroke="#eceef1" stroke-width="1.8"/>', 16, 16, False)
ICONS["CheckBox_2"] = svg('<rect x="2" y="2" width="12" height="12" rx="1.5" fill="#3d7fd6" stroke="#2c64b0" stroke-width="1.2"/><polyline points="4.8,8.2 7,10.5 11.4,5.6" stroke="#ffffff" stroke-width="1.8"/>', 16, 16, False)

# tab bar pictures of the main window: the bar's border image, the invisible close button of
# unselected tabs and the close button shown on hover and on the selected tab
ICONS["tabbar"] = svg('<rect x="0" y="0" width="24" height="24" fill="#3d3f48" stroke="none"/>'
                      '<line x1="0" y1="23.5" x2="24" y2="23.5" stroke="#1c1d22" stroke-width="1"/>'
                      '<line x1="0" y1="0.5" x2="24" y2="0.5" stroke="#5a5d69" stroke-width="1"/>',
                      outline=False)
ICONS["null"] = svg('', 16, 16, outline=False)
ICONS["tabclose-hover"] = svg(f'<circle cx="8" cy="8" r="7" fill="{RED}" stroke="none"/>'
                              '<line x1="5.2" y1="5.2" x2="10.8" y2="10.8" stroke="#ffffff" '
                              'stroke-width="1.6"/><line x1="10.8" y1="5.2" x2="5.2" y2="10.8" '
                              'stroke="#ffffff" stroke-width="1.6"/>', 16, 16, outline=False)

# main menu entries
DOOR = ('<path d="M13 4 H5 V20 H13"/><line x1="10" y1="12" x2="20" y2="12" stroke-width="2"/>'
        '<polyline points="16.5,8.5 20,12 16.5,15.5" stroke-width="2"/>')
FILM = ('<rect x="3.5" y="5" width="17" height="14" rx="1.5"/>'
        '<line x1="7" y1="5" x2="7" y2="19"/><line x1="17" y1="5" x2="17" y2="19"/>'
        f'<path d="M10 9.5 L14.5 12 L10 14.5 Z" fill="{FG}"/>')
BOOK = ('<path d="M12 6.5 Q8 4 3.5 5 V18.5 Q8 17.5 12 20 Q16 17.5 20.5 18.5 V5 Q16 4 12 6.5 Z"/>'
        '<line x1="12" y1="6.5" x2="12" y2="20"/>')
WAND = ('<line x1="4" y1="20" x2="14" y2="10" stroke-width="2"/>'
        f'<path d="M17 3 L18 6 L21 7 L18 8 L17 11 L16 8 L13 7 L16 6 Z" fill="{YELLOW}" '
        'stroke="none"/>')
SWITCH_USER = ('<circle cx="9" cy="8" r="3.2"/><path d="M3 19 Q3.8 13 9 13 Q12 13 13.5 15"/>'
               f'<path d="M15 13.5 H21 M18.5 11 L21 13.5 L18.5 16" stroke="{BLUE}"/>'
               f'<path d="M21 18.5 H15 M17.5 16 L15 18.5 L17.5 21" stroke="{BLUE}"/>')
PUSHPIN = ('<path d="M9 3.5 H15 M10 3.5 V10 L7 13.5 H17 L14 10 V3.5"/>'
           '<line x1="12" y1="13.5" x2="12" y2="20.5"/>')
add("exit", DOOR)
add("openpicture", PHOTO)
add("openvideo", FILM)
add("openlog", DOC)
add("lockmenu", LOCK)
add("switchuser", SWITCH_USER)
add("mainwindow-import-out", UPLOAD)
# the menu asks for this name with its trailing blank
add("mainwindow-import-in ", DOWNLOAD)
add("openwizard", WAND)
add("openmanual", BOOK)
add("about", INFO)

# the alarm dock's bar: auto-hide on (pin loose) and off (pin in), show in a tab, expand
add("enableautohide", f'<g transform="rotate(45 12 12)">{PUSHPIN}</g>')
add("disableautohide", PUSHPIN)
add("statusbarmax", '<rect x="3.5" y="7" width="17" height="13" rx="1"/>'
                    '<path d="M3.5 7 V4.5 H10.5 V7"/>')
add("statusbarshow", chevron("up"))

# the local settings list
add("config-general", GEAR)
add("config-file", FOLDER)
add("config-alarmsound", SPEAKER + WAVES)

# the record player's file list
add("add16", PLUS)
add("minus16", MINUS)
add("del16", TRASH)

# the local playback window's menu: previous and next screen
add("local_playback_pre", chevron("left"))
add("local_playback_next", chevron("right"))

# pictures that are not toolbar icons
ICONS["Start"] = (
    '<svg xmlns="http://www.w3.org/2000/svg" width="480" height="280" viewBox="0 0 480 280">'
    '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#4a4d57"/><stop offset="1" stop-color="#24252b"/></linearGradient></defs>'
    '<rect width="480" height="280" fill="url(#g)"/>'
    '<g fill="none" stroke="#e6e6e6" stroke-width="6" stroke-linecap="round" stroke-linejoin="round">'
    '<rect x="70" y="95" width="110" height="80" rx="14"/><path d="M180 122 L226 98 V172 L180 148"/></g>'
    f'<circle cx="208" cy="176" r="20" fill="{GREEN}" stroke="#24252b" stroke-width="5"/>'
    '<text x="262" y="150" font-family="sans-serif" font-size="56" font-weight="bold" fill="#f0f0f0">VEXA</text>'
    '<text x="264" y="184" font-family="sans-serif" font-size="18" fill="#b8b8c0">video monitoring client</text>'
    '<rect x="0" y="272" width="480" height="8" fill="#4aa3ff"/></svg>\n')
ICONS["Dunmar"] = (
    '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40">'
    '<rect x="1" y="1" width="118" height="38" rx="6" fill="#2c2e35" stroke="#9a9a9a"/>'
    '<text x="60" y="27" font-family="sans-serif" font-size="18" font-weight="bold" fill="#e6e6e6" '
    'text-anchor="middle">DUNMAR</text></svg>\n')

# the older "gray" folder: calendar arrows, the drag picture and the check mark
GRAY = {
    "mainview_ptz_13": svg(chevron("left")),
    "mainview_ptz_16": svg(chevron("right")),
    "channel": ICONS["channel"],
    "checkbox-checked": ICONS["CheckBox_2"],
}

def write_qrc(here):
    """The widget library's resource file: icons under ":/icons/res/<folder>/", the style sheet
    under ":/qss/res/gray1/"."""
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/icons">']
    for folder, table in (("gray1", ICONS), ("gray", GRAY)):
        for name in sorted(table):
            for suffix in (".png", "@2x.png"):
                rel = f"res/{folder}/{name}{suffix}"
                lines.append(f'    <file alias="{rel}">../../resources/icons/{rel}</file>')
    lines += ['</qresource>', '<qresource prefix="/qss">',
              '    <file alias="res/gray1/Tarvelon_gray1.qss">'
              '../../resources/qss/Tarvelon_gray1.qss</file>',
              '</qresource>', '</RCC>']
    qrc = os.path.join(here, "..", "..", "src", "widgets", "vexa_widgets.qrc")
    with open(qrc, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for folder, table in (("gray1", ICONS), ("gray", GRAY)):
        out = os.path.join(here, "svg", folder)
        os.makedirs(out, exist_ok=True)
        for name, text in table.items():
            with open(os.path.join(out, name + ".svg"), "w") as f:
                f.write(text)
    print(len(ICONS) + len(GRAY), "icons")
    write_qrc(here)
