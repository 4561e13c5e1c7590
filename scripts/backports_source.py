#!/usr/bin/env python3
"""The apt source of a Debian release's backports suite, derived from the
machine's own source of that release.

    zrodlo_backports.py CODENAME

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


def jednowierszowe(plik):
    """Entries of a one-line-style file: dicts of lists, as deb822 gives them."""
    wpisy = []
    with open(plik, encoding="utf-8", errors="replace") as f:
        for wiersz in f:
            slowa = wiersz.split("#", 1)[0].split()
            if not slowa or slowa[0] not in ("deb", "deb-src"):
                continue
            typ, slowa = slowa[0], slowa[1:]
            opcje = {}
            if slowa and slowa[0].startswith("["):
                tekst = []
                while slowa:
                    s = slowa.pop(0)
                    tekst.append(s)
                    if s.endswith("]"):
                        break
                for opcja in " ".join(tekst).strip("[]").split():
                    klucz, _, wartosc = opcja.partition("=")
                    opcje[klucz.lower()] = wartosc
            if len(slowa) < 2:
                continue
            wpis = {"types": [typ], "uris": [slowa[0]], "suites": [slowa[1]],
                    "components": slowa[2:]}
            if "signed-by" in opcje:
                wpis["signed-by"] = opcje["signed-by"]
            wpisy.append(wpis)
    return wpisy


def deb822(plik):
    """Entries of a deb822 .sources file. Signed-By is kept as written: a
    keyring's path, or a key given inline over several lines."""
    wpisy, pola, klucz = [], {}, None

    def koniec_akapitu():
        nonlocal pola, klucz
        if pola:
            wpis = {k: v.split() for k, v in pola.items()
                    if k in ("types", "uris", "suites", "components", "enabled")}
            if "signed-by" in pola:
                wpis["signed-by"] = pola["signed-by"]
            wpisy.append(wpis)
        pola, klucz = {}, None

    with open(plik, encoding="utf-8", errors="replace") as f:
        for wiersz in f:
            wiersz = wiersz.rstrip("\n")
            if wiersz.startswith("#"):
                continue
            if not wiersz.strip():
                koniec_akapitu()
            elif wiersz[0] in " \t" and klucz:
                pola[klucz] += "\n" + wiersz
            else:
                klucz, _, wartosc = wiersz.partition(":")
                klucz = klucz.strip().lower()
                pola[klucz] = wartosc.strip()
    koniec_akapitu()
    return [w for w in wpisy if w.get("enabled", ["yes"])[0].lower() != "no"]


def wszystkie():
    wpisy = []
    if os.path.exists(os.path.join(APT, "sources.list")):
        wpisy += jednowierszowe(os.path.join(APT, "sources.list"))
    for plik in sorted(glob.glob(os.path.join(APT, "sources.list.d", "*"))):
        if plik.endswith(".list"):
            wpisy += jednowierszowe(plik)
        elif plik.endswith(".sources"):
            wpisy += deb822(plik)
    return [w for w in wpisy if "deb" in w.get("types", [])]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: zrodlo_backports.py CODENAME")
    wydanie = sys.argv[1]
    wpisy = wszystkie()
    if any(wydanie + "-backports" in w.get("suites", []) for w in wpisy):
        return
    glowny = next((w for w in wpisy
                   if wydanie in w.get("suites", []) and "main" in w.get("components", [])
                   and w.get("uris")), None)
    if glowny is None:
        sys.exit(f"no apt source for Debian {wydanie} (suite {wydanie}, component main)")
    print("Types: deb")
    print("URIs: " + glowny["uris"][0])
    print(f"Suites: {wydanie}-backports")
    print("Components: main")
    if "signed-by" in glowny:
        print("Signed-By: " + glowny["signed-by"])


if __name__ == "__main__":
    main()
