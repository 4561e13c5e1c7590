#!/usr/bin/env python3
"""The README and the manual page, against each other and against the program.

    docs_test.py --readme README.md --manual suma.1.in --program build/suma

Both documents name some of the same things: what a count gives, the Polish
lines the program prints, the exit statuses, the sentence on speed. Where both
name one, they must say the same. And every result either names, with the
true sum beside it where it gives one, and every Polish line either quotes
whole, is taken from the program itself (and exact integers), so that neither
document drifts from what the program does.
"""

import argparse
import decimal
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# The beginnings of the lines the program prints; the progress line ("Licze:")
# comes only from a count that takes long, and is compared between the documents.
PROGRAM_LINE = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n"
MESSAGE_STARTS = ("Program liczy", "Podaj liczbe", "Nacisnij dowolny", "suma: nie mozna", "Licze:")

# What the documents write as an input (a token that does not end in a comma),
# and as a result the program shows.
TOKEN = r"[^\s;()]*[^\s,;:()]"
RESULT = r"(?:inf|\d+(?:\.\d+)?(?:e\+\d+)?)"
END = r"(?![\w+]|\.\d)"
NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")

# "X gives R", "X counts as C and gives R", "X still gives R", with the true sum
# after it as ", not T" or ", the true sum being T".
GIVES = re.compile(rf"(?<![^\s(])({TOKEN}) (?:(?:counts as|is read as) \S+ and )?(?:still )?gives ({RESULT}){END}"
                   rf"(?:, not ({RESULT}){END}|, the true sum being ({RESULT}){END})?")
# "X, Y and Z all give R", "X and Y both give R".
ALL_GIVE = re.compile(rf"(?<![^\s(])((?:{TOKEN}, )*{TOKEN} and {TOKEN}) (?:all|both) give ({RESULT}){END}")
# "R for X", as the manual page shows the notation.
FOR = re.compile(rf"(?<![^\s(])({RESULT}) for ({NUMBER.pattern}){END}")
SPEED = re.compile(r"Any count takes .*?\.(?= |$)")


# ---- The documents as text ---------------------------------------------------------

def roff_text(line):
    """A line of the manual page's source as it reads."""
    for escape, text in (("\\(aq", "'"), ("\\-", "-"), ("\\&", ""), ("\\%", ""), ("\\fI", ""),
                         ("\\fB", ""), ("\\fP", ""), ("\\fR", ""), ("\\e", "\\")):
        line = line.replace(escape, text)
    return line


def roff_arguments(rest):
    """A request's arguments: words, or quoted strings."""
    return [a if a[:1] != '"' else a[1:-1] for a in re.findall(r'"[^"]*"|\S+', rest)]


class Document:
    """What a document says: its running text on one line, the lines of its
    examples, the literal texts it quotes, and its table rows."""

    def __init__(self):
        self.text = ""
        self.example_lines = []
        self.quoted = []
        self.table_rows = []


def read_manual(path):
    doc = Document()
    prose = []
    in_example = False
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    previous = ""
    statuses = set()
    table = None  # inside .TS/.TE: None before the format's last line, then the cell separator
    in_table = False
    separator = "\t"  # tbl's default
    for raw in lines:
        if raw.startswith('.\\"') or raw.startswith("'\\\""):
            continue
        if raw == ".TS":
            in_table, table = True, None
            continue
        if raw == ".TE":
            in_table = False
            continue
        if in_table:
            # The options line ("tab(|);") and the format ("l l l.") come first.
            if table is None:
                m = re.search(r"tab\((.)\)", raw)
                if m:
                    separator = m.group(1)
                if raw.endswith("."):
                    table = separator
                continue
            doc.table_rows.append([roff_text(c).strip() for c in raw.split(table)])
            continue
        if raw.startswith("."):
            name, _, rest = raw[1:].partition(" ")
            if name == "nf":
                in_example = True
            elif name == "fi":
                in_example = False
            elif name in ("B", "I", "BR", "IR", "RB", "BI", "IB", "RI", "SH", "SS"):
                words = [roff_text(a) for a in roff_arguments(rest)]
                joined = " ".join(words) if name in ("B", "I", "SH", "SS") else "".join(words)
                doc.quoted.append(joined)
                prose.append(joined)
                if name == "B" and previous == ".TP" and joined.isdigit():
                    statuses.add(int(joined))
            else:
                prose.append("\n")
            previous = raw
            continue
        previous = raw
        text = roff_text(raw)
        if in_example:
            doc.example_lines.append(text)
            doc.quoted.append(text)
        prose.append(text)
    doc.text = re.sub(r"\s+", " ", " ".join(prose))
    doc.statuses = statuses
    return doc


