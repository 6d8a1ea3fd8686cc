#!/usr/bin/python3
"""Builds Oravel's eye model (assets/ml/halvek_model.onnx) from the project's synthetic eyes.

Steps, each a subcommand (`all` runs them in order):
  data      render eyes with oravel-synth, turn each JPEG into the model's 224 x 224 input with
            oravel-inspect model-input (the application's own decode and resize), keep a compact
            uint8 .npy per split plus the targets
  truth     add the helper outputs' fields to records made without them (ground truth only, no images)
  train     ResNet18 (torchvision, no pretrained weights) on the training split
  polish    a second, shorter run at full size from train's best weights
  export    ONNX, opset 13, input [1, 3, 224, 224] float32, output [1, 4]
  evaluate  held-out errors, through the exported model and oravel-inspect (the C++ path the
            application takes), and of the classical analysis when oravel-inspect has `analyze`

Targets (o0..o3 are the model's four outputs; the application's parse turns them into numbers):
  o0 = (ratio - 30) / 18.87 for a right eye, (ratio - 25) / 18.87 for a left eye
  o1 = decentration / 2
  o2 = (ellipseness - 96.86) / 1.09
  o3 = (ratio - 32) / 4, so anisoScore = 20 * sigmoid(o3) rates the pupil size against a mid-sized
       pupil: 10 at a pupil/iris ratio of 32 %, about 2.4 at 24 % (small), about 17.6 at 40 % (large)
"""
import argparse
import json
import math
import os
import pathlib
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[2]
BIN = pathlib.Path(os.environ.get("ORAVEL_BIN", ROOT / "build" / "bin"))
MEAN = np.array([0.485, 0.456, 0.406], dtype=np.float64)
STD = np.array([0.229, 0.224, 0.225], dtype=np.float64)
SIZE = 224

# What each split renders: (look, width, height, JPEG quality, share of the split's eyes). Classic
# pictures are whole-eye photographs in colour at camera sizes (4:3 and 16:9, so the squeeze to 224 x
# 224 varies); close-ups are iriscope frames at the low resolutions such cameras give (150 to 320 px
# across, and a few larger), with strong JPEG compression as well as mild.
CLASSIC = [("classic", 640, 480, 90), ("classic", 800, 600, 95), ("classic", 1280, 720, 85)]
CLOSEUP = [("closeup", w, h, q) for (w, h) in [(160, 120), (200, 150), (240, 180), (320, 240), (320, 180),
                                                (480, 360), (640, 480)] for q in (35, 60, 80, 92)]
# The held-out settings: grey close-ups with lids lower over the iris, larger reflections, lower contrast
# and stronger uneven light than training ever draws (oravel-synth --look heldout), at picture sizes
# training never uses, and seeds of their own.
HELDOUT = [("heldout", w, h, q) for (w, h) in [(176, 132), (256, 144), (400, 300)] for q in (45, 70, 88)]
# Seed ranges of oravel-synth runs: no two splits share one.
TRAIN_SEED_BASE = 100_000
TEST_SEED_BASE = 900_000
HELDOUT_SEED_BASE = 950_000

# The second run's checkpoint, beside the first run's checkpoint.pt.
POLISH_CHECKPOINT = "polish_checkpoint.pt"

RATIO_OFFSET = {"OD": 30.0, "OS": 25.0}
# Where the picture does not show the nasal corner, nothing in it tells a right eye from a left one, yet
# the parse adds 30 or 25: the target that minimises the expected error over both sides is the mean.
SIDELESS_OFFSET = (RATIO_OFFSET["OD"] + RATIO_OFFSET["OS"]) / 2
ANISO_CENTER, ANISO_SCALE = 32.0, 4.0
# Converts each output into the application's unit (percentage points), for the loss and the errors.
UNIT = np.array([18.87, 2.0, 1.09, ANISO_SCALE])


def log(*args):
    print(time.strftime("%H:%M:%S"), *args, flush=True)


