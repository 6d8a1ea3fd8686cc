#!/usr/bin/python3
"""A second, deliberately plain implementation of the per-eye analysis.

It exists to check the C++ engine: both read the same decoded pixels and must print the same
EyeAnalysisResult JSON, number for number. It is written for clarity, not speed: plain loops
wherever the order of floating-point operations could change a result, numpy only for exact
element-wise work (masks, grey conversion, square roots).

Usage: eye_reference.py --eye OD|OS IMAGE   (IMAGE: binary PPM (P6), PNG, or a raw .rgb dump
with a "width height\\n" text header followed by width*height*3 bytes)
"""

import argparse
import decimal
import json
import math
import struct
import sys
import zlib

import numpy as np

PI = math.pi


# ---------------------------------------------------------------------------------------------
# Numeric helpers

def rnd(v):
    """Round half away from zero to an int."""
    if v >= 0:
        f = math.floor(v)
        return int(f) + (1 if v - f >= 0.5 else 0)
    f = math.floor(-v)
    return -(int(f) + (1 if -v - f >= 0.5 else 0))


def clamp(v, lo, hi):
    if v < lo:
        return float(lo)
    if v > hi:
        return float(hi)
    return v


def fmt(v, decimals):
    """The exact binary value of v rounded to `decimals` places, ties away from zero."""
    q = decimal.Decimal(1).scaleb(-decimals)
    return str(decimal.Decimal(v).quantize(q, rounding=decimal.ROUND_HALF_UP))


def round_to(v, decimals):
    return float(fmt(v, decimals))


def rad(a):
    return a * PI / 180


def stable_sort_desc(items, key):
    # Python's sort is stable, and reverse=True keeps equal elements in their original order.
    return sorted(items, key=key, reverse=True)


