#!/usr/bin/env python3
"""Checks that a built x86 program takes its vector instruction sets in the
kernels compiled for them and nowhere else.

    zestawy.py OBJDUMP PROGRAM

The kernels of each set (src/jadra/jadra_sse2.cpp, jadra_avx2.cpp,
jadra_avx512.cpp: the functions of the namespaces sse2, avx2 and avx512, their
lambdas and templates included) are the only code compiled for it, and run
only where the processor has it. Everything else must run on any processor of
the target: an x86-64 one with SSE2 alone, or, for a 32-bit program, one with
no more than the x87 unit. A function compiled for a set by mistake (an inline
function of a header that a kernel's region took in: the linker keeps one
copy for every caller) would stop the program on an older processor, and no
test on this machine would notice. So this disassembles the program and
fails on any instruction of a set outside the kernels of that set or of a
wider one; and, so that a region the compiler ignored cannot pass unseen, on
kernels that hold no instruction of their own set.
"""

import re
import subprocess
import sys

# The sets, narrowest first; each kernel may take its own set and the
# narrower ones.
ZESTAWY = ("sse2", "avx2", "avx512")

# Mangled names (no demangling: it would have to be parsed) of the kernels'
# functions, their local entities (lambdas) included, in an anonymous
# namespace or not; PE symbols of 32-bit programs carry one more underscore.
JADRO = re.compile(r"^_?_ZZ?N(?:12_GLOBAL__N_1)?(\d+)([a-z0-9]+)")

PRZEDROSTKI = {"lock", "rep", "repz", "repe", "repnz", "repne", "data16", "data32", "addr32",
               "cs", "ds", "es", "ss", "fs", "gs", "notrack", "bnd", "{vex}", "{vex3}", "{evex}"}

# AVX-512: its registers, or the forms that only its encoding has.
AVX512 = re.compile(r"%zmm|%k[0-7]\b|%[xy]mm(1[6-9]|2[0-9]|3[01])\b")
AVX512_ROZKAZY = re.compile(r"^v(movdq[au](8|16|32|64)|p(and|andn|or|xor)[dq]|pternlog|pro[lr]|"
                            r"perm[it]2|pcompress|pexpand|pmov[^m]|pcmp.*[bwdq]$|pbroadcastm)")
# AVX and AVX2: every instruction of theirs is VEX-encoded, which the
# disassembler writes with a leading v (and no instruction that user code
# meets without it starts so), or takes the 256-bit registers.
AVX = re.compile(r"%ymm")
# SSE and SSE2 (and MMX), for 32-bit programs: their registers, or the few
# instructions of theirs that take none.
SSE = re.compile(r"%x?mm\d")
SSE_ROZKAZY = {"mfence", "lfence", "sfence", "movnti", "clflush", "maskmovq", "prefetchnta",
               "prefetcht0", "prefetcht1", "prefetcht2"}


def zestaw(rozkaz, argumenty):
    """The widest set that this instruction needs, or None."""
    if AVX512.search(argumenty) or AVX512_ROZKAZY.search(rozkaz):
        return "avx512"
    if rozkaz.startswith("v") or AVX.search(argumenty):
        return "avx2"
    if SSE.search(argumenty) or rozkaz in SSE_ROZKAZY:
        return "sse2"
    return None


def zestaw_funkcji(nazwa):
    """The set whose kernel this function is, or None."""
    m = JADRO.match(nazwa)
    if m and len(m.group(2)) >= int(m.group(1)) and m.group(2)[:int(m.group(1))] in ZESTAWY:
        return m.group(2)[:int(m.group(1))]
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: zestawy.py OBJDUMP PROGRAM")
    objdump, program = sys.argv[1:]
    wynik = subprocess.run([objdump, "-d", "--no-show-raw-insn", program],
                           check=True, capture_output=True, text=True).stdout

    bity32 = re.search(r"file format \S*(i386|i686)", wynik) is not None
    # x86-64 has SSE2 everywhere; a 32-bit program assumes the x87 unit alone.
    podstawa = -1 if bity32 else ZESTAWY.index("sse2")

    funkcja, jej_zestaw = "", None
    zle = {}
    wlasne = {}  # kernels' functions: whether they hold an instruction of their set
    for wiersz in wynik.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", wiersz)
        if m:
            funkcja = m.group(1)
            jej_zestaw = zestaw_funkcji(funkcja)
            if jej_zestaw:
                wlasne.setdefault(funkcja, False)
            continue
        # MinGW keeps the exception tables, which are data, in .text.
        if funkcja.startswith("."):
            continue
        m = re.match(r"^\s*[0-9a-f]+:\s+(.*)$", wiersz)
        if not m:
            continue
        slowa = m.group(1).split()
        while slowa and slowa[0] in PRZEDROSTKI:
            slowa.pop(0)
        if not slowa:
            continue
        z = zestaw(slowa[0], " ".join(slowa[1:]))
        if z is None or ZESTAWY.index(z) <= podstawa:
            continue
        if jej_zestaw and ZESTAWY.index(z) <= ZESTAWY.index(jej_zestaw):
            if z == jej_zestaw:
                wlasne[funkcja] = True
            continue
        zle.setdefault((funkcja, z), m.group(1).strip())

    bledy = 0
    for (funkcja, z), przyklad in sorted(zle.items()):
        print(f"{z} outside its kernels, in {funkcja}: {przyklad}")
        bledy += 1
    for z in ZESTAWY:
        if ZESTAWY.index(z) <= podstawa:
            continue
        funkcje = [f for f in wlasne if zestaw_funkcji(f) == z]
        if not funkcje:
            print(f"no kernel of {z} in the program")
            bledy += 1
        elif not any(wlasne[f] for f in funkcje):
            print(f"the kernels of {z} hold no instruction of {z}: {', '.join(sorted(funkcje))}")
            bledy += 1
    if bledy:
        sys.exit(1)
    print(f"{program}: the instruction sets only in their kernels ({len(wlasne)} functions)")


if __name__ == "__main__":
    main()
