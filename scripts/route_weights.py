#!/usr/bin/env python3
"""Measures the route's weights on this machine: block terms a level of the
plateaus, for each kernel set, against the values in the code.

    route_weights.py BENCHMARK [SOURCE_DIR]

BENCHMARK is the built benchmark (build/bench/suma_bench). It runs the rows
that the weights come from, BM_blocks_term for each set and
BM_plateaus_level, three times each, and takes their medians: a set's weight
is the time of a level over the time of a block term, both on every core,
over the same terms (2^30 from 1e9). Each `.terms_per_level` in
src/blocks/kernels/*.cpp is shown beside it; a set this processor lacks is
left out. Run it with nothing else running: the route's choice, and so the
time of each count, follows these ratios.
"""

import json
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile


def measured(benchmark):
    # The benchmark's own report goes to the terminal; the rows to a file.
    with tempfile.TemporaryDirectory() as folder:
        rows = pathlib.Path(folder) / "rows.json"
        subprocess.run([benchmark, "--benchmark_filter=^BM_(blocks_term|plateaus_level)",
                        "--benchmark_repetitions=3", f"--benchmark_out={rows}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)  # its context goes to standard error
        report = json.loads(rows.read_text(encoding="utf-8"))
    per_term, per_level = {}, []
    for row in report["benchmarks"]:
        if row.get("run_type") != "iteration" or row.get("error_occurred"):
            continue
        name = row["run_name"]
        if name.startswith("BM_blocks_term/"):
            per_term.setdefault(name.split("/")[1], []).append(row["s_per_term"])
        elif name.startswith("BM_plateaus_level"):
            per_level.append(row["s_per_level"])
    return {k: statistics.median(v) for k, v in per_term.items()}, statistics.median(per_level)


def in_the_code(source_dir):
    weights = {}
    for path in sorted((source_dir / "src" / "blocks" / "kernels").glob("*.cpp")):
        text = path.read_text(encoding="utf-8")
        name = re.search(r'\.name = "(\w+)"', text)
        weight = re.search(r"\.terms_per_level = ([\d.]+)", text)
        if name and weight:
            weights[name.group(1)] = float(weight.group(1))
    return weights


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    source_dir = pathlib.Path(sys.argv[2] if len(sys.argv) == 3 else pathlib.Path(__file__).resolve().parent.parent)
    per_term, per_level = measured(sys.argv[1])
    code = in_the_code(source_dir)
    print(f"a level of the plateaus: {per_level * 1e9:.2f} ns (median of 3)")
    print(f"{'kernels':8} {'ns a term':>10} {'measured':>9} {'in the code':>12}")
    for name, seconds in sorted(per_term.items(), key=lambda item: item[1]):
        weight = per_level / seconds
        print(f"{name:8} {seconds * 1e9:10.3f} {weight:9.1f} {code.get(name, float('nan')):12.1f}")


if __name__ == "__main__":
    main()