# Helper outputs, trained beside o0..o3 and dropped at export (the delivered model keeps the first four
# rows of its last layer, so it is a plain ResNet18 with four outputs). They ask for things the picture
# shows directly, in the iris's own frame (which undoes the squeeze to 224 x 224): the pupil's
# elongation as a vector that turns with the major axis, the pupil centre's offset, and the picture's
# aspect ratio. Ellipseness, the length of that vector, is hard to learn on its own: it does not change
# as the pupil turns, while the pupil's squeezed outline does.
AUX_FIELDS = ("pupilAngle", "offsetX", "offsetY")
AUX_COUNT = 5


def aux_targets_of(r):
    elongation = 100.0 - r["ellipseness"]
    angle = math.radians(2 * r["pupilAngle"])
    return [elongation * math.cos(angle), elongation * math.sin(angle), r["offsetX"], r["offsetY"],
            (r["width"] / r["height"] - 1.5) * 10]


def truth_fields(truth):
    """The record fields kept from a ground-truth file beside the targets."""
    r = truth["irisRadius"]
    return {"pupilAngle": truth["pupilAngle"],
            "offsetX": (truth["pupilCenterX"] - truth["irisCenterX"]) / r * 100,
            "offsetY": (truth["pupilCenterY"] - truth["irisCenterY"]) / r * 100}


def ratio_offset(truth):
    return RATIO_OFFSET[truth["eyeSide"]] if truth["nasalCorner"] else SIDELESS_OFFSET


def targets_of(truth):
    ratio, dec, ell = truth["pupilIrisRatio"], truth["decentration"], truth["ellipseness"]
    return [(ratio - ratio_offset(truth)) / 18.87, dec / 2.0, (ell - 96.86) / 1.09,
            (ratio - ANISO_CENTER) / ANISO_SCALE]


def parse_output(o, sides):
    """The application's parse of o0..o3 (clamps included), for arrays of rows."""
    offset = np.where(np.asarray(sides) == "OS", 25.0, 30.0)
    pi = np.clip(o[:, 0] * 18.87 + offset, 10, 50)
    dec = np.clip(o[:, 1] * 2, 0, 30)
    ell = np.clip(o[:, 2] * 1.09 + 96.86, 80, 100)
    aniso = 20 / (1 + np.exp(-o[:, 3]))
    return np.stack([pi, dec, ell, aniso], axis=1)


def normalise(batch_uint8):
    """The application's normalisation: /255, minus mean, over deviation, in double, kept as float.
    Input N x 224 x 224 x 3 (numpy or torch uint8), output N x 3 x 224 x 224 float32."""
    import torch
    x = torch.as_tensor(batch_uint8).to(torch.float64) / 255.0
    x = (x - torch.as_tensor(MEAN)) / torch.as_tensor(STD)
    return x.permute(0, 3, 1, 2).to(torch.float32).contiguous()


# --- data ----------------------------------------------------------------------------------------

def render_split(out, name, seed_base, groups, per_group, corner_only_classic, jobs):
    """Renders per_group eyes of each (look, width, height, quality) group. Classic eyes may be limited
    to those showing the nasal corner (the test split keeps them, so its classic figure compares with
    earlier models); every other eye is kept, its target taking the side's mean offset."""
    split = out / name
    raw = split / "raw"
    raw.mkdir(parents=True, exist_ok=True)
    records = []
    for g, (look, w, h, q) in enumerate(groups):
        seed = seed_base + g
        corner_only = corner_only_classic and look == "classic"
        folder = raw / f"{look}_{w}x{h}_q{q}"
        made = 0
        part = 0
        # oravel-synth draws the nasal corner in only part of its classic eyes; render more until enough.
        while made < per_group:
            run_seed = seed + 1000 * part
            need = per_group - made
            count = int(need * (2.8 if corner_only else 1.0)) + (8 if corner_only else 0)
            dest = folder / f"s{run_seed}"
            if dest.exists():
                shutil.rmtree(dest)
            subprocess.run([str(BIN / "oravel-synth"), "--out", str(dest), "--count", str(count), "--seed",
                            str(run_seed), "--width", str(w), "--height", str(h), "--eye", "both", "--look", look,
                            "--format", "jpg", "--quality", str(q), "--jobs", str(jobs)], check=True)
            for i in range(count):
                if made >= per_group:
                    break
                base = dest / f"synth_{run_seed}_{i}"
                truth = json.loads(base.with_suffix(".json").read_text())
                if corner_only and not truth["nasalCorner"]:
                    continue
                records.append({"file": str(base.with_suffix(".jpg")), "seed": run_seed, "index": i, "look": look,
                                "width": w, "height": h, "quality": q, **{k: truth[k] for k in (
                                    "eyeSide", "nasalCorner", "pupilIrisRatio", "decentration", "ellipseness")},
                                **truth_fields(truth)})
                made += 1
            part += 1
        log(f"{name}: {look} {w}x{h} q{q}: {made} eyes")
    return records


