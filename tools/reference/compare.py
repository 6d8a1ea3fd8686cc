#!/usr/bin/python3
"""Runs the C++ engine (oravel-inspect analyze) and the Python reference on the same images and
prints every field where their EyeAnalysisResult JSON differs.

Images: synthetic eyes from oravel-synth in several sizes and both eye sides, plain edge images
(uniform, black, tiny, very wide) and seeded random noise, all written as PNG. The reference reads
the pixels as the program's own codec decoded them (oravel-inspect pixels), so only the analysis
is compared. Exit code 0 when every image gives identical JSON, 1 otherwise.

Usage: compare.py --bin BUILD/bin [--set quick|full|soak] [--work DIR] [--jobs N] [--keep]
"""

import argparse
import concurrent.futures
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "eye_reference.py")
PYTHON = "/usr/bin/python3"


def write_png(path, rgb):
    height, width = rgb.shape[0], rgb.shape[1]
    rows = b"".join(b"\x00" + rgb[y].tobytes() for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------------------------
# Image sets: (name, eye, path). Synthetic eyes carry their own side; the others run as both.

SYNTH_FULL = [  # (width, height, seed, count, format); the eyes alternate OD, OS
    (160, 120, 11, 3, "png"), (320, 240, 12, 4, "png"), (640, 480, 13, 4, "png"),
    (333, 257, 14, 3, "png"), (241, 321, 15, 2, "png"), (800, 600, 16, 2, "png"),
    (97, 73, 17, 2, "png"), (320, 240, 18, 2, "jpg"),
]
# Many random eyes, for hunting rare disagreements (ties, rounding at exact halves).
SYNTH_SOAK = [(w, h, 100 + i, 25, "png") for i, (w, h) in enumerate(
    [(160, 120), (320, 240), (333, 257), (480, 360), (257, 333), (123, 91), (640, 480)])]
SYNTH_QUICK = [(160, 120, 21, 2, "png"), (97, 73, 22, 1, "png"), (333, 257, 23, 1, "png")]


def block_images(count=40):
    """Random images of random sizes made of a few flat blocks and discs: many equal scores,
    equal radii and exactly repeated grey levels."""
    rng = np.random.RandomState(7)
    for i in range(count):
        width, height = int(rng.randint(8, 300)), int(rng.randint(8, 300))
        cell = int(rng.randint(1, 40))
        small = rng.randint(0, 256, (height // cell + 1, width // cell + 1, 3))
        rgb = np.repeat(np.repeat(small, cell, axis=0), cell, axis=1)[:height, :width]
        rgb = np.ascontiguousarray(rgb.astype(np.uint8))
        yy, xx = np.mgrid[0:height, 0:width]
        for _ in range(int(rng.randint(0, 4))):
            cx, cy = rng.uniform(0, width), rng.uniform(0, height)
            r = rng.uniform(2, max(width, height) / 2)
            rgb[(xx - cx) ** 2 + (yy - cy) ** 2 <= r * r] = rng.randint(0, 256, 3)
        yield "blocks_%d_%dx%d" % (i, width, height), rgb


def edge_images(quick):
    rng = np.random.RandomState(20240501)
    images = [
        ("uniform_160x120", np.full((120, 160, 3), 128, np.uint8)),
        ("black_64x48", np.zeros((48, 64, 3), np.uint8)),
        ("white_50x40", np.full((40, 50, 3), 255, np.uint8)),
        ("tiny_20x15", rng.randint(0, 256, (15, 20, 3)).astype(np.uint8)),
        ("single_1x1", np.array([[[200, 100, 50]]], np.uint8)),
        ("noise_64x48", rng.randint(0, 256, (48, 64, 3)).astype(np.uint8)),
        ("noise_160x120", rng.randint(0, 256, (120, 160, 3)).astype(np.uint8)),
        ("tall_3x200", rng.randint(0, 256, (200, 3, 3)).astype(np.uint8)),
    ]
    # A dark disc on a lighter ground without any texture: the detection must agree on
    # exactly round geometry, where ties between equal scores are common.
    yy, xx = np.mgrid[0:90, 0:120]
    disc = np.full((90, 120, 3), 190, np.uint8)
    disc[(xx - 60) ** 2 + (yy - 45) ** 2 <= 35 ** 2] = 90
    disc[(xx - 61) ** 2 + (yy - 44) ** 2 <= 12 ** 2] = 15
    images.append(("discs_120x90", disc))
    if not quick:
        images += [
            ("uniform_320x240", np.full((240, 320, 3), 77, np.uint8)),
            ("noise_320x240", rng.randint(0, 256, (240, 320, 3)).astype(np.uint8)),
            ("noise_333x257", rng.randint(0, 256, (257, 333, 3)).astype(np.uint8)),
            ("lownoise_200x150", (100 + rng.randint(0, 12, (150, 200, 3))).astype(np.uint8)),
            ("wide_4000x3", rng.randint(0, 256, (3, 4000, 3)).astype(np.uint8)),
        ]
    return images


def drawn_eye(width, height, look):
    """A flat-shaded eye: sclera, iris disc, a dark pupillary zone inside a collarette whose radius
    can vary by angle, and a pupil ellipse whose border can bulge. The pupillary zone is only a
    little brighter than the pupil, so the collarette is the strongest edge outside the pupil.
    Hard edges on purpose: equal scores and equal radii are common, so the tie rules get used."""
    cx = look.get("cx", width / 2)
    cy = look.get("cy", height / 2)
    R = look.get("R", 0.3 * width)
    yy, xx = np.mgrid[0:height, 0:width].astype(np.float64)
    dx, dy = xx - cx, yy - cy
    dist = np.hypot(dx, dy)
    theta = np.degrees(np.arctan2(-dy, dx)) % 360  # counterclockwise, y up

    def bumped(angles, bumps, base):
        value = np.full_like(angles, base)
        for at, width_deg, amount in bumps:
            gap = np.abs((angles - at + 180) % 360 - 180)
            value = np.where(gap <= width_deg / 2, value * (1 + amount), value)
        return value

    img = np.empty((height, width, 3), np.uint8)
    img[:] = look.get("sclera", (214, 208, 200))
    img[dist <= R] = look.get("ciliary", (120, 140, 150))
    rc = bumped(theta, look.get("collaretteBumps", []), look.get("collarette", 0.48) * R)
    img[dist <= rc] = look.get("pupillary", (45, 48, 42))
    po, pa = look.get("pupilOffset", (0.0, 0.0))
    px = cx + po * R * np.cos(np.radians(pa))
    py = cy - po * R * np.sin(np.radians(pa))
    ex, ey = xx - px, yy - py
    ptheta = np.degrees(np.arctan2(-ey, ex)) % 360
    scale = bumped(ptheta, look.get("pupilBumps", []), 1.0)
    a = look.get("pupilA", 0.35)
    levels = look.get("pupilLevels", [(a, look.get("pupilB", a), look.get("pupilOrientation", 0),
                                       (14, 12, 16))])
    for level in levels:  # outermost first
        la, lb, orientation, colour = level[:4]
        ox, oy = level[4] if len(level) > 4 else (0.0, 0.0)
        o = np.radians(orientation)
        lx, ly = ex - ox * R, ey + oy * R
        u = lx * np.cos(o) - ly * np.sin(o)
        v = lx * np.sin(o) + ly * np.cos(o)
        img[(u / (la * R)) ** 2 + (v / (lb * R)) ** 2 <= scale ** 2] = colour
    return img


# Levels of one pupil whose threshold quantiles see two round pupils of clearly different size
# (about 0.205 and 0.295 of the search disc's area) and, above them, a flat shape that is
# rejected: three candidates, the first far from the others.
TWO_SIZE_PUPIL = [(0.62, 0.33, 0, (20, 20, 20)), (0.2987, 0.2987, 0, (8, 8, 8)),
                  (0.249, 0.249, 0, (2, 2, 2))]
# The darkest quantile sees four blobs around the centre (a wide spread, radius ratio near
# 0.4), the next one the blobs and a small central disc (near 0.36), the rest a flat shape that
# is rejected: two candidates too far apart to confirm each other.
SPREAD_PUPIL = [(0.62, 0.33, 0, (20, 20, 20)), (0.135, 0.135, 0, (8, 8, 8))] + [
    (0.129, 0.129, 0, (2, 2, 2), offset) for offset in ((0.36, 0), (-0.36, 0), (0, 0.36), (0, -0.36))]

DRAWN = [  # (name, look); sizes relative to the iris radius R
    ("regular", {}),
    ("spastic", {"collarette": 0.42}),
    ("atonic", {"collarette": 0.58}),
    ("frontal_constricted", {"collaretteBumps": [(90, 40, -0.095)]}),
    ("both_constricted", {"collaretteBumps": [(90, 40, -0.095), (270, 40, -0.095)]}),
    ("shift_left", {"collaretteBumps": [(200, 30, 0.11)]}),
    ("shift_up", {"collaretteBumps": [(95, 30, 0.11)]}),
    ("indented", {"collaretteBumps": [(30, 4, -0.12), (150, 4, -0.12), (250, 4, -0.12)]}),
    # Dips on the first ray and half-way round: the first ray has no predecessor, so only one
    # of the two counts.
    ("indented_wrap", {"collaretteBumps": [(0, 4, -0.12), (180, 4, -0.12)]}),
    ("ragged", {"collaretteBumps": [(40, 20, 0.2), (220, 20, -0.2)]}),
    ("oval_flat", {"pupilA": 0.37, "pupilB": 0.31}),
    ("oval_upright", {"pupilA": 0.37, "pupilB": 0.31, "pupilOrientation": 90}),
    ("oval_slant", {"pupilA": 0.37, "pupilB": 0.31, "pupilOrientation": 45}),
    ("pupil_bumps", {"pupilBumps": [(90, 50, -0.15), (0, 40, 0.15), (225, 40, 0.1)]}),
    ("two_size_pupil", {"pupilLevels": TWO_SIZE_PUPIL}),
    ("spread_pupil", {"pupilLevels": SPREAD_PUPIL}),
] + [("offset_%d" % a, {"pupilOffset": (0.16, a), "pupilA": 0.3}) for a in range(0, 360, 45)]

# The quick set: one eye each, chosen so that the main branches of the analysis are taken
# (normal, spastic and drawn-in wreaths, constrictions, a shift, indentations with and without
# the first ray, oval and bumpy pupils, a decentred pupil, the quality penalty of unconfirmed
# candidates).
DRAWN_QUICK = [
    ("regular", (320, 240), "OD"), ("spastic", (320, 240), "OS"),
    ("both_constricted", (320, 240), "OD"), ("shift_left", (320, 240), "OS"),
    ("oval_slant", (320, 240), "OD"), ("pupil_bumps", (320, 240), "OS"),
    ("spread_pupil", (320, 240), "OD"), ("offset_45", (320, 240), "OS"),
    ("indented", (480, 360), "OD"), ("indented_wrap", (480, 360), "OS"),
]


def collect(bin_dir, work, image_set):
    out = []
    quick = image_set == "quick"
    synth = {"quick": SYNTH_QUICK, "full": SYNTH_FULL, "soak": SYNTH_SOAK}[image_set]
    for width, height, seed, count, fmt in synth:
        folder = os.path.join(work, "synth_%dx%d_%d" % (width, height, seed))
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(bin_dir, "oravel-synth"), "--out", folder, "--count",
                        str(count), "--seed", str(seed), "--width", str(width), "--height",
                        str(height), "--eye", "both", "--format", fmt, "--jobs", "2"],
                       check=True, stdout=subprocess.DEVNULL)
        for i in range(count):
            base = os.path.join(folder, "synth_%d_%d" % (seed, i))
            with open(base + ".json") as f:
                eye = json.load(f)["eyeSide"]
            out.append(("%dx%d_seed%d_%d_%s" % (width, height, seed, i, fmt), eye,
                        base + "." + fmt))
    if image_set == "soak":
        folder = os.path.join(work, "blocks")
        os.makedirs(folder, exist_ok=True)
        for name, rgb in block_images():
            path = os.path.join(folder, name + ".png")
            write_png(path, rgb)
            out.append((name, "OD" if len(out) % 2 == 0 else "OS", path))
        return out
    folder = os.path.join(work, "drawn")
    os.makedirs(folder, exist_ok=True)
    if quick:
        drawn = [(name, size, (eye,)) for name, size, eye in DRAWN_QUICK]
    else:
        drawn = [(name, size, ("OD", "OS")) for size in ((320, 240), (480, 360), (211, 163))
                 for name, _ in DRAWN]
    looks = dict(DRAWN)
    for name, (width, height), eyes in drawn:
        label = "%s_%dx%d" % (name, width, height)
        path = os.path.join(folder, label + ".png")
        write_png(path, drawn_eye(width, height, looks[name]))
        for eye in eyes:
            out.append((label, eye, path))
    folder = os.path.join(work, "edge")
    os.makedirs(folder, exist_ok=True)
    for name, rgb in edge_images(quick):
        path = os.path.join(folder, name + ".png")
        write_png(path, rgb)
        for eye in ("OD", "OS"):
            out.append((name, eye, path))
    return out


# ---------------------------------------------------------------------------------------------
# Comparison

def exact(a, b):
    """Same JSON value, same type, same bits (a negative zero differs from zero)."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return a == b and math.copysign(1, a) == math.copysign(1, b) or (a != a and b != b)
    return a == b


def differences(ref, cpp, path=""):
    found = []
    if isinstance(ref, list) and isinstance(cpp, list):
        if len(ref) != len(cpp):
            found.append("%s: list length reference %d, engine %d" % (path, len(ref), len(cpp)))
        for i, (a, b) in enumerate(zip(ref, cpp)):
            found += differences(a, b, "%s[%d]" % (path, i))
        return found
    if isinstance(ref, list) or isinstance(cpp, list):
        return ["%s: reference %r, engine %r" % (path, ref, cpp)]
    if isinstance(ref, tuple) and isinstance(cpp, tuple):  # objects as key/value pairs
        ref_keys = [k for k, _ in ref]
        cpp_keys = [k for k, _ in cpp]
        if ref_keys != cpp_keys:
            found.append("%s: keys reference %s, engine %s" % (path or "(top)", ref_keys, cpp_keys))
        cpp_map = dict(cpp)
        for key, value in ref:
            if key in cpp_map:
                found += differences(value, cpp_map[key], path + "." + key if path else key)
        return found
    if isinstance(ref, tuple) or isinstance(cpp, tuple):
        return ["%s: reference %r, engine %r" % (path, ref, cpp)]
    if not exact(ref, cpp):
        return ["%s: reference %r, engine %r" % (path, ref, cpp)]
    return []


def parse(text):
    return json.loads(text, object_pairs_hook=tuple)


def run_one(bin_dir, work, item):
    name, eye, path = item
    pixels = os.path.join(work, "pixels", "%s_%s.ppm" % (name, eye))
    inspect = os.path.join(bin_dir, "oravel-inspect")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([inspect, "pixels", "--out", pixels, path], check=True, env=env,
                   stderr=subprocess.DEVNULL)
    t0 = time.monotonic()
    cpp = subprocess.run([inspect, "analyze", "--eye", eye, path], env=env,
                         capture_output=True, text=True)
    t1 = time.monotonic()
    ref = subprocess.run([PYTHON, REFERENCE, "--eye", eye, pixels], capture_output=True, text=True)
    t2 = time.monotonic()
    if cpp.returncode != 0 or ref.returncode != 0:
        return name, eye, ["exit codes: reference %d (%s), engine %d (%s)" % (
            ref.returncode, ref.stderr.strip()[-300:], cpp.returncode, cpp.stderr.strip()[-300:])], 0, 0
    found = differences(parse(ref.stdout), parse(cpp.stdout))
    if ref.stdout.strip() != cpp.stdout.strip() and not found:
        # Same values, other text: report it too, since stored JSON texts must match.
        found = ["JSON text differs although every value is the same"]
    return name, eye, found, t1 - t0, t2 - t1


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder holding oravel-inspect and oravel-synth")
    parser.add_argument("--set", choices=["quick", "full", "soak"], default="full")
    parser.add_argument("--work", help="folder for the images (default: a temporary folder)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args(argv)

    work = args.work or tempfile.mkdtemp(prefix="oravel-compare-")
    os.makedirs(os.path.join(work, "pixels"), exist_ok=True)
    try:
        items = collect(args.bin, work, args.set)
        failures = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            jobs = [pool.submit(run_one, args.bin, work, item) for item in items]
            for job in jobs:
                name, eye, found, t_cpp, t_ref = job.result()
                status = "same" if not found else "DIFFERENT"
                print("%-28s %s  %-9s (engine %.2f s, reference %.2f s)" % (
                    name, eye, status, t_cpp, t_ref))
                for line in found:
                    print("    " + line)
                failures += bool(found)
        print("%d passed, %d failed" % (len(items) - failures, failures))
        return 1 if failures else 0
    finally:
        if not args.work and not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
