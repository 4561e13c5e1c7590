#!/usr/bin/env python3
"""A package as a user downloads it: made by CPack from a finished build,
unpacked, and looked into.

    pakiet.py deb --cpack CPACK --build DIR --work DIR --version V --license LICENSE
    pakiet.py zip --cpack CPACK --build DIR --work DIR --version V --license LICENSE
              --readme README.md [--wine WINE]

The .deb (native build) holds /usr/bin/suma, its manual page and the MIT
licence as /usr/share/doc/suma/copyright, with the Depends that dpkg-shlibdeps
found; the unpacked program answers 30 for 3 and the manual page renders
without warnings, its footer showing the version and a date. The .zip (Windows
build) holds suma.exe, and the README and the licence as Windows text files;
suma.exe carries a version resource with the project's version,
read here from the PE file itself, and answers 30 for 3 under Wine when Wine
is given.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

NAGLOWEK = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\nPodaj liczbe sum:\n"
ZACHETA = "Nacisnij dowolny klawisz, aby kontynuowac . . . "

bledy = []


def sprawdz(warunek, opis):
    if not warunek:
        bledy.append(opis)
    return warunek


def sprawdz_licencje(plik, args, nowa_linia):
    """The licence as packaged: the project's LICENSE, with the given line ends."""
    if not sprawdz(os.path.isfile(plik), f"no licence {os.path.basename(plik)} in the package"):
        return
    with open(plik, "rb") as f:
        tekst = f.read()
    with open(args.license, "rb") as f:
        zrodlo = f.read()
    sprawdz(b"MIT License" in zrodlo and b"Permission is hereby granted" in zrodlo,
            "LICENSE is not the MIT licence")
    sprawdz(tekst == zrodlo.replace(b"\n", nowa_linia),
            f"the packaged licence is not LICENSE with {nowa_linia!r} line ends")


