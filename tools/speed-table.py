#!/usr/bin/env python3
"""Makes the README's speed tables from the processor benchmark.

    python3 tools/speed-table.py --run build/release/benchmarks/processor_benchmark [--cpu 2] [--rounds 3]
    python3 tools/speed-table.py --json results.json [--readme README.md]

--run runs the benchmark (pinned to one core with taskset when --cpu is given) and prints the
tables; --json formats the JSON output of an earlier run (--benchmark_out_format=json).
--rounds runs the whole benchmark that many times in turn and shows each figure's median, so that
a spell of other work on a shared machine moves one round, not the table.
--save keeps the JSON of a --run (the medians). --readme replaces the text between the markers
"<!-- speed-table -->" and "<!-- /speed-table -->" in that file instead of printing.
With --run, arguments that start with --benchmark_ go on to the benchmark program.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

PROGRAMMES = [("silence", "silence"), ("pink-12dBFS", "pink noise -12 dBFS"),
              ("sine1k0dBFS", "1 kHz sine 0 dBFS"), ("worstCase", "worst case")]
RATES = ["44.1kHz", "48kHz", "96kHz", "192kHz"]
MODES = ["Mode1", "Mode2", "Mode3"]
MARKERS = ("<!-- speed-table -->", "<!-- /speed-table -->")


def run_benchmark(executable, cpu, extra):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "results.json")
        command = [executable, "--benchmark_out=" + out, "--benchmark_out_format=json"] + extra
        if cpu is not None and shutil.which("taskset"):
            command = ["taskset", "-c", str(cpu)] + command
        subprocess.run(command, check=True, stdout=sys.stderr)
        with open(out) as f:
            return json.load(f)


def medians(rounds):
    """The first round's results with every number replaced by its median over the rounds."""
    merged = rounds[0]
    tables = [index_results(r) for r in rounds]
    # The index holds the first round's own entries, so setting them changes merged.
    for key, b in tables[0].items():
        for name, value in b.items():
            if isinstance(value, (int, float)) and not isinstance(value, bool):
                b[name] = statistics.median(t[key][name] for t in tables if name in t.get(key, {}))
    merged.setdefault("context", {})["rounds"] = len(rounds)
    return merged


def index_results(results):
    """{(family, rate, oversampling, mode, programme): counters} from the benchmark's names."""
    table = {}
    for b in results.get("benchmarks", []):
        parts = b["name"].split("/")
        if len(parts) >= 5 and b.get("run_type", "iteration") == "iteration":
            table[tuple(parts[:5])] = b
    return table


def fmt(x):
    return "-" if x is None else ("%.0f" % x if x >= 100 else "%.1f" % x)


def counter(table, key, name):
    b = table.get(key)
    return None if b is None else b.get(name)


def lowest(values):
    values = [v for v in values if v is not None]
    return min(values) if values else None


def targets_table(t):
    def p(rate, os_, modes, programme, name="xRT"):
        return lowest(counter(t, ("Processor", rate, os_, m, programme), name) for m in modes)

    speedups = [counter(t, ("EngineVsReference", "48kHz", o, m, prog), "speedup")
                for o in ("4x", "Off") for m in MODES for prog, _ in PROGRAMMES]
    rows = [
        ("48 kHz, 4x, default settings (Mode 1), pink noise -12 dBFS", 20, p("48kHz", "4x", ["Mode1"], "pink-12dBFS")),
        ("worst case, 48 kHz, 4x, slowest Character", 5, p("48kHz", "4x", MODES, "worstCase")),
        ("192 kHz, 4x, pink noise -12 dBFS, slowest Character", 5, p("192kHz", "4x", MODES, "pink-12dBFS")),
        ("48 kHz, Off, pink noise -12 dBFS, slowest Character", 100, p("48kHz", "Off", MODES, "pink-12dBFS")),
        ("engine against the reference build, 48 kHz, smallest of all its cases", 4, lowest(speedups)),
    ]
    lines = ["| target | needed | measured | |", "|---|---|---|---|"]
    for what, needed, got in rows:
        verdict = "-" if got is None else ("met" if got >= needed else "**not met**")
        # Two decimals: a figure just under its target must not read as the target.
        shown = "-" if got is None else "%.2f" % got
        lines.append("| %s | >= %dx | %sx | %s |" % (what, needed, shown, verdict))
    return lines


