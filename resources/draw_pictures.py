#!/usr/bin/env python3
# Draws the program's pictures with ImageMagick: the window icon (a meshed
# cantilever under a tip load) and the three 48 x 48 button icons. Then the
# copies of the window icon that the window sizes are served from, scaled by
# Qt itself (scale_window_icon.cpp, built here with the Qt development files).
# Run it from anywhere; it writes beside itself.
import math
import os
import subprocess
import tempfile

C = "/usr/bin/convert"
R = os.path.dirname(os.path.abspath(__file__)) + "/"

def run(args):
    # No time stamps, so that drawing again gives the same files.
    args = args[:-1] + ["-define", "png:exclude-chunks=date,time", args[-1]]
    subprocess.run([C] + args, check=True)

# 48 x 48 icons, drawn at 4x then scaled down for smooth edges.
S = 192
run(["-size", f"{S}x{S}", "xc:none",
     "-fill", "#3a9a2a", "-stroke", "#23661a", "-strokewidth", "6",
     "-draw", "roundrectangle 76,20 116,172 12,12",
     "-draw", "roundrectangle 20,76 172,116 12,12",
     "-stroke", "none", "-fill", "#4cbf38",
     "-draw", "roundrectangle 79,23 113,169 10,10",
     "-draw", "roundrectangle 23,79 169,113 10,10",
     "-fill", "#7fe06a", "-draw", "rectangle 84,28 92,164",
     "-resize", "48x48", "PNG32:" + R + "list-add.png"])

run(["-size", f"{S}x{S}", "xc:none",
     "-stroke", "#8c1010", "-strokewidth", "44", 
     "-draw", "stroke-linecap round line 44,44 148,148", "-draw", "stroke-linecap round line 148,44 44,148",
     "-stroke", "#e03030", "-strokewidth", "32",
     "-draw", "stroke-linecap round line 44,44 148,148", "-draw", "stroke-linecap round line 148,44 44,148",
     "-resize", "48x48", "PNG32:" + R + "edit-delete.png"])

def page(x, y):
    w, h, f = 96, 124, 28
    pts = f"{x},{y} {x+w-f},{y} {x+w},{y+f} {x+w},{y+h} {x},{y+h}"
    cmds = ["-fill", "#fdfdfd", "-stroke", "#555a66", "-strokewidth", "6",
            "-draw", f"polygon {pts}",
            "-fill", "#c8ccd6", "-draw", f"polygon {x+w-f},{y} {x+w-f},{y+f} {x+w},{y+f}",
            "-stroke", "#8a93a8", "-strokewidth", "6"]
    for i in range(4):
        ly = y + 46 + i * 18
        cmds += ["-draw", f"line {x+16},{ly} {x+w-16 - (22 if i == 3 else 0)},{ly}"]
    return cmds

run(["-size", f"{S}x{S}", "xc:none"] + page(18, 14) + page(78, 54) +
    ["-resize", "48x48", "PNG32:" + R + "edit-copy.png"])

# Window icon: a clamped cantilever under a tip load, its finite-element mesh
# coloured by bending stress, on a rounded dark-blue tile.
W, H = 1390, 1514
cmds = ["-size", f"{W}x{H}", "gradient:#1d3557-#0b1626",
        "(", "-size", f"{W}x{H}", "xc:none", "-fill", "white",
        "-draw", f"roundrectangle 0,0 {W-1},{H-1} 190,190", ")",
        "-compose", "DstIn", "-composite", "-compose", "Over"]

x0, x1 = 330, 1150
yc, half = 720, 110
tip = 330
nx, ny = 12, 4

def deflect(t):
    return tip * t * t * (3 - t) / 2

def node(i, j):
    t = i / nx
    s = -1 + 2 * j / ny
    slope = tip * 3 * t * (2 - t) / 2 / (x1 - x0)
    # the section stays normal to the deformed axis
    n = math.hypot(1, slope)
    x = x0 + t * (x1 - x0) - s * half * slope / n
    y = yc + deflect(t) + s * half / n
    return x, y

def colour(v):
    stops = [(0, (40, 90, 200)), (0.35, (40, 190, 210)), (0.6, (120, 210, 80)),
             (0.8, (245, 200, 40)), (1, (230, 60, 40))]
    for (a, ca), (b, cb) in zip(stops, stops[1:]):
        if v <= b:
            k = (v - a) / (b - a)
            return "#%02x%02x%02x" % tuple(round(ca[m] + k * (cb[m] - ca[m])) for m in range(3))
    return "#e63c28"

draw = ["-stroke", "#ffffff", "-strokewidth", "5"]
for i in range(nx):
    for j in range(ny):
        a, b, c, d = node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)
        for tri in ((a, b, c), (a, c, d)):
            cx = sum(p[0] for p in tri) / 3
            cy = sum(p[1] for p in tri) / 3
            t = (cx - x0) / (x1 - x0)
            s = abs(cy - (yc + deflect(t))) / half
            v = max(0.0, min(1.0, (1 - t) * (0.25 + 0.75 * s) * 1.1))
            pts = " ".join(f"{p[0]:.1f},{p[1]:.1f}" for p in tri)
            draw += ["-fill", colour(v), "-draw", f"polygon {pts}"]

# undeformed outline, dashed
draw += ["-fill", "none", "-stroke", "#9fb3d1", "-strokewidth", "6",
         "-draw", f"stroke-dasharray 30 22 rectangle {x0},{yc-half} {x1},{yc+half}"]
# the wall with its hatching
draw += ["-stroke", "none", "-fill", "#c9d3e3",
         "-draw", f"rectangle {x0-70},{yc-330} {x0},{yc+330}",
         "-stroke", "#c9d3e3", "-strokewidth", "12"]
for k in range(9):
    y = yc - 300 + k * 80
    draw += ["-draw", f"line {x0-70},{y} {x0-150},{y+80}"]
# tip load, pressing down on the free end
tx, ty = node(nx, 0)
draw += ["-stroke", "#ffd166", "-strokewidth", "30",
         "-draw", f"stroke-linecap round line {tx:.0f},{ty-330:.0f} {tx:.0f},{ty-110:.0f}",
         "-stroke", "none", "-fill", "#ffd166",
         "-draw", f"polygon {tx-70:.0f},{ty-130:.0f} {tx+70:.0f},{ty-130:.0f} {tx:.0f},{ty-25:.0f}"]

run(cmds + draw + ["PNG32:" + R + "tarvik.png"])

# The boxes of the copies: what window systems and the About box ask for,
# at 100 to 200 % scaling. Each copy must also be listed in tarvik.qrc.
BOXES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
with tempfile.TemporaryDirectory() as tmp:
    tool = os.path.join(tmp, "scale_window_icon")
    qt = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt5Gui"], check=True,
                        capture_output=True, text=True).stdout.split()
    subprocess.run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", "-fPIC", R + "scale_window_icon.cpp", "-o", tool] + qt,
                   check=True)
    subprocess.run([tool, R + "tarvik.png"] + [str(b) for b in BOXES], check=True)
