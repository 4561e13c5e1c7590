#!/usr/bin/env python3
"""Checks that a built x86 program takes its vector instruction sets in the
kernels compiled for them and nowhere else.

    instruction_sets.py OBJDUMP PROGRAM

The kernels of each set (src/blocks/kernels/sse2.cpp, avx2.cpp, avx512.cpp:
the functions of the namespaces sse2, avx2 and avx512, their lambdas and
templates included) are the only code compiled for it, and run only where the
processor has it. Everything else must run on any processor of the target: an
x86-64 one with SSE2 alone, or, for a 32-bit program, one with no more than
the x87 unit. A function compiled for a set by mistake (an inline function of
a header that a kernel's region took in: the linker keeps one copy for every
caller) would stop the program on an older processor, and no test on this
machine would notice. So this disassembles the program and fails on any
instruction of a set outside the kernels of that set or of a wider one; and,
so that a region the compiler ignored cannot pass unseen, on kernels that hold
no instruction of their own set.
"""

import re
import subprocess
import sys

# The sets, narrowest first; each kernel may take its own set and the
# narrower ones.
SETS = ("sse2", "avx2", "avx512")

# Mangled names (no demangling: it would have to be parsed) of the kernels'
# functions, their local entities (lambdas) included, in an anonymous
# namespace or not; PE symbols of 32-bit programs carry one more underscore.
KERNEL = re.compile(r"^_?_ZZ?N(?:12_GLOBAL__N_1)?(\d+)([a-z0-9]+)")

PREFIXES = {"lock", "rep", "repz", "repe", "repnz", "repne", "data16", "data32", "addr32",
            "cs", "ds", "es", "ss", "fs", "gs", "notrack", "bnd", "{vex}", "{vex3}", "{evex}"}

# AVX-512: its registers, or the forms that only its encoding has.
AVX512 = re.compile(r"%zmm|%k[0-7]\b|%[xy]mm(1[6-9]|2[0-9]|3[01])\b")
AVX512_INSTRUCTIONS = re.compile(r"^v(movdq[au](8|16|32|64)|p(and|andn|or|xor)[dq]|pternlog|"
                                 r"pro[lr]|perm[it]2|pcompress|pexpand|pmov[^m]|pcmp.*[bwdq]$|"
                                 r"pbroadcastm)")
# AVX and AVX2: every instruction of theirs is VEX-encoded, which the
# disassembler writes with a leading v (and no instruction that user code
# meets without it starts so), or takes the 256-bit registers.
AVX = re.compile(r"%ymm")
# SSE and SSE2 (and MMX), for 32-bit programs: their registers, or the few
# instructions of theirs that take none.
SSE = re.compile(r"%x?mm\d")
SSE_INSTRUCTIONS = {"mfence", "lfence", "sfence", "movnti", "clflush", "maskmovq", "prefetchnta",
                    "prefetcht0", "prefetcht1", "prefetcht2"}


def instruction_set(mnemonic, operands):
    """The widest set that this instruction needs, or None."""
    if AVX512.search(operands) or AVX512_INSTRUCTIONS.search(mnemonic):
        return "avx512"
    if mnemonic.startswith("v") or AVX.search(operands):
        return "avx2"
    if SSE.search(operands) or mnemonic in SSE_INSTRUCTIONS:
        return "sse2"
    return None


def kernel_set(name):
    """The set whose kernel this function is, or None."""
    m = KERNEL.match(name)
    if m and len(m.group(2)) >= int(m.group(1)) and m.group(2)[:int(m.group(1))] in SETS:
        return m.group(2)[:int(m.group(1))]
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: instruction_sets.py OBJDUMP PROGRAM")
    objdump, program = sys.argv[1:]
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", program],
                             check=True, capture_output=True, text=True).stdout

    is_32_bit = re.search(r"file format \S*(i386|i686)", listing) is not None
    # x86-64 has SSE2 everywhere; a 32-bit program assumes the x87 unit alone.
    baseline = -1 if is_32_bit else SETS.index("sse2")

    function, its_set = "", None
    misplaced = {}
    own = {}  # kernels' functions: whether they hold an instruction of their set
    for line in listing.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            function = m.group(1)
            its_set = kernel_set(function)
            if its_set:
                own.setdefault(function, False)
            continue
        # MinGW keeps the exception tables, which are data, in .text.
        if function.startswith("."):
            continue
        m = re.match(r"^\s*[0-9a-f]+:\s+(.*)$", line)
        if not m:
            continue
        words = m.group(1).split()
        while words and words[0] in PREFIXES:
            words.pop(0)
        if not words:
            continue
        s = instruction_set(words[0], " ".join(words[1:]))
        if s is None or SETS.index(s) <= baseline:
            continue
        if its_set and SETS.index(s) <= SETS.index(its_set):
            if s == its_set:
                own[function] = True
            continue
        misplaced.setdefault((function, s), m.group(1).strip())

    errors = 0
    for (function, s), example in sorted(misplaced.items()):
        print(f"{s} outside its kernels, in {function}: {example}")
        errors += 1
    for s in SETS:
        if SETS.index(s) <= baseline:
            continue
        functions = [f for f in own if kernel_set(f) == s]
        if not functions:
            print(f"no kernel of {s} in the program")
            errors += 1
        elif not any(own[f] for f in functions):
            print(f"the kernels of {s} hold no instruction of {s}: {', '.join(sorted(functions))}")
            errors += 1
    if errors:
        sys.exit(1)
    print(f"{program}: the instruction sets only in their kernels ({len(own)} functions)")


if __name__ == "__main__":
    main()