def matrix_table(t, family, cell, empty):
    """One row per rate, oversampling and Character, one column per programme."""
    lines = ["| rate | oversampling | Character | " + " | ".join(label for _, label in PROGRAMMES) + " |",
             "|---|---|---|" + "---|" * len(PROGRAMMES)]
    for rate in RATES:
        for os_ in ("4x", "Off"):
            for mode in MODES:
                cells = [cell(t, (family, rate, os_, mode, programme)) for programme, _ in PROGRAMMES]
                if any(c != empty for c in cells):
                    lines.append("| %s | %s | %s | %s |" % (rate.replace("kHz", " kHz"), os_, mode.replace("Mode", "Mode "),
                                                          " | ".join(cells)))
    return lines


def processor_cell(t, key):
    return "%s / %s" % (fmt(counter(t, key, "xRT")), fmt(counter(t, key, "worstBlockXRT")))


def reference_cell(t, key):
    return "%sx (%s / %s)" % (fmt(counter(t, key, "speedup")), fmt(counter(t, key, "engine_xRT")),
                              fmt(counter(t, key, "reference_xRT")))


def markdown(results):
    t = index_results(results)
    context = results.get("context", {})
    machine = "%s CPUs at %.1f GHz" % (context.get("num_cpus", "?"), context.get("mhz_per_cpu", 0) / 1000.0)
    if context.get("rounds", 1) > 1:
        machine += ", medians of %d runs" % context["rounds"]
    parts = [
        "Targets (real-time factor from the mean block time of the stereo processor):",
        "",
        *targets_table(t),
        "",
        "The stereo processor in 512-sample blocks, real-time factor from the mean block time / "
        "from the slowest block (%s, %s):" % (machine, context.get("date", "")),
        "",
        *matrix_table(t, "Processor", processor_cell, "- / -"),
        "",
        "The two channel engines against the reference build on the same material, block by "
        "block in turn: how many times faster the engine is (engine / reference real-time factor):",
        "",
        *matrix_table(t, "EngineVsReference", reference_cell, "-x (- / -)"),
    ]
    return "\n".join(parts) + "\n"


def replace_in_readme(path, text):
    with open(path) as f:
        readme = f.read()
    start, end = readme.index(MARKERS[0]), readme.index(MARKERS[1])
    with open(path, "w") as f:
        f.write(readme[:start + len(MARKERS[0])] + "\n" + text + readme[end:])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    # Not required here, so that an unknown argument is reported first.
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--run", metavar="BENCHMARK", help="run this benchmark program")
    source.add_argument("--json", metavar="FILE", help="format an earlier run's JSON output")
    parser.add_argument("--cpu", type=int, help="pin the run to this core")
    parser.add_argument("--readme", metavar="FILE", help="write the tables into this file between the markers")
    parser.add_argument("--rounds", type=int, default=1, help="with --run: run it this many times, show the medians")
    parser.add_argument("--save", metavar="FILE", help="with --run: keep the run's JSON output in this file")
    args, extra = parser.parse_known_args()
    unknown = [a for a in extra if not (args.run and a.startswith("--benchmark_"))]
    if unknown:
        parser.error("unrecognized arguments: " + " ".join(unknown))
    if not (args.run or args.json):
        parser.error("one of the arguments --run --json is required")

    if args.run:
        results = medians([run_benchmark(args.run, args.cpu, extra) for _ in range(max(1, args.rounds))])
        if args.save:
            with open(args.save, "w") as f:
                json.dump(results, f, indent=1)
    else:
        with open(args.json) as f:
            results = json.load(f)

    if not index_results(results):
        sys.exit("speed-table: no benchmark results to show")

    text = markdown(results)
    if args.readme:
        replace_in_readme(args.readme, text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