def model_inputs(records, out_file, jobs):
    """oravel-inspect model-input over all files, in parallel chunks, into one uint8 array."""
    chunks = [records[i::jobs] for i in range(jobs)]
    tmp = out_file.parent / "chunks"
    tmp.mkdir(exist_ok=True)

    def run(k):
        lst = tmp / f"chunk{k}.txt"
        lst.write_text("\n".join(r["file"] for r in chunks[k]) + "\n")
        subprocess.run([str(BIN / "oravel-inspect"), "model-input", "--list", str(lst), "--out",
                        str(tmp / f"chunk{k}.bin")], check=True)
        return np.fromfile(tmp / f"chunk{k}.bin", dtype=np.uint8).reshape(-1, SIZE, SIZE, 3)

    with ThreadPoolExecutor(jobs) as pool:
        parts = list(pool.map(run, range(jobs)))
    images = np.empty((len(records), SIZE, SIZE, 3), dtype=np.uint8)
    for k in range(jobs):
        images[k::jobs] = parts[k]
    np.save(out_file, images)
    shutil.rmtree(tmp)
    return images


def check_normalisation(records, images, work):
    """The floats the application computes must equal this script's normalisation bit for bit."""
    files = [r["file"] for r in records[:3]]
    out = work / "check.bin"
    subprocess.run([str(BIN / "oravel-inspect"), "model-input", "--floats", "--out", str(out), *files], check=True)
    cpp = np.fromfile(out, dtype=np.float32).reshape(len(files), 3, SIZE, SIZE)
    ours = normalise(images[:len(files)]).numpy()
    out.unlink()
    if not np.array_equal(cpp, ours):
        raise SystemExit(f"normalisation differs from the application's: max {np.abs(cpp - ours).max()}")
    log("normalisation matches the application's bit for bit")


def split_plan(a):
    """(name, seed base, groups, eyes per group, classic eyes only with the nasal corner)."""
    return [("train", TRAIN_SEED_BASE, CLASSIC, a.train_classic, False),
            ("train", TRAIN_SEED_BASE + 500, CLOSEUP, a.train_closeup, False),
            ("test", TEST_SEED_BASE, CLASSIC, a.test_classic, True),
            ("test", TEST_SEED_BASE + 500, CLOSEUP, a.test_closeup, False),
            ("heldout", HELDOUT_SEED_BASE, HELDOUT, a.test_heldout, False)]


def cmd_data(a):
    out = pathlib.Path(a.work)
    by_split = {}
    for name, base, groups, per_group, corner_only in split_plan(a):
        by_split.setdefault(name, []).extend(render_split(out, name, base, groups, per_group, corner_only, a.jobs))
    for name, records in by_split.items():
        images = model_inputs(records, out / name / "inputs.npy", a.jobs)
        (out / name / "records.json").write_text(json.dumps(records))
        if name == "train":
            check_normalisation(records, images, out)
        if not a.keep_images and name == "train":
            shutil.rmtree(out / name / "raw")
        log(f"{name}: {len(records)} eyes, inputs {images.shape}")