def median_upper(sorted_values):
    return sorted_values[len(sorted_values) // 2]


# ---------------------------------------------------------------------------------------------
# Grey conversion

def to_grayscale(rgb):
    """rgb: numpy uint8 array (h, w, 3). Returns a list of rows of ints."""
    if rgb.size == 0:
        return []
    r = rgb[:, :, 0].astype(np.float64)
    g = rgb[:, :, 1].astype(np.float64)
    b = rgb[:, :, 2].astype(np.float64)
    v = 0.299 * r + 0.587 * g + 0.114 * b  # element-wise, in the order written
    f = np.floor(v)
    grey = f + (v - f >= 0.5)  # all values are non-negative
    return grey.astype(np.int64).tolist()


# ---------------------------------------------------------------------------------------------
# Iris

ANGLES_36 = [(math.cos(rad(a)), math.sin(rad(a))) for a in range(0, 360, 10)]
ANGLES_24 = [(math.cos(rad(a)), math.sin(rad(a))) for a in range(0, 360, 15)]
ANGLES_72 = [(a, math.cos(rad(a)), math.sin(rad(a))) for a in range(0, 360, 5)]


def sample_clamped(grey, width, height, cx, cy, t, c, s):
    x = rnd(cx + t * c)
    y = rnd(cy - t * s)
    if x < 0:
        x = 0
    elif x > width - 1:
        x = width - 1
    if y < 0:
        y = 0
    elif y > height - 1:
        y = height - 1
    return grey[y][x]


def ring_contrast_score(grey, cx, cy, r, width, height):
    total = 0
    for c, s in ANGLES_36:
        inner = sample_clamped(grey, width, height, cx, cy, r - 8, c, s)
        outer = sample_clamped(grey, width, height, cx, cy, r + 8, c, s)
        d = outer - inner
        if d > 10:
            total += d
    return total / 36


def refine_iris_radius(grey, cx, cy, r, width, height):
    contributions = []
    for c, s in ANGLES_24:
        best_d = 0
        best_j = None
        for j in range(r - 20, r + 21):
            g0 = sample_clamped(grey, width, height, cx, cy, j, c, s)
            g3 = sample_clamped(grey, width, height, cx, cy, j + 3, c, s)
            d = g3 - g0
            if d > best_d:
                best_d = d
                best_j = j
        if best_d > 10:
            contributions.append(float(best_j))
    if len(contributions) < 12:
        return float(r)
    contributions.sort()
    return contributions[len(contributions) // 2]


def iclamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def detect_iris(grey, width, height):
    min_r = rnd(0.25 * width)
    max_r = rnd(0.5 * width)
    start_r = rnd(0.35 * width)
    best = {"x": width // 2, "y": height // 2, "r": start_r, "score": 0.0}

    def consider(x, y, r):
        score = ring_contrast_score(grey, x, y, r, width, height)
        if score > best["score"]:
            best.update(x=x, y=y, r=r, score=score)

    r = min_r
    while r <= max_r:
        y = height // 4
        while y < (3 * height) // 4:
            x = width // 4
            while x < (3 * width) // 4:
                consider(x, y, r)
                x += 10
            y += 10
        r += 10

    r = iclamp(best["r"] - 10, min_r, max_r)
    while r <= iclamp(best["r"] + 10, min_r, max_r):
        y = best["y"] - 10
        while y <= best["y"] + 10:
            x = best["x"] - 10
            while x <= best["x"] + 10:
                consider(x, y, r)
                x += 2
            y += 2
        r += 2

    radius = refine_iris_radius(grey, best["x"], best["y"], best["r"], width, height)
    if radius <= 0:
        # The program keeps the searched radius where the refinement passes the centre.
        radius = float(best["r"])
    confidence = min(best["score"] / 40, 1.0)
    return {"centerX": float(best["x"]), "centerY": float(best["y"]), "radius": radius,
            "confidence": confidence}


# ---------------------------------------------------------------------------------------------
# Pupil

def within_distance_mask(width, height, cx, cy, max_distance):
    xs = np.arange(width, dtype=np.float64)[None, :]
    ys = np.arange(height, dtype=np.float64)[:, None]
    dx = xs - cx
    dy = ys - cy
    return np.sqrt(dx * dx + dy * dy) <= max_distance  # correctly rounded, like std::sqrt


def trace_pupil_border(grey, threshold, width, height, cx, cy, iris_radius):
    points = []
    for a, c, s in ANGLES_72:
        count = 0
        radius = None
        t = 5
        while t < 0.5 * iris_radius:
            x = rnd(cx + t * c)
            y = rnd(cy - t * s)
            if x < 0 or x >= width or y < 0 or y >= height:
                break
            if grey[y][x] > threshold + 15:
                count += 1
                if count == 3:
                    radius = float(t - 2)
                    break
            else:
                count = 0
            t += 1
        if radius is not None and radius > 5:
            points.append({"angleDeg": float(a), "radius": radius})
    return points


def c01(v):
    return clamp(v, 0.0, 1.0)


def pupil_fit_quality(points, q, axis_ratio, centre_offset):
    return c01(0.3 * c01(1 - abs(q - 0.3) / 0.15)
               + 0.3 * c01((axis_ratio - 0.8) / (1 - 0.8))
               + 0.2 * c01(len(points) / 72)
               + 0.2 * c01(1 - centre_offset / 0.3))


def fit_pupil_at_threshold(grey, iris, width, height, threshold, mask, quantile, grey_np):
    ys, xs = np.nonzero(mask & (grey_np <= threshold))  # row by row
    n = len(xs)
    if n < 50:
        return None
    xs = xs.tolist()
    ys = ys.tolist()
    mx = sum(xs) / n  # integer sums are exact
    my = sum(ys) / n
    ox = mx - iris["centerX"]
    oy = my - iris["centerY"]
    offset = math.sqrt(ox * ox + oy * oy)
    if offset > 0.3 * iris["radius"]:
        return None
    sxx = 0.0
    syy = 0.0
    sxy = 0.0
    for x, y in zip(xs, ys):
        ddx = x - mx
        ddy = y - my
        sxx += ddx * ddx
        syy += ddy * ddy
        sxy += ddx * ddy
    sxx /= n
    syy /= n
    sxy /= n
    trace = sxx + syy
    disc = trace * trace / 4 - (sxx * syy - sxy * sxy)
    if not disc > 0:
        disc = 0.0
    l1 = trace / 2 + math.sqrt(disc)
    l2 = trace / 2 - math.sqrt(disc)
    major = 2 * 1.5 * math.sqrt(abs(max(l1, l2)))
    minor = 2 * 1.5 * math.sqrt(abs(min(l1, l2)))
    angle = 0.5 * math.atan2(2 * sxy, sxx - syy)
    q = (major + minor) / 4 / iris["radius"]
    axis_ratio = minor / major if major != 0 else float("nan")
    if q < 0.15 or q > 0.45 or axis_ratio < 0.8 or axis_ratio != axis_ratio:
        return None
    points = trace_pupil_border(grey, threshold, width, height, mx, my, iris["radius"])
    quality = pupil_fit_quality(points, q, axis_ratio, offset / iris["radius"])
    ellipse = {"centerX": mx, "centerY": my, "majorAxis": major, "minorAxis": minor,
               "angle": angle, "fitQuality": quality, "borderPoints": points}
    return {"ellipse": ellipse, "thresholdQuantile": quantile, "fitQuality": quality,
            "radiusRatio": q}


def fallback_pupil_ellipse(iris):
    return {"centerX": iris["centerX"], "centerY": iris["centerY"],
            "majorAxis": 0.5 * iris["radius"], "minorAxis": 0.45 * iris["radius"],
            "angle": 0.0, "fitQuality": 0.2, "borderPoints": []}


def select_pupil_candidate(candidates):
    ordered = stable_sort_desc(candidates, key=lambda c: c["fitQuality"])
    if len(ordered) < 3:
        return ordered[0]
    best = ordered[0]["fitQuality"]
    kept = [c for c in ordered if c["fitQuality"] >= best - 0.1]
    if len(kept) < 2:
        return ordered[0]
    kept = sorted(kept, key=lambda c: abs(c["thresholdQuantile"] - 0.3))
    return kept[0]


def detect_pupil(grey, grey_np, iris, width, height):
    max_distance = 0.55 * iris["radius"]
    mask = within_distance_mask(width, height, iris["centerX"], iris["centerY"], max_distance)
    values = sorted(grey_np[mask].tolist())
    if not values:
        return fallback_pupil_ellipse(iris)
    count = len(values)
    candidates = []
    for q in (0.2, 0.25, 0.3, 0.35, 0.4):
        index = iclamp(rnd(count * q), 0, count - 1)
        threshold = values[index]
        cand = fit_pupil_at_threshold(grey, iris, width, height, threshold, mask, q, grey_np)
        if cand is not None:
            candidates.append(cand)
    if len(candidates) < 2:
        return fallback_pupil_ellipse(iris)
    candidates = stable_sort_desc(candidates, key=lambda c: c["fitQuality"])
    best = candidates[0]
    close = sum(1 for c in candidates if abs(c["radiusRatio"] - best["radiusRatio"]) < 0.03)
    if close >= 2:
        return select_pupil_candidate(candidates)["ellipse"]
    ellipse = dict(best["ellipse"])
    ellipse["fitQuality"] = ellipse["fitQuality"] * 0.7
    return ellipse


# ---------------------------------------------------------------------------------------------
# Border deformation

BORDER_ZONES_RIGHT = {11: "upper-central", 0: "upper-central", 1: "upper-central",
                      2: "upper-nasal", 3: "middle-nasal", 4: "lower-nasal", 5: "lower-nasal",
                      6: "lower-basal", 7: "lower-temporal", 8: "lower-temporal",
                      9: "middle-temporal", 10: "upper-temporal"}
BORDER_ZONES_LEFT = {11: "upper-central", 0: "upper-central", 1: "upper-central",
                     2: "upper-temporal", 3: "middle-temporal", 4: "lower-temporal",
                     5: "lower-temporal", 6: "lower-basal", 7: "lower-nasal", 8: "lower-nasal",
                     9: "middle-nasal", 10: "upper-nasal"}

PROTRUSION_DEFAULT = ("Sympathetic nervous system hyperactivity pattern detected in this zone "
                      "based on research observations.")
PROTRUSION_RIGHT = {
    "upper-central": "Upper-central zone protrusion pattern. Research associated this with sympathetic hyperarousal patterns affecting cerebral zones.",
    "middle-temporal": "Middle-temporal zone protrusion pattern. Research indicated associations with cardiac and respiratory sympathetic patterns.",
    "lower-temporal": "Lower-temporal zone protrusion pattern. Historical studies linked this to hepatobiliary and metabolic sympathetic zones.",
    "lower-basal": "Lower-basal zone protrusion pattern. Research associated this with renal and pelvic sympathetic hyperactivity patterns.",
    "lower-nasal": "Lower-nasal zone protrusion pattern. Historical observations linked this to urogenital sympathetic activation zones.",
}
PROTRUSION_LEFT = {
    "upper-central": "Upper-central zone protrusion pattern. Research associated this with psychomotor and cerebral sympathetic patterns.",
    "middle-temporal": "Middle-temporal zone protrusion pattern. Research indicated associations with pulmonary and cardiac sympathetic patterns.",
    "lower-temporal": "Lower-temporal zone protrusion pattern. Historical studies linked this to splenic and cardiac sympathetic activation zones.",
    "lower-basal": "Lower-basal zone protrusion pattern. Research associated this with pelvic and renal sympathetic hyperactivity patterns.",
}
FLATTENING_DEFAULT = ("Autonomic nervous system pattern variation detected in this zone based on "
                      "historical research.")
FLATTENING_RIGHT = {
    "upper-central": "Pattern associated with upper-central zone. Historical research linked this to mood regulation and energy autonomic reflexes.",
    "upper-temporal": "Pattern associated with upper-temporal zone. Research indicated associations with cranial nerve and auditory autonomic reflexes.",
    "middle-temporal": "Pattern associated with middle-temporal zone. Historical observations linked this to respiratory and cardiac autonomic patterns.",
    "lower-temporal": "Pattern associated with lower-temporal zone. Research literature associated this with hepatic and metabolic autonomic zones.",
    "lower-basal": "Pattern associated with lower-basal zone. Historical studies linked this to renal and lower extremity autonomic reflexes.",
    "lower-nasal": "Pattern associated with lower-nasal zone. Research indicated associations with urogenital and pelvic autonomic zones.",
    "middle-nasal": "Pattern associated with middle-nasal zone. Historical observations linked this to oxygen utilization and respiratory autonomic patterns.",
    "upper-nasal": "Pattern associated with upper-nasal zone. Research literature associated this with cognitive and cervical autonomic reflexes.",
}
FLATTENING_LEFT = {
    "upper-central": "Pattern associated with upper-central zone. Historical research linked this to mood regulation and neurological autonomic patterns.",
    "upper-temporal": "Pattern associated with upper-temporal zone. Research indicated associations with neurovegetative and speech autonomic zones.",
    "middle-temporal": "Pattern associated with middle-temporal zone. Historical observations linked this to pulmonary and cardiac autonomic reflexes.",
    "lower-temporal": "Pattern associated with lower-temporal zone. Research literature associated this with cardiac and splenic autonomic patterns.",
    "lower-basal": "Pattern associated with lower-basal zone. Historical studies linked this to renal and eliminative autonomic zones.",
    "lower-nasal": "Pattern associated with lower-nasal zone. Research indicated associations with urogenital and lumbosacral autonomic reflexes.",
    "middle-nasal": "Pattern associated with middle-nasal zone. Historical observations linked this to cardiac and respiratory autonomic patterns.",
    "upper-nasal": "Pattern associated with upper-nasal zone. Research literature associated this with cognitive and cervical autonomic zones.",
}


def normalise_zone(zone):
    z = zone.lower().replace("_", "-").replace(" ", "-")
    if z == "frontal":
        return "upper-central"
    if z == "basal":
        return "lower-basal"
    return z


def protrusion_association(zone, is_right):
    table = PROTRUSION_RIGHT if is_right else PROTRUSION_LEFT
    return table.get(normalise_zone(zone), PROTRUSION_DEFAULT)


def flattening_association(zone, is_right):
    table = FLATTENING_RIGHT if is_right else FLATTENING_LEFT
    return table.get(normalise_zone(zone), FLATTENING_DEFAULT)


def zone_title(zone):
    return "-".join(part[:1].upper() + part[1:] for part in zone.split("-"))


def border_clock_hour(angle_deg):
    a = angle_deg
    while a < 0:
        a += 360
    while a >= 360:
        a -= 360
    hf = (90 - a) / 30
    while hf < 0:
        hf += 12
    while hf >= 12:
        hf -= 12
    h = rnd(hf)
    return 0 if h == 12 else h


def remove_border_outliers(points):
    if len(points) < 20:
        return points
    s = sorted(p["radius"] for p in points)
    n = len(s)
    q1 = s[math.floor(0.25 * n)]
    q3 = s[math.floor(0.75 * n)]
    lo = q1 - 1.5 * (q3 - q1)
    hi = q3 + 1.5 * (q3 - q1)
    kept = [p for p in points if lo <= p["radius"] <= hi]
    if len(kept) < 20:
        return points
    radii = sorted(p["radius"] for p in kept)
    m = median_upper(radii)
    mad = median_upper(sorted(abs(r - m) for r in (p["radius"] for p in kept)))
    u = mad * 2.5 * 1.4826
    kept2 = [p for p in kept if m - u <= p["radius"] <= m + u]
    if len(kept2) >= 20:
        return kept2
    return kept


def zone_deviations(points, is_right, median):
    buckets = [[] for _ in range(12)]
    for p in points:
        buckets[border_clock_hour(p["angleDeg"])].append((p["radius"] - median) / median * 100)
    raw = []
    for b in buckets:
        raw.append(median_upper(sorted(b)) if b else 0.0)
    smooth = [(raw[(h + 11) % 12] + 2 * raw[h] + raw[(h + 1) % 12]) / 4 for h in range(12)]
    table = BORDER_ZONES_RIGHT if is_right else BORDER_ZONES_LEFT
    zones = {}  # insertion ordered
    for h in range(12):
        zone = table[h]
        if zone not in zones:
            p_ = (h + 11) % 12
            q_ = (h + 1) % 12
            clock = "%d:30 - %d:30" % (12 if p_ == 0 else p_, 12 if q_ == 0 else q_)
            zones[zone] = {"deviationPercent": smooth[h], "pointCount": len(buckets[h]),
                           "clockRange": clock}
        else:
            z = zones[zone]
            z["pointCount"] += len(buckets[h])
            if abs(smooth[h]) > abs(z["deviationPercent"]):
                z["deviationPercent"] = smooth[h]
    return zones


def classify_zone_deviation(zone, d, is_right, flattenings, protrusions):
    if d["pointCount"] <= 2:
        return
    v = clamp(abs(d["deviationPercent"]) * 0.12 * 1.5, 0.0, 15.0)
    if v < 1.5:
        return
    if v < 3:
        significance, severity = "withinLimits", "within acceptable limits"
    elif v < 6:
        significance, severity = "mild", "mild"
    elif v < 10:
        significance, severity = "moderate", "moderate"
    else:
        significance, severity = "significant", "significant"
    protrusion = d["deviationPercent"] >= 0
    word = " protrusion (" if protrusion else " flatness ("
    record = {
        "zone": zone,
        "severity": severity,
        "percentage": round_to(v, 1),
        "organAssociation": (protrusion_association if protrusion else flattening_association)(
            zone, is_right),
        "clockPosition": d["clockRange"],
        "anomalyType": "protrusion" if protrusion else "flattening",
        "significance": significance,
        "description": zone_title(zone) + word + d["clockRange"] + ") - " + fmt(v, 1) + "%",
    }
    (protrusions if protrusion else flattenings).append(record)


def analyze_border_deformation(ellipse, iris, is_right):
    default = {"circularity": 95.0, "deformationPercent": 0.0, "flattenings": [],
               "protrusions": []}
    if len(ellipse["borderPoints"]) < 20:
        return default
    points = remove_border_outliers(ellipse["borderPoints"])
    if len(points) < 24:
        return default
    radii = sorted(p["radius"] for p in points)
    n = len(radii)
    median = radii[n // 2]
    mad = sorted(abs(r - median) for r in radii)[n // 2]
    if median < 10 or median > 0.55 * iris["radius"]:
        return default
    circularity = clamp(100 - mad / median * 150, 70.0, 100.0)
    deviations = sorted(abs(p["radius"] - median) / median * 100 for p in points)
    deformation = clamp(deviations[math.floor(n * 0.9)] * 0.12, 0.0, 15.0)
    flattenings = []
    protrusions = []
    for zone, d in zone_deviations(points, is_right, median).items():
        classify_zone_deviation(zone, d, is_right, flattenings, protrusions)
    flattenings = stable_sort_desc(flattenings, key=lambda r: r["percentage"])[:4]
    protrusions = stable_sort_desc(protrusions, key=lambda r: r["percentage"])[:4]
    return {"circularity": circularity, "deformationPercent": deformation,
            "flattenings": flattenings, "protrusions": protrusions}


# ---------------------------------------------------------------------------------------------
# Nerve wreath

def find_collarette_edge(grey, width, height, cx, cy, start, end, c, s):
    best_d = 0
    best_t = None
    k = 0
    t = start
    while t < end:
        xi = rnd(cx + t * c)
        yi = rnd(cy - t * s)
        xo = rnd(cx + (t + 4) * c)
        yo = rnd(cy - (t + 4) * s)
        if (0 <= xi < width and 0 <= yi < height and 0 <= xo < width and 0 <= yo < height):
            d = abs(grey[yo][xo] - grey[yi][xi])
            if d > best_d:
                best_d = d
                best_t = t
        k += 1
        t = start + k * 1.5
    if best_d > 8:
        return best_t
    return None


def has_anw_indentations(radii, w):
    angles = sorted(radii)
    dips = 0
    for i in range(1, len(angles) - 1):
        q = radii[angles[i]]
        prev = radii[angles[i - 1]]
        nxt = radii[angles[i + 1]]
        if q < prev - 5 and q < nxt - 5 and q < 0.9 * w:
            dips += 1
    return dips >= 2


def sector_mean_deviation(radii, angles, w):
    collected = []
    for a in angles:
        if a in radii:
            collected.append(radii[a])
        b = (a + 5) % 360
        if b in radii:
            collected.append(radii[b])
    if not collected:
        return 0.0
    total = 0.0
    for v in collected:
        total += v
    mean = total / len(collected)
    return (mean - w) / w * 100


def find_anw_constrictions(radii, w):
    frontal_dev = sector_mean_deviation(radii, [75, 80, 85, 90, 95, 100, 105], w)
    basal_dev = sector_mean_deviation(radii, [255, 260, 265, 270, 275, 280, 285], w)
    frontal = frontal_dev < -8
    basal = basal_dev < -8
    lst = []
    if frontal:
        lst.append({"zoneName": "Frontal", "clockPosition": "11:00 - 1:00",
                    "deviationPercent": frontal_dev})
    if basal:
        lst.append({"zoneName": "Basal", "clockPosition": "5:00 - 7:00",
                    "deviationPercent": basal_dev})
    return {"frontal": frontal, "basal": basal, "temporal": False, "nasal": False,
            "overall": frontal or basal, "list": lst}


def shift_zone_for(angle, is_right):
    hf = ((90 - angle) / 30) % 12  # Python's float modulo is non-negative for a positive divisor
    if is_right:
        if 8 <= hf < 10:
            return ("Middle-temporal", "8:00 - 10:00", "Respiratory and cardiac autonomic patterns.")
        if 6 <= hf < 8:
            return ("Lower temporal", "6:00 - 8:00", "Hemodynamics disturbance in vena cava inferior.")
        if 2 <= hf < 4:
            return ("Middle-nasal", "2:00 - 4:00", "Hypofunction of n. vagus or stellate ganglion.")
        if hf >= 10 or hf < 2:
            return ("Upper temporal", "10:00 - 2:00", "Circulation in vertebral artery affected.")
        if 5 <= hf < 7:
            return ("Basal", "5:00 - 7:00", "Congestive symptoms in small pelvis.")
        return ("Frontal", "11:00 - 1:00", "Cerebral circulation patterns.")
    if 2 <= hf < 4:
        return ("Middle-temporal", "2:00 - 4:00", "Overloads of the left ventricle. Cardiac stress.")
    if 4 <= hf < 6:
        return ("Lower temporal", "4:00 - 6:00", "Hemodynamics disturbance in vena cava inferior.")
    if 8 <= hf < 10:
        return ("Middle-nasal", "8:00 - 10:00", "Hypofunction of n. vagus or stellate ganglion.")
    if 5 <= hf < 7:
        return ("Basal", "5:00 - 7:00", "Congestive symptoms in small pelvis.")
    return ("Frontal", "11:00 - 1:00", "Cerebral circulation patterns.")


def find_anw_shifts(radii, is_right, w):
    best_angle = None
    best_dev = None
    for a in sorted(radii):
        dev = (radii[a] - w) / w * 100
        if dev > 8 and (best_dev is None or dev > best_dev):
            best_angle, best_dev = a, dev
    if best_angle is None:
        return []
    name, clock, clinical = shift_zone_for(best_angle, is_right)
    return [{"zoneName": name, "clockPosition": clock, "deviationPercent": best_dev,
             "clinicalAssociation": clinical}]


def build_anw_findings(primary, constr, is_right):
    p = "D" if is_right else "S"
    out = []
    if primary is not None:
        out.append(p + ": " + primary["zoneName"] + " shift.")
    if constr["frontal"] and constr["basal"]:
        out.append(p + ": Frontal and basal zones of pupillary belt are constricted.")
    elif constr["frontal"]:
        out.append(p + ": Frontal zone of pupillary belt is constricted.")
    elif constr["basal"]:
        out.append(p + ": Basal zone of pupillary belt is constricted.")
    return out


def assess_anw(grey, width, height, is_right, cx, cy, R, p):
    start = 1.15 * p
    end = 0.65 * R
    if start >= end or p < 10:
        return None
    radii = {}
    for a, c, s in ANGLES_72:
        r = find_collarette_edge(grey, width, height, cx, cy, start, end, c, s)
        if r is not None:
            radii[a] = r
    if len(radii) <= 35:
        return None
    s = sorted(radii.values())
    w = s[len(s) // 2]
    rmin = s[0]
    rmax = s[-1]
    ratio = (w - p) / (R - p) * 100
    status = "spastic" if ratio < 25 else "atonic" if ratio > 35 else "normal"
    shifts = find_anw_shifts(radii, is_right, w)
    primary = shifts[0] if shifts else None
    constr = find_anw_constrictions(radii, w)
    asym = (rmax - rmin) / w * 100
    asym_normal = asym <= 5
    if asym > 15:
        form, form_name, form_normal = "lacerated", "Lacerated", False
    elif has_anw_indentations(radii, w):
        form, form_name, form_normal = "indented", "Indented", False
    elif ratio < 25:
        form, form_name, form_normal = "drawnIn", "Drawn In", False
    elif constr["frontal"] and constr["basal"]:
        form, form_name, form_normal = "drawnIn", "Drawn In", False
    else:
        form, form_name, form_normal = "regular", "Regular", True
    if status == "spastic":
        tonic = "Parasympathotonic"
        tonic_desc = ("Liminal sensitivity increased. Reflex activity accelerated. GI "
                      "secretory/evacuation functions heightened.")
    elif status == "atonic":
        tonic = "Sympathotonic"
        tonic_desc = ("Liminal sensitivity decreased. Reflex activity decelerated. GI "
                      "secretory/evacuation functions reduced.")
    else:
        tonic, tonic_desc = None, ""
    findings = build_anw_findings(primary, constr, is_right)
    label = {"spastic": "Spastic", "normal": "Normal", "atonic": "Atonic"}[status]
    return {
        "diameterPx": 2 * w,
        "perimeterPx": 6.283185307179586 * w,
        "ratio": round_to(ratio, 2),
        "ratioStatus": status,
        "ratioStatusLabel": label,
        "asymmetryPercent": round_to(asym, 2),
        "isAsymmetryNormal": asym_normal,
        "formType": form,
        "formTypeName": form_name,
        "isFormNormal": form_normal,
        "primaryShift": primary,
        "allShifts": shifts,
        "frontalConstricted": constr["frontal"],
        "basalConstricted": constr["basal"],
        "temporalConstricted": constr["temporal"],
        "nasalConstricted": constr["nasal"],
        "constrictions": constr["list"],
        "tonicState": tonic,
        "tonicStateDescription": tonic_desc,
        "kestrinFindings": findings,
        "isOverallNormal": status == "normal" and asym_normal and form_normal,
    }


# ---------------------------------------------------------------------------------------------
# Per-eye assembly

DECENTRATION_ZONES_RIGHT = {12: "upper-central", 1: "upper-nasal", 2: "upper-nasal",
                            3: "middle-nasal", 4: "lower-nasal", 5: "lower-nasal",
                            6: "lower-basal", 7: "lower-temporal", 8: "lower-temporal",
                            9: "middle-temporal", 10: "upper-temporal", 11: "upper-temporal"}
DECENTRATION_ZONES_LEFT = {12: "upper-central", 1: "upper-temporal", 2: "upper-temporal",
                           3: "middle-temporal", 4: "lower-temporal", 5: "lower-temporal",
                           6: "lower-basal", 7: "lower-nasal", 8: "lower-nasal",
                           9: "middle-nasal", 10: "upper-nasal", 11: "upper-nasal"}

PATTERN_NAMES = {
    "centered": "Centered (Normal)", "frontal": "Frontal decentralization",
    "basal": "Basal decentralization", "nasal": "Nasal decentralization",
    "temporal": "Temporal decentralization", "middleNasal": "Middle-nasal decentralization",
    "middleTemporal": "Middle-temporal decentralization",
    "upperNasal": "Upper-nasal decentralization",
    "upperTemporal": "Upper-temporal decentralization",
    "lowerNasal": "Lower-nasal decentralization",
    "lowerTemporal": "Lower-temporal decentralization", "upwards": "Decentration - Upwards",
    "downwards": "Decentration - Downwards", "upwardsInwards": "Decentration - Upwards-Inwards",
    "upwardsOutwards": "Decentration - Upwards-Outwards",
}

_FRONTAL = ("Frontal pattern (Right). Research associated this zone with cognitive and cerebral function patterns.",
            "Frontal pattern (Left). Historical studies linked this zone to cerebral autonomic patterns.")
_BASAL = ("Basal pattern (Right). Research indicated associations with intracranial pressure reflexes.",
          "Basal pattern (Left). Historical observations linked this to cerebral inflammatory zone patterns.")
PATTERN_ASSOCIATIONS = {  # (right eye, left eye)
    "centered": ("Normal pupil positioning within physiological limits.",) * 2,
    "frontal": _FRONTAL, "upwards": _FRONTAL,
    "basal": _BASAL, "downwards": _BASAL,
    "nasal": ("Nasal pattern (Right). Historical research associated this zone with pulmonary autonomic reflexes.",
              "Nasal pattern (Left). Research literature linked this zone to cardiac autonomic function patterns."),
    "temporal": ("Temporal pattern. Historical observations associated this zone with renal and reproductive autonomic reflexes.",) * 2,
    "middleNasal": ("Middle-nasal pattern (Right). Historical observations linked this to oxygen utilization and cardiac zones.",
                    "Middle-nasal pattern (Left). Research associated this with neurological and cardiac autonomic patterns."),
    "middleTemporal": ("Middle-temporal pattern (Right). Research linked this to cardiac autonomic regulation zones.",
                       "Middle-temporal pattern (Left). Historical studies associated this with pulmonary and cardiac zones."),
    "upperNasal": ("Upper-nasal pattern (Right). Research indicated associations with cognitive zones and cervical spine reflexes.",
                   "Upper-nasal pattern (Left). Historical observations linked this to cognitive patterns and cervical zones."),
    "upperTemporal": ("Upper-temporal pattern (Right). Research associated this zone with cranial nerve and auditory reflexes.",
                      "Upper-temporal pattern (Left). Historical studies linked this to neurovegetative and speech zones."),
    "lowerNasal": ("Lower-nasal pattern. Research indicated associations with urogenital and lumbosacral autonomic zones.",) * 2,
    "lowerTemporal": ("Lower-temporal pattern (Right). Historical observations associated this with metabolic and hepatic zones.",
                      "Lower-temporal pattern (Left). Research linked this to cardiac and splenic autonomic patterns."),
    "upwardsInwards": ("Upper-nasal pattern (Right). Research associated this zone with hepatobiliary autonomic reflexes.",
                       "Upper-nasal pattern (Left). Historical studies linked this to splenic and diaphragmatic zones."),
    "upwardsOutwards": ("Upper-temporal pattern. Research indicated associations with renal and reproductive autonomic zones.",) * 2,
}

FORMS = {
    "circle": ("Circle (Normal)", "Normal circular pupil form. No pattern variations detected."),
    "oval": ("Oval", "Mild oval deformation pattern. Monitor for progression in research observations."),
    "ovalVertical": ("Oval-vertical", "Vertical oval pattern. Historical research linked this pattern to cerebral circulation zones in autonomic reflex studies."),
    "ovalHorizontal": ("Oval-horizontal", "Horizontal oval pattern. Historical research associated this with autonomic nervous system patterns affecting respiratory and glandular function zones."),
    "ovalDiagonal": ("Oval-diagonal", "Diagonal oval pattern. Research literature associated this with urogenital zone reflexes in autonomic studies."),
    "ellipse": ("Ellipse", "Elliptical pupil pattern indicating autonomic system variations in historical studies."),
    "leftObliqueEllipse": ("Left Oblique Ellipse", "Left oblique ellipse pattern. Historical observations linked this to urogenital and lower extremity autonomic zones."),
    "unilateralEllipse": ("Unilateral Ellipse", "Unilateral ellipse pattern. Research indicated associations with respiratory and bronchial autonomic zones."),
    "ventralDivergingEllipse": ("Ventral Diverging Ellipse", "Ventral diverging ellipse. Historical studies associated this with lower body autonomic zones and motor function patterns."),
    "frontalDivergingEllipse": ("Frontal Diverging Ellipse", "Frontal diverging ellipse. Research literature linked this pattern to cerebral and upper autonomic zones."),
    "chord": ("Chord", "Chord-like deformation pattern indicating localized autonomic influences in research literature."),
    "irregular": ("Irregular", "Irregular form suggesting multiple autonomic pattern influences based on historical observations."),
}


def to_range(a, period):
    while a < 0:
        a += period
    while a >= period:
        a -= period
    return a


def clock_zone_name(is_right, angle):
    a = to_range(angle, 360)
    hf = to_range((90 - a) / 30, 12)
    h = rnd(hf) % 12
    if h == 0:
        h = 12
    return (DECENTRATION_ZONES_RIGHT if is_right else DECENTRATION_ZONES_LEFT)[h]


def decentration_pattern_for(is_right, corrected, angle):
    if corrected < 5:
        return "centered"
    a = to_range(angle, 360)
    if a >= 337.5 or a < 22.5:
        return "nasal" if is_right else "temporal"
    if a < 67.5:
        return "upperNasal" if is_right else "upperTemporal"
    if a < 112.5:
        return "frontal"
    if a < 157.5:
        return "upperTemporal" if is_right else "upperNasal"
    if a < 202.5:
        return "temporal" if is_right else "nasal"
    if a < 247.5:
        return "lowerTemporal" if is_right else "lowerNasal"
    if a < 292.5:
        return "basal"
    return "lowerNasal" if is_right else "lowerTemporal"


def quality_score(iris, pupil, ellipseness, ratio):
    s = 0.3 * iris["confidence"] + 0.3 * pupil["fitQuality"]
    if ellipseness >= 85:
        s = s + (ellipseness - 85) / 15 * 0.2
    if 20 <= ratio <= 40:
        s = s + 0.2 * clamp(1 - abs(ratio - 30) / 10, 0.0, 1.0)
    return clamp(s, 0.0, 1.0)


def analyze_eye(rgb, is_right):
    height, width = rgb.shape[0], rgb.shape[1]
    grey = to_grayscale(rgb)
    grey_np = np.array(grey, dtype=np.int64).reshape(height, width)
    iris = detect_iris(grey, width, height)
    pupil = detect_pupil(grey, grey_np, iris, width, height)
    border = analyze_border_deformation(pupil, iris, is_right)

    pupil_diameter = (pupil["majorAxis"] + pupil["minorAxis"]) / 2
    iris_diameter = 2 * iris["radius"]
    ratio = clamp(pupil_diameter / iris_diameter * 100 if iris_diameter > 0 else 0.0, 15.0, 50.0)
    ellipseness = clamp(pupil["minorAxis"] / pupil["majorAxis"] * 100
                        if pupil["majorAxis"] > 0 else 100.0, 75.0, 100.0)

    dx = pupil["centerX"] - iris["centerX"]
    dy = pupil["centerY"] - iris["centerY"]
    raw_offset = (math.sqrt(dx * dx + dy * dy) / iris["radius"] * 100
                  if iris["radius"] > 0 else 0.0)
    corrected = clamp(0.5 * raw_offset, 0.0, 25.0)
    angle = math.atan2(-dy, dx) * 180 / PI
    zone = clock_zone_name(is_right, angle)
    pattern = decentration_pattern_for(is_right, corrected, angle)
    orientation = pupil["angle"] * 180 / PI

    if ellipseness >= 95:
        form = "circle"
    elif ellipseness >= 90:
        form = "oval"
    else:
        e = to_range(orientation, 180)
        if 67.5 <= e < 112.5:
            form = "ovalVertical"
        elif e < 22.5 or e >= 157.5:
            form = "ovalHorizontal"
        else:
            form = "ovalDiagonal"

    confidence = quality_score(iris, pupil, ellipseness, ratio)
    if confidence > 0.75 and ellipseness > 90:
        grade = "A"
    elif confidence > 0.6:
        grade = "B"
    elif confidence > 0.45:
        grade = "C"
    else:
        grade = "D"

    eye = 0 if is_right else 1
    pattern_name = PATTERN_NAMES[pattern]
    association = PATTERN_ASSOCIATIONS[pattern][eye]
    decentration = {
        "rawOffsetPercent": raw_offset,
        "rawOffsetAngle": angle,
        "correctedOffsetPercent": corrected,
        "pattern": pattern,
        "patternName": pattern_name,
        "organAssociation": association,
        "isPathological": corrected >= 5,
        "clinicalNote": (pattern_name + ". Offset: " + fmt(corrected, 2) + "%"
                         if corrected >= 5 else "Within normal limits."),
        "description": association,
    }
    form_name, form_text = FORMS[form]
    ellipse_assessment = {
        "ellipseness": ellipseness,
        "orientationAngle": orientation,
        "formType": form,
        "formTypeName": form_name,
        "organAssociation": form_text,
        "isPathological": ellipseness < 95,
        "description": form_text,
    }
    anw = assess_anw(grey, width, height, is_right, iris["centerX"], iris["centerY"],
                     iris["radius"], pupil_diameter / 2)

    return {
        "pupilDiameterPx": pupil_diameter,
        "irisDiameterPx": iris_diameter,
        "pupilIrisRatio": ratio,
        "ellipseness": ellipseness,
        "pupilBorderDeformation": clamp(border["deformationPercent"], 0.0, 30.0),
        "decentralization": corrected,
        "decentration": corrected,
        "decentralizationAngle": angle,
        "decentralizationZone": zone,
        "circularityScore": border["circularity"],
        "circularity": border["circularity"],
        "pupilFormType": form,
        "pupilFormTypeName": form_name,
        "decentrationPatternName": pattern_name,
        "hasDecentrationPattern": pattern != "centered",
        "pupilFormDescription": form_name,
        "hasPupilFormAnomaly": form != "circle",
        "flattenings": border["flattenings"],
        "protrusions": border["protrusions"],
        "decentrationAssessment": decentration,
        "ellipseAssessment": ellipse_assessment,
        "anwRatio": clamp(anw["ratio"], 15.0, 50.0) if anw is not None else None,
        "anwAssessment": anw,
        "confidence": confidence,
        "qualityGrade": grade,
        "grade": grade,
        "isDeformationSignificant": (ellipseness < 95 or border["deformationPercent"] > 5
                                     or corrected > 5),
    }


# ---------------------------------------------------------------------------------------------
# Image files

def read_ppm(data):
    tokens = []
    pos = 0
    while len(tokens) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        tokens.append(data[start:pos])
    pos += 1  # one whitespace byte ends the header
    if tokens[0] != b"P6" or int(tokens[3]) != 255:
        raise ValueError("only 8-bit binary PPM (P6) is read")
    width, height = int(tokens[1]), int(tokens[2])
    raw = np.frombuffer(data, dtype=np.uint8, count=width * height * 3, offset=pos)
    return raw.reshape(height, width, 3)


def read_raw_rgb(data):
    header, _, rest = data.partition(b"\n")
    width, height = (int(v) for v in header.split())
    raw = np.frombuffer(rest, dtype=np.uint8, count=width * height * 3)
    return raw.reshape(height, width, 3)


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    idat = b""
    palette = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = np.frombuffer(body, dtype=np.uint8).reshape(-1, 3)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or interlace != 0:
        raise ValueError("only 8-bit, non-interlaced PNG is read")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    stride = width * channels
    raw = zlib.decompress(idat)
    out = bytearray(height * stride)
    prev = bytearray(stride)
    src = 0
    for y in range(height):
        ftype = raw[src]
        line = bytearray(raw[src + 1:src + 1 + stride])
        src += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    px = np.frombuffer(bytes(out), dtype=np.uint8).reshape(height, width, channels)
    if colour == 0:
        return np.repeat(px, 3, axis=2)
    if colour == 3:
        return palette[px[:, :, 0]]
    if colour == 4:
        return np.repeat(px[:, :, :1], 3, axis=2)
    return np.ascontiguousarray(px[:, :, :3])


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"P6":
        return read_ppm(data)
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return read_png(data)
    if path.endswith(".rgb"):
        return read_raw_rgb(data)
    raise ValueError("unsupported image format")


def to_json(result):
    return json.dumps(result, ensure_ascii=False, separators=(",", ":"), allow_nan=False)


def main(argv):
    parser = argparse.ArgumentParser(description="Reference per-eye analysis")
    parser.add_argument("--eye", required=True, choices=["OD", "OS"])
    parser.add_argument("image")
    args = parser.parse_args(argv)
    try:
        rgb = read_image(args.image)
    except (OSError, ValueError, KeyError, struct.error, zlib.error) as error:
        print("Could not decode image: %s (%s)" % (args.image, error), file=sys.stderr)
        return 1
    if rgb.shape[0] == 0 or rgb.shape[1] == 0:
        print("Could not decode image: %s (empty)" % args.image, file=sys.stderr)
        return 1
    print(to_json(analyze_eye(rgb, args.eye == "OD")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