def zrob_pakiet(args, generator):
    """Runs CPack into an empty work directory; returns the one package made."""
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    subprocess.run([args.cpack, "-G", generator, "-B", args.work,
                    "--config", os.path.join(args.build, "CPackConfig.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    pakiety = [p for p in os.listdir(args.work) if p.endswith("." + generator.lower())]
    if len(pakiety) != 1:
        sys.exit(f"CPack made {pakiety}, not one {generator} package")
    return os.path.join(args.work, pakiety[0])


# ---- The .deb ----------------------------------------------------------------

def pole(deb, nazwa):
    return subprocess.run(["dpkg-deb", "-f", deb, nazwa], check=True, capture_output=True,
                          text=True).stdout.strip()


def deb(args):
    plik = zrob_pakiet(args, "DEB")
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    sprawdz(os.path.basename(plik) == f"suma_{args.version}_{arch}.deb",
            f"package file name {os.path.basename(plik)}")
    sprawdz(pole(plik, "Package") == "suma", "Package")
    sprawdz(pole(plik, "Version") == args.version, f"Version {pole(plik, 'Version')}")
    # The program links the C and C++ runtimes dynamically: without shlibdeps
    # there would be no Depends at all.
    zaleznosci = {z.split()[0]: z for z in pole(plik, "Depends").split(", ") if z}
    for biblioteka in ("libc6", "libstdc++6"):
        sprawdz(biblioteka in zaleznosci and "(>=" in zaleznosci[biblioteka],
                f"Depends {pole(plik, 'Depends')!r} lacks a versioned {biblioteka}")

    spis = subprocess.run(["dpkg-deb", "-c", plik], check=True, capture_output=True,
                          text=True).stdout.splitlines()
    pliki = {w.split()[-1]: w.split()[:2] for w in spis if not w.startswith("d")}
    sprawdz(set(pliki) == {"./usr/bin/suma", "./usr/share/man/man1/suma.1",
                           "./usr/share/doc/suma/copyright"},
            f"files in the package: {sorted(pliki)}")
    for nazwa, (prawa, wlasciciel) in pliki.items():
        sprawdz(wlasciciel == "root/root", f"{nazwa} belongs to {wlasciciel}")
    sprawdz(pliki.get("./usr/bin/suma", [""])[0] == "-rwxr-xr-x", "mode of /usr/bin/suma")
    sprawdz(pliki.get("./usr/share/doc/suma/copyright", [""])[0] == "-rw-r--r--",
            "mode of /usr/share/doc/suma/copyright")

    korzen = os.path.join(args.work, "korzen")
    subprocess.run(["dpkg-deb", "-x", plik, korzen], check=True)
    sprawdz_licencje(os.path.join(korzen, "usr/share/doc/suma/copyright"), args, b"\n")
    r = subprocess.run([os.path.join(korzen, "usr/bin/suma")], input=b"3\n",
                       capture_output=True)
    sprawdz(r.stdout.decode() == NAGLOWEK + "30" + ZACHETA + "\n",
            f"the packaged program answered {r.stdout!r}")
    sprawdz(r.returncode == 0 and r.stderr == b"",
            f"the packaged program: status {r.returncode}, errors {r.stderr!r}")

    strona = subprocess.run(["man", "--warnings", "-l",
                             os.path.join(korzen, "usr/share/man/man1/suma.1")],
                            capture_output=True, text=True,
                            env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
    sprawdz(strona.returncode == 0 and strona.stderr == "",
            f"man warns: {strona.stderr!r} (status {strona.returncode})")
    sprawdz("EXIT STATUS" in strona.stdout, "the manual page has no EXIT STATUS")
    # The footer, filled in when the build was configured.
    stopka = strona.stdout.rstrip().splitlines()[-1]
    sprawdz(f"suma {args.version}" in stopka and re.search(r"\d{4}-\d{2}-\d{2}", stopka),
            f"the manual page's footer lacks the version or the date: {stopka!r}")


# ---- The .zip ----------------------------------------------------------------

class Wezel:
    """One node of VS_VERSIONINFO: a key, a value (bytes), children."""

    def __init__(self, dane, poz):
        def wyrownaj(p):
            return (p + 3) & ~3

        dlugosc, dl_wartosci, self.tekst = struct.unpack_from("<HHH", dane, poz)
        self.koniec = poz + dlugosc
        k = poz + 6
        while dane[k:k + 2] != b"\0\0":
            k += 2
        self.klucz = dane[poz + 6:k].decode("utf-16-le")
        p = wyrownaj(k + 2)
        rozmiar = dl_wartosci * 2 if self.tekst == 1 else dl_wartosci
        self.wartosc = dane[p:p + rozmiar]
        p = wyrownaj(p + rozmiar)
        self.dzieci = []
        while p < self.koniec:
            dziecko = Wezel(dane, p)
            self.dzieci.append(dziecko)
            p = wyrownaj(dziecko.koniec)

    def dziecko(self, klucz):
        return next((d for d in self.dzieci if d.klucz == klucz), None)

    def napis(self):
        return self.wartosc.decode("utf-16-le").rstrip("\0")


def zasob_wersji(exe):
    """The RT_VERSION resource of a PE file, found through its resource directory."""
    with open(exe, "rb") as f:
        b = f.read()
    if b[:2] != b"MZ":
        sys.exit(f"{exe} is not a PE file")
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    if b[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{exe} is not a PE file")
    maszyna, sekcje, _, _, _, dl_opcjonalnego, _ = struct.unpack_from("<HHIIIHH", b, pe + 4)
    sprawdz(maszyna == 0x14C, f"machine {maszyna:#x}, not 32-bit x86")
    opcjonalny = pe + 24
    magia = struct.unpack_from("<H", b, opcjonalny)[0]
    katalogi = opcjonalny + (96 if magia == 0x10B else 112)
    rva_zasobow, _ = struct.unpack_from("<II", b, katalogi + 2 * 8)  # entry 2: resources

    tabela = []
    for i in range(sekcje):
        _, rozmiar_v, adres_v, rozmiar_s, poz_s = struct.unpack_from("<8sIIII", b,
                                                                    opcjonalny + dl_opcjonalnego + 40 * i)
        tabela.append((adres_v, max(rozmiar_v, rozmiar_s), poz_s))

    def w_pliku(rva):
        for adres, rozmiar, poz in tabela:
            if adres <= rva < adres + rozmiar:
                return rva - adres + poz
        sys.exit(f"address {rva:#x} is in no section")

    if rva_zasobow == 0:
        sys.exit(f"{exe} has no resources")
    zasoby = w_pliku(rva_zasobow)

    def wpisy(katalog):
        nazwane, liczbowe = struct.unpack_from("<HH", b, zasoby + katalog + 12)
        for i in range(nazwane + liczbowe):
            yield struct.unpack_from("<II", b, zasoby + katalog + 16 + 8 * i)

    def szukaj(katalog, id_):
        for nazwa, przesuniecie in wpisy(katalog):
            if id_ is None or nazwa == id_:
                return przesuniecie & 0x7FFFFFFF
        sys.exit(f"{exe} has no version resource")

    typ = szukaj(0, 16)          # the type RT_VERSION
    nazwa = szukaj(typ, None)    # its one name, VS_VERSION_INFO
    wpis = szukaj(nazwa, None)   # its one language: the data entry
    rva, rozmiar, _, _ = struct.unpack_from("<IIII", b, zasoby + wpis)
    poz = w_pliku(rva)
    return b[poz:poz + rozmiar]


def wersja_windows(wersja):
    """1.2.3 as the two DWORDs of VS_FIXEDFILEINFO."""
    czesci = [int(c) for c in wersja.split(".")] + [0, 0, 0]
    return (czesci[0] << 16 | czesci[1], czesci[2] << 16 | czesci[3])


def zip_(args):
    plik = zrob_pakiet(args, "ZIP")
    katalog = f"suma-{args.version}-win32"
    sprawdz(os.path.basename(plik) == katalog + ".zip",
            f"package file name {os.path.basename(plik)}")
    with zipfile.ZipFile(plik) as z:
        nazwy = [n for n in z.namelist() if not n.endswith("/")]
        sprawdz(sorted(nazwy) == [f"{katalog}/LICENSE.txt", f"{katalog}/README.txt",
                                  f"{katalog}/suma.exe"],
                f"files in the package: {sorted(nazwy)}")
        rozpakowany = os.path.join(args.work, "rozpakowany")
        z.extractall(rozpakowany)
    rozpakowany = os.path.join(rozpakowany, katalog)

    # The README, line for line, with CR LF line ends.
    with open(args.readme, "rb") as f:
        zrodlo = f.read()
    with open(os.path.join(rozpakowany, "README.txt"), "rb") as f:
        tekst = f.read()
    sprawdz(b"\r" not in zrodlo and zrodlo.count(b"\n") > 10, "the README source is not LF text")
    sprawdz(tekst == zrodlo.replace(b"\n", b"\r\n"),
            "README.txt is not the README with CR LF line ends")
    sprawdz_licencje(os.path.join(rozpakowany, "LICENSE.txt"), args, b"\r\n")

    exe = os.path.join(rozpakowany, "suma.exe")
    info = Wezel(zasob_wersji(exe), 0)
    sprawdz(info.klucz == "VS_VERSION_INFO", f"version resource key {info.klucz!r}")
    stale = struct.unpack_from("<13I", info.wartosc) if len(info.wartosc) >= 52 else (0,) * 13
    sprawdz(stale[0] == 0xFEEF04BD, "no VS_FIXEDFILEINFO")
    liczby = wersja_windows(args.version)
    sprawdz(stale[2:4] == liczby, f"FILEVERSION {stale[2]:#x} {stale[3]:#x}")
    sprawdz(stale[4:6] == liczby, f"PRODUCTVERSION {stale[4]:#x} {stale[5]:#x}")
    sprawdz(stale[9] == 1, "file type is not an application")

    # Explorer shows the string table named by the translation.
    tlumaczenia = info.dziecko("VarFileInfo")
    tlumaczenie = tlumaczenia.dziecko("Translation") if tlumaczenia else None
    if sprawdz(tlumaczenie is not None and len(tlumaczenie.wartosc) >= 4, "no translation"):
        jezyk, strona = struct.unpack_from("<HH", tlumaczenie.wartosc)
        napisy = info.dziecko("StringFileInfo")
        tabela = napisy.dziecko(f"{jezyk:04X}{strona:04X}") if napisy else None
        if sprawdz(tabela is not None, f"no string table for translation {jezyk:04X}{strona:04X}"):
            wartosci = {d.klucz: d.napis() for d in tabela.dzieci}
            sprawdz(wartosci.get("ProductName") == "suma", f"ProductName in {wartosci}")
            sprawdz(wartosci.get("FileVersion") == args.version, f"FileVersion in {wartosci}")
            sprawdz(wartosci.get("ProductVersion") == args.version,
                    f"ProductVersion in {wartosci}")
            sprawdz(bool(wartosci.get("FileDescription", "").strip()),
                    f"FileDescription in {wartosci}")

    if args.wine:
        # Its output goes to files, not pipes: the first program of a Wine
        # session starts Wine's services, which keep its standard streams open
        # long after it has ended.
        with tempfile.TemporaryFile() as wyjscie, tempfile.TemporaryFile() as bledy_exe:
            r = subprocess.run([args.wine, exe], input=b"3\n", stdout=wyjscie, stderr=bledy_exe,
                               env=dict(os.environ, WINEDEBUG="-all"), timeout=300)
            wyjscie.seek(0)
            bledy_exe.seek(0)
            wypisane, bledne = wyjscie.read(), bledy_exe.read()
        sprawdz(wypisane.decode(errors="replace").startswith(
            NAGLOWEK.replace("\n", "\r\n") + "30"),
                f"the packaged suma.exe answered {wypisane!r}")
        sprawdz(r.returncode == 0 and bledne == b"",
                f"the packaged suma.exe: status {r.returncode}, errors {bledne!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rodzaj", choices=["deb", "zip"])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--readme")
    parser.add_argument("--wine")
    args = parser.parse_args()
    (deb if args.rodzaj == "deb" else zip_)(args)
    for b in bledy:
        print("FAILED:", b)
    sys.exit(1 if bledy else 0)


if __name__ == "__main__":
    main()