def cmd_truth(a):
    """Adds the helper outputs' fields to records made before they were kept: oravel-synth writes the
    ground truth alone (--format json) for the same seeds, which is quick."""
    work = pathlib.Path(a.work)
    for name in ("train", "test", "heldout"):
        path = work / name / "records.json"
        if not path.exists():
            continue
        records = json.loads(path.read_text())
        missing = [r for r in records if not all(k in r for k in AUX_FIELDS)]
        runs = {}
        for r in missing:
            key = (r["seed"], r["width"], r["height"], r.get("look", "classic"))
            runs[key] = max(runs.get(key, 0), r["index"] + 1)
        tmp = work / "truth"
        for (seed, w, h, look), count in runs.items():
            dest = tmp / f"{look}_{w}x{h}_s{seed}"
            if dest.exists():
                shutil.rmtree(dest)
            subprocess.run([str(BIN / "oravel-synth"), "--out", str(dest), "--count", str(count), "--seed",
                            str(seed), "--width", str(w), "--height", str(h), "--eye", "both", "--look", look,
                            "--format", "json", "--jobs", str(a.jobs)], check=True)
        for r in missing:
            truth = json.loads((tmp / f"{r.get('look', 'classic')}_{r['width']}x{r['height']}_s{r['seed']}" /
                                f"synth_{r['seed']}_{r['index']}.json").read_text())
            if abs(truth["ellipseness"] - r["ellipseness"]) > 1e-9 or truth["eyeSide"] != r["eyeSide"]:
                raise SystemExit(f"the ground truth of {r['file']} does not match its record")
            r.update(truth_fields(truth))
        if tmp.exists():
            shutil.rmtree(tmp)
        path.write_text(json.dumps(records))
        log(f"{name}: {len(missing)} records completed")


# --- train -----------------------------------------------------------------------------------------

def load_split(work, name):
    records = json.loads((work / name / "records.json").read_text())
    images = np.load(work / name / "inputs.npy", mmap_mode="r")
    targets = np.array([targets_of(r) for r in records], dtype=np.float32)
    return records, images, targets


def make_model(extra=0):
    import torchvision
    return torchvision.models.resnet18(weights=None, num_classes=4 + extra)


def load_weights(model, path):
    """Loads weights with any number of outputs: rows of the last layer that both have are copied,
    the model's other rows keep their fresh values."""
    import torch
    state = torch.load(path)
    own = model.state_dict()
    for key in ("fc.weight", "fc.bias"):
        rows = min(len(own[key]), len(state[key]))
        merged = own[key].clone()
        merged[:rows] = state[key][:rows]
        state[key] = merged
    model.load_state_dict(state)


def predict(model, images, batch=64):
    import torch
    model.eval()
    outs = []
    with torch.no_grad():
        for i in range(0, len(images), batch):
            outs.append(model(normalise(np.array(images[i:i + batch])))[:, :4].double().numpy())
    return np.concatenate(outs)


def truth_of(records):
    """The records' (piRatio, decentration, ellipseness) truth, one row each."""
    return np.array([[r["pupilIrisRatio"], r["decentration"], r["ellipseness"]] for r in records])


def clipped_truth(records):
    """The truth held to the parse's ranges, the most the application can show."""
    return np.clip(truth_of(records), [10, 0, 80], [50, 30, 100])


def error_arrays(pred, records):
    """Absolute errors of predicted (piRatio, decentration, ellipseness) rows against the clipped truth,
    and piRatio's error against its target (the side's mean offset where the nasal corner is hidden)."""
    side_shift = np.array([RATIO_OFFSET[r["eyeSide"]] - ratio_offset(r) for r in records])
    err = np.abs(pred - clipped_truth(records))
    knowable = np.abs(pred[:, 0] - np.clip(truth_of(records)[:, 0] + side_shift, 10, 50))
    return err, knowable


def errors(outputs, records):
    """Mean absolute errors against the truth held to the parse's ranges. piRatio is what the
    application shows; piRatio_knowable leaves out what no model can know, the side of an eye whose
    picture has no nasal corner (its target is the mean of the two offsets, so the parse is off by
    exactly 2.5 points there)."""
    got = parse_output(outputs, [r["eyeSide"] for r in records])
    err, knowable = error_arrays(got[:, :3], records)
    aniso_truth = 20 / (1 + np.exp(-(truth_of(records)[:, 0] - ANISO_CENTER) / ANISO_SCALE))
    return {"piRatio": float(err[:, 0].mean()), "piRatio_knowable": float(knowable.mean()),
            "decentration": float(err[:, 1].mean()), "ellipseness": float(err[:, 2].mean()),
            "anisoScore": float(np.abs(got[:, 3] - aniso_truth).mean()),
            "piRatio_p95": float(np.percentile(err[:, 0], 95)), "n": len(records)}


