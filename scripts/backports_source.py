#!/usr/bin/env python3
"""The apt source of a Debian release's backports suite, derived from the
machine's own source of that release.

    backports_source.py CODENAME

Reads the apt sources as apt does (/etc/apt/sources.list and the .list and
.sources files in /etc/apt/sources.list.d), finds the enabled entry for the
release itself (suite CODENAME, component main: Debian's own archive, not its
security suite nor a third party's) and prints a deb822 stanza for the suite
CODENAME-backports from the same archive, signed by the same keyring. Prints
nothing when some enabled entry already has that suite. Fails when there is no
entry for the release.
"""

import glob
import os
import sys

APT = "/etc/apt"


def one_line_style(path):
    """Entries of a one-line-style file: dicts of lists, as deb822 gives them."""
    entries = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words or words[0] not in ("deb", "deb-src"):
                continue
            kind, words = words[0], words[1:]
            options = {}
            if words and words[0].startswith("["):
                text = []
                while words:
                    w = words.pop(0)
                    text.append(w)
                    if w.endswith("]"):
                        break
                for option in " ".join(text).strip("[]").split():
                    key, _, value = option.partition("=")
                    options[key.lower()] = value
            if len(words) < 2:
                continue
            entry = {"types": [kind], "uris": [words[0]], "suites": [words[1]],
                     "components": words[2:]}
            if "signed-by" in options:
                entry["signed-by"] = options["signed-by"]
            entries.append(entry)
    return entries


def deb822(path):
    """Entries of a deb822 .sources file. Signed-By is kept as written: a
    keyring's path, or a key given inline over several lines."""
    entries, fields, key = [], {}, None

    def end_of_stanza():
        nonlocal fields, key
        if fields:
            entry = {k: v.split() for k, v in fields.items()
                     if k in ("types", "uris", "suites", "components", "enabled")}
            if "signed-by" in fields:
                entry["signed-by"] = fields["signed-by"]
            entries.append(entry)
        fields, key = {}, None

    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                end_of_stanza()
            elif line[0] in " \t" and key:
                fields[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                key = key.strip().lower()
                fields[key] = value.strip()
    end_of_stanza()
    return [e for e in entries if e.get("enabled", ["yes"])[0].lower() != "no"]


def all_entries():
    entries = []
    if os.path.exists(os.path.join(APT, "sources.list")):
        entries += one_line_style(os.path.join(APT, "sources.list"))
    for path in sorted(glob.glob(os.path.join(APT, "sources.list.d", "*"))):
        if path.endswith(".list"):
            entries += one_line_style(path)
        elif path.endswith(".sources"):
            entries += deb822(path)
    return [e for e in entries if "deb" in e.get("types", [])]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: backports_source.py CODENAME")
    release = sys.argv[1]
    entries = all_entries()
    if any(release + "-backports" in e.get("suites", []) for e in entries):
        return
    main_entry = next((e for e in entries
                       if release in e.get("suites", []) and "main" in e.get("components", [])
                       and e.get("uris")), None)
    if main_entry is None:
        sys.exit(f"no apt source for Debian {release} (suite {release}, component main)")
    print("Types: deb")
    print("URIs: " + main_entry["uris"][0])
    print(f"Suites: {release}-backports")
    print("Components: main")
    if "signed-by" in main_entry:
        print("Signed-By: " + main_entry["signed-by"])


if __name__ == "__main__":
    main()
