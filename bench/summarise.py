#!/usr/bin/env python3
"""Prints a Markdown table of the medians in Google Benchmark JSON files.

A benchmark whose label holds "floor=NAME" is shown beside the median of NAME at the same
argument, with the ratio of the two. Counters (such as peak memory) are listed too.
"""
import json
import re
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(run):
    return run["real_time"] * UNITS[run.get("time_unit", "ns")]


def show(value):
    if value >= 1.0:
        return f"{value:.2f} s"
    if value >= 1e-3:
        return f"{value * 1e3:.1f} ms"
    return f"{value * 1e6:.1f} µs"


def key(name):
    # "WriteBack/10000/iterations:200/repeats:5" -> ("WriteBack", "10000")
    parts = name.split("/")
    args = [p for p in parts[1:] if not re.match(r"^(iterations|repeats|min_time)", p)]
    return parts[0], "/".join(args)


def main(paths):
    medians = {}
    order = []
    rank = {}
    labels = {}
    counters = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for run in data.get("benchmarks", []):
            aggregate = run.get("aggregate_name")
            if aggregate not in (None, "median"):
                continue
            k = key(run.get("run_name", run["name"]))
            if aggregate is None and k in medians:
                continue
            if k not in medians:
                order.append(k)
                # Registration order, whatever order the repetitions ran in.
                rank[k] = (path, run.get("family_index", 0),
                           run.get("per_family_instance_index", 0))
            medians[k] = seconds(run)
            label = run.get("label", "")
            match = re.search(r"floor=(\S+)", label)
            if match:
                labels[k] = match.group(1)
            extra = {n: v for n, v in run.items()
                     if n not in ("name", "run_name", "run_type", "repetitions",
                                  "repetition_index", "threads", "iterations", "real_time",
                                  "cpu_time", "time_unit", "label", "aggregate_name",
                                  "aggregate_unit", "family_index",
                                  "per_family_instance_index", "error_occurred",
                                  "error_message")
                     and isinstance(v, (int, float))}
            if extra:
                counters[k] = extra
    print("| Benchmark | Albums | Median | Floor | Floor median | Ratio | Counters |")
    print("|---|---:|---:|---|---:|---:|---|")
    for k in sorted(order, key=lambda k: rank[k]):
        name, arg = k
        floor = labels.get(k)
        floor_median = medians.get((floor, arg)) if floor else None
        ratio = f"{medians[k] / floor_median:.2f}" if floor_median else ""
        extra = ", ".join(f"{n}={v:.1f}" for n, v in counters.get(k, {}).items())
        print(f"| {name} | {arg} | {show(medians[k])} | {floor or ''} | "
              f"{show(floor_median) if floor_median else ''} | {ratio} | {extra} |")


if __name__ == "__main__":
    main(sys.argv[1:])
