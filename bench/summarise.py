#!/usr/bin/env python3
"""Prints Markdown tables of the medians in Google Benchmark JSON files.

  summarise.py [--machine FILE] RESULTS.json...

For each program: one table of medians with a column for each catalogue size; then every
benchmark whose label names its floors ("floor=NAME", and "floor_alt=NAME" for the second:
the form read with the product's own number of threads, or the rollback journal for a write)
beside those floors' medians at the same size, with the ratios; then the counters (peak
memory, syncs, threads, ranges). bench_screen's figures carry their unit ("cw_unit": ms, MiB,
syncs) and its notes.
"""
import json
import re
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
STANDARD = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "label", "aggregate_name",
            "aggregate_unit", "family_index", "per_family_instance_index", "error_occurred",
            "error_message", "cw_unit", "min", "max"}


def size_name(arg):
    try:
        n = int(arg)
    except ValueError:
        return arg
    if n == 0:
        return "empty"
    for step, suffix in ((1_000_000, "M"), (1_000, "k")):
        if n >= step and n % step == 0:
            return f"{n // step}{suffix}"
    return str(n)


def size_order(arg):
    try:
        return (0, int(arg))
    except ValueError:
        return (1, arg)


class Figure:
    def __init__(self, run, program, rank):
        self.program = program
        self.rank = rank
        self.unit = run.get("cw_unit", "s")
        if self.unit == "ms" and "cw_unit" in run:
            self.unit = "s"  # bench_screen's times are times like any other
        self.value = (run["real_time"] * UNITS[run.get("time_unit", "ns")]
                      if self.unit == "s" else run["real_time"])
        label = run.get("label", "")
        self.floors = [m.group(2) for m in re.finditer(r"(floor|floor_alt)=(\S+)", label)]
        self.label = re.sub(r"(floor|floor_alt)=\S+", "", label).strip()
        self.counters = {n: v for n, v in run.items()
                         if n not in STANDARD and isinstance(v, (int, float))}
        scale = 1e-3 if self.unit == "s" else 1.0  # bench_screen's ranges are in its unit, ms
        self.range = ((run["min"] * scale, run["max"] * scale)
                      if "min" in run and "max" in run else None)
        if "peak_MiB" in self.counters:
            # A peak-memory probe: its time is that of a whole process, its figure the peak.
            self.unit, self.value = "MiB", self.counters["peak_MiB"]

    def show(self, value=None):
        value = self.value if value is None else value
        if self.unit == "MiB":
            return f"{value:.1f} MiB"
        if self.unit == "syncs":
            return f"{value:.2f}"
        if self.unit != "s":
            return f"{value:.2f} {self.unit}"
        return show_seconds(value)


def show_seconds(value):
    if value >= 1.0:
        return f"{value:.2f} s"
    if value >= 1e-3:
        return f"{value * 1e3:.1f} ms"
    return f"{value * 1e6:.1f} µs"


def key(name):
    # "WriteBack/10000/iterations:200/repeats:5" -> ("WriteBack", "10000")
    parts = name.split("/")
    args = [p for p in parts[1:]
            if not re.match(r"^(iterations|repeats|min_time|real_time|process_time|manual_time|threads)", p)]
    return parts[0], "/".join(args)


def variant_of(program):
    """"-gappy" for a run on the catalogues with gaps in their keys (run-all.sh), else ""."""
    return "-gappy" if program.endswith("-gappy") else ""


def load(paths):
    """Figures by (variant, name, size), and each program's own by (program, name, size)."""
    figures = {}
    own = {}
    notes = []
    for path in paths:
        program = re.sub(r"\.json$", "", path.split("/")[-1])
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            # A program that failed before writing leaves an empty file: say so, go on.
            notes.append(f"{program}: no results ({e})")
            continue
        notes += [f"{program}: {n}" for n in data.get("context", {}).get("notes", [])]
        for run in data.get("benchmarks", []):
            if run.get("error_occurred"):
                notes.append(f"{program}: {run['name']} failed: {run.get('error_message', '')}")
                continue
            aggregate = run.get("aggregate_name")
            if aggregate not in (None, "median"):
                continue
            k = key(run.get("run_name", run["name"]))
            if aggregate is None and k in figures:
                continue  # repetitions without aggregates: the first stands
            # Registration order, whatever order the repetitions ran in.
            rank = (run.get("family_index", 0), run.get("per_family_instance_index", 0))
            figure = Figure(run, program, rank)
            if (program,) + k not in own:
                own[(program,) + k] = figure
            # A figure and its floor on the same kind of catalogue (gap-free or gappy keys).
            figures.setdefault((variant_of(program),) + k, figure)
    return figures, own, notes