def constant_errors(records):
    """The best constant answer for each figure (the median of the set's truth, within the parse's ranges)."""
    truth_c = clipped_truth(records)
    e = np.abs(truth_c - np.median(truth_c, axis=0))
    return {"piRatio": float(e[:, 0].mean()), "decentration": float(e[:, 1].mean()),
            "ellipseness": float(e[:, 2].mean()), "n": len(records)}


def random_shift(x, most, rng):
    """Moves each picture of the batch by up to `most` pixels in x and y, the edges repeated."""
    import torch
    import torch.nn.functional as F
    padded = F.pad(x, (most, most, most, most), mode="replicate")
    h, w = x.shape[2], x.shape[3]
    out = torch.empty_like(x)
    for i, (dx, dy) in enumerate(rng.integers(0, 2 * most + 1, size=(len(x), 2))):
        out[i] = padded[i, :, dy:dy + h, dx:dx + w]
    return out


def cmd_train(a):
    import torch
    import torch.nn.functional as F
    torch.set_num_threads(a.threads)
    torch.manual_seed(a.seed)
    rng = np.random.default_rng(a.seed)
    work = pathlib.Path(a.work)
    records, images, targets = load_split(work, "train")
    images = np.ascontiguousarray(images)  # into memory once
    n = len(records)
    val_n = min(a.val, n // 10)
    order = rng.permutation(n)
    val_idx, train_idx = order[:val_n], order[val_n:]
    log(f"training on {len(train_idx)} eyes, validating on {val_n}")

    extra = AUX_COUNT if a.aux else 0
    if a.aux:
        targets = np.concatenate([targets, np.array([aux_targets_of(r) for r in records], dtype=np.float32)], 1)
    model = make_model(extra)
    if a.init:
        load_weights(model, a.init)
        log(f"starting from {a.init}")
    model = model.to(memory_format=torch.channels_last)
    # Progressive resizing: "RES:EPOCHS,..." (fractions of an epoch allowed); the last phase is 224.
    phases = [(int(r), float(e)) for r, e in (p.split(":") for p in a.schedule.split(","))]
    if phases[-1][0] != SIZE:
        raise SystemExit("the last phase of --schedule must be at 224")
    steps_per_epoch = len(train_idx) // a.batch
    phase_steps = [max(1, round(e * steps_per_epoch)) for _, e in phases]
    opt = torch.optim.AdamW(model.parameters(), lr=a.lr, weight_decay=1e-4)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=a.lr, total_steps=sum(phase_steps),
                                                pct_start=a.warmup)
    unit = torch.tensor(np.concatenate([UNIT, np.ones(extra)]), dtype=torch.float32)
    weight = torch.tensor([float(w) for w in a.weights.split(",")] + [a.aux_weight] * extra, dtype=torch.float32)
    tgt_all = torch.from_numpy(targets)
    started = time.time()
    val_sorted = np.sort(val_idx)
    best = math.inf
    checkpoint = work / a.checkpoint_name
    if a.checkpoint_name == "checkpoint.pt" and not a.resume:
        # A new first run makes any polish of an earlier one stale.
        (work / POLISH_CHECKPOINT).unlink(missing_ok=True)
    start_phase, start_step, elapsed_before = 0, 0, 0.0
    if a.resume and checkpoint.exists():
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["opt"])
        sched.load_state_dict(state["sched"])
        start_phase, start_step, best, elapsed_before = state["phase"], state["step"], state["best"], state["elapsed"]
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        log(f"resuming at phase {start_phase + 1} step {start_step}, best score so far {best:.3f}")

    def save_checkpoint(phase, step):
        """Everything a run interrupted later needs to go on from here (--resume)."""
        tmp = checkpoint.with_suffix(".part")
        torch.save({"model": model.state_dict(), "opt": opt.state_dict(), "sched": sched.state_dict(),
                    "phase": phase, "step": step, "best": best, "rng": rng.bit_generator.state,
                    "torch_rng": torch.get_rng_state(), "elapsed": elapsed_before + time.time() - started}, tmp)
        tmp.replace(checkpoint)

    def validate(label):
        nonlocal best
        val = errors(predict(model, images[val_sorted]), [records[i] for i in val_sorted])
        # One figure for "closer to the accuracy goals": each error over its goal.
        score = val["piRatio_knowable"] / 1.0 + val["decentration"] / 1.0 + val["ellipseness"] / 1.5
        log(f"{label}, validation at 224 {val}, score {score:.3f}, "
            f"{(elapsed_before + time.time() - started) / 60:.1f} min")
        torch.save(model.state_dict(), work / "model.pt")
        if score < best:
            best = score
            torch.save(model.state_dict(), work / "model_best.pt")
        model.train()

    for phase, ((res, _), steps) in enumerate(zip(phases, phase_steps)):
        if phase < start_phase:
            continue
        first = start_step if phase == start_phase else 0
        model.train()
        total, seen = 0.0, 0
        perm = np.concatenate([rng.permutation(train_idx) for _ in range(steps // steps_per_epoch + 2)])
        for s in range(first, steps):
            k = s - first
            idx = np.sort(perm[k * a.batch:(k + 1) * a.batch])
            x = normalise(images[idx])
            # Mild camera-like changes: brightness and contrast, in the normalised space per channel.
            gain = torch.empty(len(idx), 1, 1, 1).uniform_(0.9, 1.1)
            shift = torch.empty(len(idx), 1, 1, 1).uniform_(-0.15, 0.15)
            x = x * gain + shift
            if a.shift > 0:
                # Moving the whole picture by a few pixels changes none of the targets (they are
                # ratios of the drawn eye), and no flip or rotation is used: those would swap sides.
                x = random_shift(x, a.shift, rng)
            if res != SIZE:
                x = F.interpolate(x, size=(res, res), mode="bilinear", antialias=True, align_corners=False)
            x = x.contiguous(memory_format=torch.channels_last)
            y = tgt_all[idx]
            with torch.autocast("cpu", dtype=torch.bfloat16, enabled=a.bf16):
                out = model(x)
            loss = (F.smooth_l1_loss(out.float() * unit, y * unit, beta=1.0, reduction="none") * weight).mean()
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            sched.step()
            total += float(loss) * len(idx)
            seen += len(idx)
            if s % 50 == 0:
                log(f"phase {phase + 1}/{len(phases)} res {res} step {s}/{steps} loss {total / seen:.4f} "
                    f"lr {sched.get_last_lr()[0]:.2e}")
            if res == SIZE and (s + 1) % steps_per_epoch == 0 and s + 1 < steps:
                validate(f"phase {phase + 1} epoch {(s + 1) // steps_per_epoch}")
                save_checkpoint(phase, s + 1)
            elif (s + 1) % 200 == 0:
                save_checkpoint(phase, s + 1)
        validate(f"phase {phase + 1} done, loss {total / max(seen, 1):.4f}")
        save_checkpoint(phase + 1, 0)
    (work / a.checkpoint_name.replace("checkpoint.pt", "train_time.txt")).write_text(
        f"{elapsed_before + time.time() - started:.0f}\n")


def cmd_polish(a):
    """A second run at full size only, from the first run's best weights. The first run's last phase is
    short, and its learning rate is near zero by then, too low to settle the network at 224 after the
    smaller sizes; a short one-cycle run at 224 takes it the rest of the way."""
    work = pathlib.Path(a.work)
    first = work / "first_run.pt"
    if not (a.resume and (work / POLISH_CHECKPOINT).exists() and first.exists()):
        shutil.copyfile(delivered_weights(work), first)
    cmd_train(argparse.Namespace(**{**vars(a), "init": str(first), "schedule": a.polish_schedule,
                                    "lr": a.polish_lr, "warmup": 0.05, "checkpoint_name": POLISH_CHECKPOINT}))


# --- export and evaluate -----------------------------------------------------------------------------

def delivered_weights(work):
    """The run's best-scoring weights, or its latest where none were kept."""
    best = work / "model_best.pt"
    return best if best.exists() else work / "model.pt"


def cmd_export(a):
    import torch
    work = pathlib.Path(a.work)
    model = make_model()
    load_weights(model, delivered_weights(work))  # the four outputs; helper rows are left behind
    model.eval()
    dest = pathlib.Path(a.output)
    dest.parent.mkdir(parents=True, exist_ok=True)
    torch.onnx.export(model, torch.zeros(1, 3, SIZE, SIZE), str(dest), input_names=["input"],
                      output_names=["output"], opset_version=13, do_constant_folding=True)
    log(f"exported {dest} ({dest.stat().st_size / 1e6:.1f} MB)")


def run_inspect_json(args):
    p = subprocess.run([str(BIN / "oravel-inspect"), *args], capture_output=True, text=True)
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()], p


def classical_errors(records, jobs):
    """The classical analysis (oravel-inspect analyze) on the same pictures, when this build has it."""
    probe = subprocess.run([str(BIN / "oravel-inspect"), "--help"], capture_output=True, text=True)
    if "\n  analyze " not in probe.stdout:
        return "oravel-inspect has no analyze command in this build"

    def one(r):
        rows, p = run_inspect_json(["analyze", "--eye", r["eyeSide"], r["file"]])
        return (r, rows[0]) if p.returncode == 0 and rows else (r, None)

    with ThreadPoolExecutor(jobs) as pool:
        done = list(pool.map(one, records))
    ok = [(r, row) for r, row in done if row is not None]
    t = truth_of([r for r, _ in ok])  # the classical analysis has no clamps: the truth itself
    c = np.array([[row["pupilIrisRatio"], row["decentration"], row["ellipseness"]] for _, row in ok])
    e = np.abs(c - t)
    inside = t[:, 0] <= 50
    return {"n": len(ok), "failed": len(done) - len(ok), "piRatio": float(e[:, 0].mean()),
            "decentration": float(e[:, 1].mean()), "ellipseness": float(e[:, 2].mean()),
            "piRatio_ratio_at_most_50": float(e[inside, 0].mean()),
            "piRatio_median": float(np.median(e[:, 0]))}


def cmd_classical(a):
    work = pathlib.Path(a.work)
    result = {name: classical_errors(json.loads((work / name / "records.json").read_text()), a.jobs)
              for name in ("test", "heldout") if (work / name / "records.json").exists()}
    log("classical", result)
    (work / "classical.json").write_text(json.dumps(result, indent=2) + "\n")


def application_errors(records, model_file):
    """The application's own path: JPEG bytes -> oravel-inspect model -> MLAnalysisResult."""
    got = []
    for side in ("OD", "OS"):
        recs = [r for r in records if r["eyeSide"] == side]
        if not recs:
            continue
        rows, p = run_inspect_json(["model", "--eye", side, "--model", str(model_file), *[r["file"] for r in recs]])
        if p.returncode != 0 or len(rows) != len(recs):
            raise SystemExit(f"oravel-inspect model failed: {p.stderr[-2000:]}")
        got += [(r, row) for r, row in zip(recs, rows)]
    recs = [r for r, _ in got]
    pred = np.array([[row["piRatio"], row["decentration"], row["ellipseness"]] for _, row in got])
    err, knowable = error_arrays(pred, recs)
    inside = truth_of(recs)[:, 0] <= 50
    return {
        "n": len(got), "piRatio": float(err[:, 0].mean()), "piRatio_knowable": float(knowable.mean()),
        "decentration": float(err[:, 1].mean()),
        "ellipseness": float(err[:, 2].mean()), "piRatio_ratio_at_most_50": float(err[inside, 0].mean()),
        "n_ratio_at_most_50": int(inside.sum()),
        "piRatio_max": float(err[:, 0].max()), "piRatio_p95": float(np.percentile(err[:, 0], 95)),
        "decentration_p95": float(np.percentile(err[:, 1], 95)), "decentration_max": float(err[:, 1].max()),
        "ellipseness_p95": float(np.percentile(err[:, 2], 95)), "ellipseness_max": float(err[:, 2].max())}


def cmd_evaluate(a):
    """Both test sets: the held-out synthetic eyes (the training looks, seeds never trained on), split
    by look, and the held-out settings. Each through PyTorch, the application's own path, the best
    constant answer and the classical analysis."""
    import torch
    torch.set_num_threads(a.threads)
    work = pathlib.Path(a.work)
    model = None
    if delivered_weights(work).exists():
        model = make_model()
        load_weights(model, delivered_weights(work))
    report = {}
    for name in ("test", "heldout"):
        if not (work / name / "records.json").exists():
            continue
        records, images, _ = load_split(work, name)
        groups = {"all": list(range(len(records)))}
        if name == "test":
            for look in sorted({r["look"] for r in records}):
                groups[look] = [i for i, r in enumerate(records) if r["look"] == look]
        outputs = predict(model, images) if model is not None else None
        for group, idx in groups.items():
            recs = [records[i] for i in idx]
            entry = {}
            if outputs is not None:
                entry["pytorch"] = errors(outputs[idx], recs)
            entry["application"] = application_errors(recs, a.output)
            entry["constant"] = constant_errors(recs)
            entry["classical"] = classical_errors(recs, a.jobs)
            report[f"{name}/{group}"] = entry
            log(f"{name}/{group}", json.dumps(entry))
    (work / "evaluation.json").write_text(json.dumps(report, indent=2) + "\n")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=["data", "truth", "train", "polish", "export", "evaluate", "classical", "all"])
    p.add_argument("--work", default=str(ROOT / "build" / "model-data"))
    p.add_argument("--output", default=str(ROOT / "assets" / "ml" / "halvek_model.onnx"))
    p.add_argument("--train-classic", type=int, default=1500, help="training eyes per classic group")
    p.add_argument("--train-closeup", type=int, default=500, help="training eyes per close-up group")
    p.add_argument("--test-classic", type=int, default=100, help="test eyes per classic group")
    p.add_argument("--test-closeup", type=int, default=15, help="test eyes per close-up group")
    p.add_argument("--test-heldout", type=int, default=35, help="eyes per group of the held-out settings")
    p.add_argument("--resume", action="store_true",
                   help="train, polish: go on from the run's checkpoint where an earlier run stopped")
    p.add_argument("--keep-images", action="store_true")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--threads", type=int, default=8)
    p.add_argument("--schedule", default="128:8,160:3,224:1",
                   help="phases RES:EPOCHS, the inputs scaled down to RES; the last phase at 224")
    p.add_argument("--warmup", type=float, default=0.1, help="share of the steps the learning rate rises")
    p.add_argument("--polish-schedule", default="224:3", help="polish: the second run's phases")
    p.add_argument("--polish-lr", type=float, default=8e-4, help="polish: the second run's peak learning rate")
    p.add_argument("--weights", default="1,2,3,0.5", help="loss weight of each output (o0..o3)")
    p.add_argument("--init", help="start from these weights (a model.pt) instead of from scratch")
    p.add_argument("--shift", type=int, default=6, help="largest random move of a picture, pixels")
    p.add_argument("--no-aux", dest="aux", action="store_false",
                   help="leave out the helper outputs (trained beside the four, dropped at export)")
    p.add_argument("--aux-weight", type=float, default=1.0, help="loss weight of each helper output")
    p.add_argument("--batch", type=int, default=64)
    p.add_argument("--lr", type=float, default=1.5e-3)
    p.add_argument("--val", type=int, default=400)
    p.add_argument("--seed", type=int, default=7)
    # bfloat16 autocast pays only where the processor has bfloat16 instructions; without them (AVX-512
    # alone) Debian's torch runs it several times slower than float32.
    p.add_argument("--bf16", action="store_true", help="train under bfloat16 autocast")
    p.add_argument("--no-bf16", dest="bf16", action="store_false", help="train in float32 (the default)")
    a = p.parse_args()
    a.checkpoint_name = "checkpoint.pt"
    steps = ["data", "train", "polish", "export", "evaluate"] if a.command == "all" else [a.command]
    for step in steps:
        log("step", step)
        globals()["cmd_" + step](a)


if __name__ == "__main__":
    main()
