#!/usr/bin/env python3
"""Remakes the README's picture of the drift: suma's result divided by the true
sum n(n+1)(2n-1)/2, for counts from 1 to past 2^64 on a log scale.

    python3 scripts/drift.py [PROGRAM [PICTURE]]

PROGRAM (build/suma by default) runs once for each count, with the count piped
in, as a script would run it; the true sum is computed here in exact integers.
PICTURE (docs/drift.svg by default; a name ending in .png makes a PNG) is drawn
by gnuplot (Debian's gnuplot-nox), which only this script needs: building and
testing the program do not.
Each count takes the program about a second at most, so the whole takes a
minute or two.
"""

import os
import subprocess
import sys
import tempfile
from fractions import Fraction

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# 2^64, where subtracting 1 no longer changes a count and the program gives the
# closed form instead; doubles next to it are 2048 apart below, 4096 above.
TWO_TO_64 = 2**64


def counts():
    """Whole counts from 1 to 1e20, each one a double holds exactly (the program
    reads its count as a double): two a decade up to 1e14, where the results
    are the true sums, twelve a decade beyond, and the doubles on both sides of
    2^64."""
    result = {round(10 ** (k / 2)) for k in range(0, 28)}
    result |= {int(float(10 ** (14 + k / 12))) for k in range(0, 73)}
    result |= {TWO_TO_64 - 2048, TWO_TO_64, TWO_TO_64 + 4096}
    return sorted(result)


def program_result(program, n):
    """The program's result for count n: the third line of its output, up to
    the pause's prompt."""
    output = subprocess.run([program], input=f"{n}\n", capture_output=True, text=True,
                            check=True).stdout
    return float(output.split("\n")[2].split("N")[0])


def true_sum(n):
    return Fraction(n * (n + 1) * (2 * n - 1), 2)


GNUPLOT = r"""
set terminal {terminal} size 720,400 noenhanced font 'sans,13' background rgb 'white'
set output '{picture}'
set title 'suma: the result divided by the true sum n(n+1)(2n-1)/2'
set logscale x 10
set xrange [1:1e20]
set format x '1e%L'
set xtics 1e2
set mxtics 2
set yrange [0:1.2]
set ytics 0.2
set xlabel 'count n'
set ylabel 'result / true sum'
set grid lc rgb 'gray85'
set key off
set arrow from 2.0**64, graph 0 to 2.0**64, graph 1 nohead dt 2 lc rgb 'gray40'
set label '2^64' at 2.0**64, graph 1 center offset 0,0.8
plot '{data}' using 1:2 with lines lw 2 lc rgb '#1f5fa8' title 'result / true sum'
"""


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE_DIR, "build", "suma")
    picture = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE_DIR, "docs", "drift.svg")
    with tempfile.TemporaryDirectory() as directory:
        data = os.path.join(directory, "drift.dat")
        with open(data, "w") as out:
            for n in counts():
                ratio = program_result(program, n) / float(true_sum(n))
                out.write(f"{n} {ratio:.6g}\n")
        terminal = "pngcairo" if picture.endswith(".png") else "svg"
        # The plot is titled, so that the picture names no file of this
        # machine (gnuplot titles an untitled plot with its data file).
        script = GNUPLOT.format(terminal=terminal, picture=picture, data=data)
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