def medians_tables(own):
    programs = sorted({program for program, _, _ in own})
    for program in programs:
        mine = {(name, arg): f for (p, name, arg), f in own.items() if p == program}
        sizes = sorted({arg for _, arg in mine}, key=size_order)
        names = sorted({name for name, _ in mine},
                       key=lambda n: min(f.rank for (m, _), f in mine.items() if m == n))
        print(f"### {program}\n")
        print("| Benchmark | " + " | ".join(size_name(s) or "-" for s in sizes) + " |")
        print("|---|" + "---:|" * len(sizes))
        for name in names:
            cells = [mine[(name, s)].show() if (name, s) in mine else "" for s in sizes]
            print(f"| {name} | " + " | ".join(cells) + " |")
        print()


def floors_table(figures, own):
    rows = [((name, arg), f) for (_, name, arg), f in own.items() if f.floors]
    if not rows:
        return
    print("### Against the floors\n")
    print("Ratio: median over the floor's median at the same size. For reads the first floor is "
          "one thread and the second the product's own number of threads; for writes the "
          "first is WAL and the second the rollback journal, both `synchronous=FULL`.\n")
    print("| Benchmark | Albums | Median | Floor | Floor median | Ratio | Second floor | "
          "Its median | Ratio |")
    print("|---|---:|---:|---|---:|---:|---|---:|---:|")
    rows.sort(key=lambda r: (r[1].program, r[1].rank, size_order(r[0][1])))
    for (name, arg), f in rows:
        cells = [name, size_name(arg), f.show()]
        for floor in (f.floors + [None, None])[:2]:
            # The floor measured in the same program (interleaved with the figure) if it was.
            base = (own.get((f.program, floor, arg))
                    or figures.get((variant_of(f.program), floor, arg)) if floor else None)
            if base is None:
                cells += [floor or "", "", ""]
            else:
                cells += [floor, base.show(), f"{f.value / base.value:.2f}" if base.value else ""]
        print("| " + " | ".join(cells) + " |")
    print()


def counters_table(own):
    rows = [((name, arg), f) for (_, name, arg), f in own.items()
            if f.counters or f.label or (f.range and f.range[0] != f.range[1])]
    if not rows:
        return
    print("### Counters and ranges\n")
    print("| Benchmark | Albums | Counters |")
    print("|---|---:|---|")
    rows.sort(key=lambda r: (r[1].program, r[1].rank, size_order(r[0][1])))
    for (name, arg), f in rows:
        parts = []
        if f.range and f.range[0] != f.range[1]:
            parts.append(f"range {f.show(f.range[0])} to {f.show(f.range[1])}")
        parts += [f"{n}={v:.1f}" if isinstance(v, float) else f"{n}={v}"
                  for n, v in f.counters.items()]
        if f.label:
            parts.append(f.label)
        print(f"| {name} | {size_name(arg)} | {', '.join(parts)} |")
    print()


def main(argv):
    machine = None
    if len(argv) >= 2 and argv[0] == "--machine":
        machine, argv = argv[1], argv[2:]
    figures, own, notes = load(argv)
    if machine:
        with open(machine, encoding="utf-8") as f:
            print(f.read().rstrip() + "\n")
    medians_tables(own)
    floors_table(figures, own)
    counters_table(own)
    if notes:
        print("### Notes\n")
        for n in notes:
            print(f"- {n}")


if __name__ == "__main__":
    main(sys.argv[1:])
