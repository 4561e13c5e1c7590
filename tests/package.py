#!/usr/bin/env python3
"""A package as a user downloads it: made by CPack from a finished build,
unpacked, and looked into.

    package.py deb --cpack CPACK --build DIR --work DIR --version V --license LICENSE
    package.py zip --cpack CPACK --build DIR --work DIR --version V --license LICENSE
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

HEADER = "Program liczy sume wyrazen 3i^2 - 2i od 1 no n\nPodaj liczbe sum:\n"
PROMPT = "Nacisnij dowolny klawisz, aby kontynuowac . . . "

failures = []


def check(condition, description):
    if not condition:
        failures.append(description)
    return condition


def check_licence(path, args, line_end):
    """The licence as packaged: the project's LICENSE, with the given line ends."""
    if not check(os.path.isfile(path), f"no licence {os.path.basename(path)} in the package"):
        return
    with open(path, "rb") as f:
        text = f.read()
    with open(args.license, "rb") as f:
        source = f.read()
    check(b"MIT License" in source and b"Permission is hereby granted" in source,
          "LICENSE is not the MIT licence")
    check(text == source.replace(b"\n", line_end),
          f"the packaged licence is not LICENSE with {line_end!r} line ends")


def make_package(args, generator):
    """Runs CPack into an empty work directory; returns the one package made."""
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    subprocess.run([args.cpack, "-G", generator, "-B", args.work,
                    "--config", os.path.join(args.build, "CPackConfig.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    packages = [p for p in os.listdir(args.work) if p.endswith("." + generator.lower())]
    if len(packages) != 1:
        sys.exit(f"CPack made {packages}, not one {generator} package")
    return os.path.join(args.work, packages[0])


# ---- The .deb ----------------------------------------------------------------

def control_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def deb(args):
    path = make_package(args, "DEB")
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    check(os.path.basename(path) == f"suma_{args.version}_{arch}.deb",
          f"package file name {os.path.basename(path)}")
    check(control_field(path, "Package") == "suma", "Package")
    version = control_field(path, "Version")
    check(version == args.version, f"Version {version}")
    # The program links the C and C++ runtimes dynamically: without shlibdeps
    # there would be no Depends at all.
    depends = {z.split()[0]: z for z in control_field(path, "Depends").split(", ") if z}
    for library in ("libc6", "libstdc++6"):
        check(library in depends and "(>=" in depends[library],
              f"Depends {control_field(path, 'Depends')!r} lacks a versioned {library}")

    listing = subprocess.run(["dpkg-deb", "-c", path], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    files = {w.split()[-1]: w.split()[:2] for w in listing if not w.startswith("d")}
    check(set(files) == {"./usr/bin/suma", "./usr/share/man/man1/suma.1.gz",
                         "./usr/share/doc/suma/copyright"},
          f"files in the package: {sorted(files)}")
    for name, (mode, owner) in files.items():
        check(owner == "root/root", f"{name} belongs to {owner}")
    check(files.get("./usr/bin/suma", [""])[0] == "-rwxr-xr-x", "mode of /usr/bin/suma")
    check(files.get("./usr/share/doc/suma/copyright", [""])[0] == "-rw-r--r--",
          "mode of /usr/share/doc/suma/copyright")

    root = os.path.join(args.work, "root")
    subprocess.run(["dpkg-deb", "-x", path, root], check=True)
    check_licence(os.path.join(root, "usr/share/doc/suma/copyright"), args, b"\n")
    r = subprocess.run([os.path.join(root, "usr/bin/suma")], input=b"3\n",
                       capture_output=True)
    check(r.stdout.decode() == HEADER + "30" + PROMPT + "\n",
          f"the packaged program answered {r.stdout!r}")
    check(r.returncode == 0 and r.stderr == b"",
          f"the packaged program: status {r.returncode}, errors {r.stderr!r}")

    page = subprocess.run(["man", "--warnings", "-l",
                           os.path.join(root, "usr/share/man/man1/suma.1.gz")],
                          capture_output=True, text=True,
                          env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
    check(page.returncode == 0 and page.stderr == "",
          f"man warns: {page.stderr!r} (status {page.returncode})")
    check("EXIT STATUS" in page.stdout, "the manual page has no EXIT STATUS")
    # The footer, filled in when the build was configured.
    footer = page.stdout.rstrip().splitlines()[-1]
    check(f"suma {args.version}" in footer and re.search(r"\d{4}-\d{2}-\d{2}", footer),
          f"the manual page's footer lacks the version or the date: {footer!r}")


# ---- The .zip ----------------------------------------------------------------

class Node:
    """One node of VS_VERSIONINFO: a key, a value (bytes), children."""

    def __init__(self, data, pos):
        def align(p):
            return (p + 3) & ~3

        length, value_length, self.value_type = struct.unpack_from("<HHH", data, pos)
        self.end = pos + length
        k = pos + 6
        while data[k:k + 2] != b"\0\0":
            k += 2
        self.key = data[pos + 6:k].decode("utf-16-le")
        p = align(k + 2)
        size = value_length * 2 if self.value_type == 1 else value_length
        self.value = data[p:p + size]
        p = align(p + size)
        self.children = []
        while p < self.end:
            child = Node(data, p)
            self.children.append(child)
            p = align(child.end)

    def child(self, key):
        return next((d for d in self.children if d.key == key), None)

    def string(self):
        return self.value.decode("utf-16-le").rstrip("\0")


def version_resource(exe):
    """The RT_VERSION resource of a PE file, found through its resource directory."""
    with open(exe, "rb") as f:
        b = f.read()
    if b[:2] != b"MZ":
        sys.exit(f"{exe} is not a PE file")
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    if b[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{exe} is not a PE file")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", b, pe + 4)
    check(machine == 0x14C, f"machine {machine:#x}, not 32-bit x86")
    optional = pe + 24
    magic = struct.unpack_from("<H", b, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resources_rva, _ = struct.unpack_from("<II", b, directories + 2 * 8)  # entry 2: resources

    table = []
    for i in range(sections):
        header = optional + optional_size + 40 * i
        _, size_in_memory, address, size_in_file, offset = struct.unpack_from("<8sIIII", b, header)
        table.append((address, max(size_in_memory, size_in_file), offset))

    def file_offset(rva):
        for address, size, pos in table:
            if address <= rva < address + size:
                return rva - address + pos
        sys.exit(f"address {rva:#x} is in no section")

    if resources_rva == 0:
        sys.exit(f"{exe} has no resources")
    resources = file_offset(resources_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", b, resources + directory + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", b, resources + directory + 16 + 8 * i)

    def find(directory, id_):
        for name, offset in entries(directory):
            if id_ is None or name == id_:
                return offset & 0x7FFFFFFF
        sys.exit(f"{exe} has no version resource")

    kind = find(0, 16)          # the type RT_VERSION
    name = find(kind, None)     # its one name, VS_VERSION_INFO
    entry = find(name, None)    # its one language: the data entry
    rva, size, _, _ = struct.unpack_from("<IIII", b, resources + entry)
    pos = file_offset(rva)
    return b[pos:pos + size]


def windows_version(version):
    """1.2.3 as the two DWORDs of VS_FIXEDFILEINFO."""
    parts = [int(c) for c in version.split(".")] + [0, 0, 0]
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


def zip_(args):
    path = make_package(args, "ZIP")
    folder = f"suma-{args.version}-win32"
    check(os.path.basename(path) == folder + ".zip",
          f"package file name {os.path.basename(path)}")
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        check(sorted(names) == [f"{folder}/LICENSE.txt", f"{folder}/MANUAL.txt", f"{folder}/README.txt",
                                f"{folder}/docs/drift.svg", f"{folder}/suma.exe"],
              f"files in the package: {sorted(names)}")
        unpacked = os.path.join(args.work, "unpacked")
        z.extractall(unpacked)
    unpacked = os.path.join(unpacked, folder)

    # The README, line for line, with CR LF line ends.
    with open(args.readme, "rb") as f:
        source = f.read()
    with open(os.path.join(unpacked, "README.txt"), "rb") as f:
        text = f.read()
    check(b"\r" not in source and source.count(b"\n") > 10, "the README source is not LF text")
    check(text == source.replace(b"\n", b"\r\n"),
          "README.txt is not the README with CR LF line ends")
    check_licence(os.path.join(unpacked, "LICENSE.txt"), args, b"\r\n")
    # The manual page, rendered as plain ASCII text with CR LF line ends.
    with open(os.path.join(unpacked, "MANUAL.txt"), "rb") as f:
        manual = f.read()
    check(manual.count(b"\r\n") > 100 and manual.count(b"\n") == manual.count(b"\r\n"),
          "MANUAL.txt is not text with CR LF line ends")
    check(all(32 <= c < 127 or c in b"\r\n" for c in manual), "MANUAL.txt is not plain ASCII")
    check(b"EXIT STATUS" in manual and f"suma {args.version}".encode() in manual,
          "MANUAL.txt is not the manual page of this version")

    exe = os.path.join(unpacked, "suma.exe")
    info = Node(version_resource(exe), 0)
    check(info.key == "VS_VERSION_INFO", f"version resource key {info.key!r}")
    fixed = struct.unpack_from("<13I", info.value) if len(info.value) >= 52 else (0,) * 13
    check(fixed[0] == 0xFEEF04BD, "no VS_FIXEDFILEINFO")
    dwords = windows_version(args.version)
    check(fixed[2:4] == dwords, f"FILEVERSION {fixed[2]:#x} {fixed[3]:#x}")
    check(fixed[4:6] == dwords, f"PRODUCTVERSION {fixed[4]:#x} {fixed[5]:#x}")
    check(fixed[9] == 1, "file type is not an application")

    # Explorer shows the string table named by the translation.
    var_info = info.child("VarFileInfo")
    translation = var_info.child("Translation") if var_info else None
    if check(translation is not None and len(translation.value) >= 4, "no translation"):
        language, code_page = struct.unpack_from("<HH", translation.value)
        strings = info.child("StringFileInfo")
        table_key = f"{language:04X}{code_page:04X}"
        table = strings.child(table_key) if strings else None
        if check(table is not None, f"no string table for translation {table_key}"):
            values = {d.key: d.string() for d in table.children}
            check(values.get("ProductName") == "suma", f"ProductName in {values}")
            check(values.get("FileVersion") == args.version, f"FileVersion in {values}")
            check(values.get("ProductVersion") == args.version,
                  f"ProductVersion in {values}")
            check(bool(values.get("FileDescription", "").strip()),
                  f"FileDescription in {values}")

    if args.wine:
        # Its output goes to files, not pipes: the first program of a Wine
        # session starts Wine's services, which keep its standard streams open
        # long after it has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run([args.wine, exe], input=b"3\n", stdout=out, stderr=err,
                               env=dict(os.environ, WINEDEBUG="-all"), timeout=300)
            out.seek(0)
            err.seek(0)
            printed, errors = out.read(), err.read()
        check(printed.decode(errors="replace").startswith(
            HEADER.replace("\n", "\r\n") + "30"),
              f"the packaged suma.exe answered {printed!r}")
        check(r.returncode == 0 and errors == b"",
              f"the packaged suma.exe: status {r.returncode}, errors {errors!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["deb", "zip"])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--readme")
    parser.add_argument("--wine")
    args = parser.parse_args()
    (deb if args.kind == "deb" else zip_)(args)
    for b in failures:
        print("FAILED:", b)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