def read_readme(path):
    doc = Document()
    prose = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    statuses = set()
    header = None
    for line in lines:
        if line.startswith("    "):
            doc.example_lines.append(line[4:])
            doc.quoted.append(line[4:])
        elif line.startswith("|"):
            cells = [c.strip().strip("`") for c in line.strip("|").split("|")]
            doc.table_rows.append(cells)
            if not cells[0].isdigit():
                header = header if set(cells[0]) <= set("-") else cells[0]
            elif header == "status":
                statuses.add(int(cells[0]))
        else:
            prose.append(line)
    text = re.sub(r"\s+", " ", " ".join(prose))
    doc.quoted += re.findall(r"`([^`]+)`", text)
    for row in doc.table_rows:
        doc.quoted += [q for cell in row for q in re.findall(r"`([^`]+)`", cell)]
    doc.text = text.replace("`", "").replace("**", "")
    doc.statuses = statuses
    return doc


# ---- What the documents claim ---------------------------------------------------------

def claims(doc):
    """Each input the document says what it gives: {input: (result, true sum or None)},
    with where it says so, for the messages."""
    found = {}

    def claim(count, result, true_sum, where):
        if re.search(r"\d", count):  # a count, not words before "gives"
            found.setdefault(count, []).append((result, true_sum, where))

    for m in GIVES.finditer(doc.text):
        claim(m.group(1), m.group(2), m.group(3) or m.group(4), m.group(0))
    for m in ALL_GIVE.finditer(doc.text):
        for count in re.split(r", | and ", m.group(1)):
            claim(count, m.group(2), None, m.group(0))
    for m in FOR.finditer(doc.text):
        claim(m.group(2), m.group(1), None, m.group(0))
    # A table whose header reads count, what suma shows, the true sum; or one
    # that reads input, ..., gives, whose first cell is the input as typed.
    header = None
    for row in doc.table_rows:
        if row[:1] in (["count"], ["input"]):
            header = row
        elif header and header[0] == "input" and len(row) == len(header):
            claim(row[0], row[header.index("gives")], None, " | ".join(row))
        elif header and len(row) == len(header) and not set(row[0]) <= set("-"):
            count = next((w.rstrip(",") for w in row[0].split() if NUMBER.fullmatch(w.rstrip(","))), None)
            if count:
                claim(count, row[1], row[2] if len(row) > 2 else None, " | ".join(row))
    # Examples: a count piped in by printf, and the lines that follow it.
    lines = doc.example_lines
    for i, line in enumerate(lines):
        m = re.match(r"\$ printf '([^']*)'(?: (\S+))? \| (?:\./build/)?suma", line)
        if not m:
            continue
        count = m.group(2) if m.group(1) == "%s\\n" else m.group(1).replace("\\n", "")
        if "| sed" in line:
            claim(count, lines[i + 1], None, line)
        elif lines[i + 1:i + 2] == [PROGRAM_LINE]:  # the whole output follows
            claim(count, lines[i + 3].split("N")[0], None, line)
    return found


def messages(doc):
    """The program's lines the document quotes whole."""
    found = set()
    for text in doc.quoted:
        for start in MESSAGE_STARTS:
            at = text.find(start)
            if at >= 0 and not text.endswith("..."):
                found.add(text[at:].rstrip())
    return found


# ---- The program ----------------------------------------------------------------------

_results = {}


def run(count):
    """What the program shows for a count piped in, as a script takes it."""
    if count not in _results:
        r = subprocess.run([ARGS.program], input=(count + "\n").encode(), capture_output=True, timeout=120)
        lines = r.stdout.decode("ascii").split("\n")
        _results[count] = lines[2].split("N")[0] if len(lines) > 2 else None
    return _results[count]


def true_sum(count):
    """The true sum n(n+1)(2n-1)/2 for a whole count, in six significant digits
    as %g writes them."""
    n = int(decimal.Decimal(count))
    with decimal.localcontext() as c:
        c.prec = 6
        c.rounding = decimal.ROUND_HALF_EVEN
        s = +decimal.Decimal(n * (n + 1) * (2 * n - 1) // 2)
    exponent = s.adjusted()
    if -4 <= exponent < 6:
        text = format(s, "f")
        return text.rstrip("0").rstrip(".") if "." in text else text
    digits = "".join(map(str, s.as_tuple().digits)).rstrip("0")
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return f"{mantissa}e{'+' if exponent >= 0 else '-'}{abs(exponent):02d}"


def program_lines():
    """Every line the program prints, bar the progress line."""
    r = subprocess.run([ARGS.program], input=b"3\n", capture_output=True, timeout=60)
    lines = r.stdout.decode("ascii").split("\n")
    printed = {lines[0], lines[1], lines[2][len("30"):].rstrip()}
    with open("/dev/full", "wb") as full:
        r = subprocess.run([ARGS.program], input=b"3\n", stdout=full, stderr=subprocess.PIPE, timeout=60)
    printed.add(r.stderr.decode("ascii").rstrip("\n"))

    # Standard output a file with room for the lines and the result alone: the
    # key wait's prompt does not fit.
    def room_for_result():
        resource.setrlimit(resource.RLIMIT_FSIZE, (len(lines[0]) + len(lines[1]) + 2 + 2,) * 2)
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    with tempfile.TemporaryFile() as out:
        r = subprocess.run([ARGS.program], input=b"3\n", stdout=out, stderr=subprocess.PIPE,
                           preexec_fn=room_for_result, timeout=60)
    printed.add(r.stderr.decode("ascii").rstrip("\n"))
    return printed


# ---- The tests --------------------------------------------------------------------------

class Documents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.readme = read_readme(ARGS.readme)
        cls.manual = read_manual(ARGS.manual)
        cls.documents = {"README": cls.readme, "manual page": cls.manual}

    def test_results_named_in_both_agree(self):
        readme, manual = claims(self.readme), claims(self.manual)
        both = readme.keys() & manual.keys()
        self.assertTrue(both, "the documents name no count in common")
        for count in sorted(both):
            said = {(r, t) for r, t, _ in readme[count]} | {(r, t) for r, t, _ in manual[count]}
            self.assertEqual(len({r for r, _ in said}), 1, f"{count}: {readme[count]} against {manual[count]}")
            sums = {t for _, t in said if t}
            self.assertLessEqual(len(sums), 1, f"{count}: true sums {sums}")

    def test_results_are_the_programs(self):
        for name, doc in self.documents.items():
            found = claims(doc)
            self.assertTrue(found, f"the {name} names no result")
            for count, said in found.items():
                for result, true, where in said:
                    with self.subTest(document=name, count=count):
                        self.assertEqual(run(count), result, f"the {name} says: {where}")
                        if true is not None:
                            self.assertEqual(true_sum(count), true, f"the {name} says: {where}")

    def test_quoted_lines_are_the_programs(self):
        printed = program_lines()
        self.assertEqual(len(printed), 5, f"the program's lines: {printed}")
        for name, doc in self.documents.items():
            for line in messages(doc):
                if not line.startswith("Licze:"):
                    self.assertIn(line, printed, f"the {name} quotes a line the program does not print")

    def test_both_quote_the_same_lines(self):
        self.assertEqual(messages(self.readme), messages(self.manual))

    def test_same_exit_statuses(self):
        self.assertTrue(self.readme.statuses)
        self.assertEqual(self.readme.statuses, self.manual.statuses)

    def test_picture_names_no_file(self):
        # gnuplot titles an untitled plot with the path of its data file, a
        # temporary file of the machine that drew it.
        with open(os.path.join(os.path.dirname(os.path.abspath(ARGS.readme)), "docs", "drift.svg"),
                  encoding="utf-8") as f:
            picture = f.read()
        self.assertIsNone(re.search(r"<title>\s*'?/", picture), "the picture names a file")

    def test_same_sentence_on_speed(self):
        readme, manual = SPEED.findall(self.readme.text), SPEED.findall(self.manual.text)
        self.assertEqual(len(readme), 1, readme)
        self.assertEqual(readme, manual)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--manual", required=True)
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
