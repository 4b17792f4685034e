#!/usr/bin/env python3
"""Scans the machine code of the vector functions (namespace velt::vec) of a
built library for secret-dependent control flow and memory indices.

    scripts/ctscan.py LIBRARY [NAMESPACE]

The code of these functions is meant to branch only on loop counters and to
index memory only by pointers and counters. A register's value at an
instruction counts as a counter when the last write to it before that
instruction (in address order) is a constant, xor with itself, an addition or
subtraction of a constant to a counter (add, sub, inc, dec), or a copy or a
constant offset (lea) of a counter; an argument register not yet written is one
too when the parameter is a pointer (pointers are public; a value passed as a
number may be secret, so the kernels take secrets and lengths through
pointers). The check then fails on
- a conditional jump whose flags come from anything but a compare, test,
  addition or subtraction of counters and constants;
- a memory operand indexed by a register that is not a counter;
- a memory access under a mask register (a masked load or store may leave the
  masked-out part unread, so which part is read could depend on data).
It prints every function it scanned and each finding, and fails when it finds
none of the namespace's functions (so that a renamed namespace cannot pass by
scanning nothing).
"""
import re
import subprocess
import sys

ARG_ORDER = ["rdi", "rsi", "rdx", "rcx", "r8", "r9"]
ARGS = set()  # the public argument registers of the function being scanned


def pointer_args(signature):
    """The registers of a function's pointer parameters (the System V order),
    from its demangled name: only pointers (and what is loaded through them
    from counters) are public, every argument passed by value may be secret."""
    depth, params = 0, None
    for i in range(len(signature) - 1, -1, -1):
        ch = signature[i]
        if ch == ")":
            if depth == 0:
                end = i
            depth += 1
        elif ch == "(":
            depth -= 1
            if depth == 0:
                params = signature[i + 1:end]
                break
    if params is None:
        return set()
    return {ARG_ORDER[i] for i, t in enumerate(split_top(params, "<(", ">)")[:6])
            if t.endswith("*")}


# 64-bit names of the general registers, from any of their widths.
ALIASES = {}
for base in ["ax", "bx", "cx", "dx", "si", "di", "bp", "sp"]:
    full = "r" + base
    for a in [full, "e" + base, base]:
        ALIASES[a] = full
for low, full in [("al", "rax"), ("bl", "rbx"), ("cl", "rcx"), ("dl", "rdx"), ("sil", "rsi"),
                  ("dil", "rdi"), ("bpl", "rbp"), ("spl", "rsp")]:
    ALIASES[low] = full
for i in range(8, 16):
    for suffix in ["", "d", "w", "b"]:
        ALIASES["r%d%s" % (i, suffix)] = "r%d" % i

FLAG_SETTERS_OK = {"cmp", "test", "add", "sub", "inc", "dec"}
# Instructions that leave the flags alone (searched past for the flag setter).
KEEPS_FLAGS_PREFIXES = ("v", "mov", "lea", "nop", "cmov", "set")
KEEPS_FLAGS = {"kmovb", "kmovw", "kmovd", "kmovq", "mulx", "shlx", "shrx", "sarx", "rorx",
               "andn", "pdep", "pext", "xchg", "push", "pop", "lfence", "sfence"}


def keeps_flags(mnemonic):
    return mnemonic.startswith(KEEPS_FLAGS_PREFIXES) or mnemonic in KEEPS_FLAGS


def reg(name):
    return ALIASES.get(name.lstrip("%"))


def parse(objdump):
    functions = {}
    current = None
    for line in objdump.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            current = m.group(1)
            functions[current] = []
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if m and current is not None:
            functions[current].append((int(m.group(1), 16), m.group(2), m.group(3).split("#")[0].split("<")[0].strip()))
    return functions


def split_top(text, opens="(", closes=")"):
    """Splits at the commas outside brackets."""
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in opens:
            depth += 1
        elif ch in closes:
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def operands(text):
    return split_top(text)


def is_imm(op):
    return op.startswith("$")


def writes(insn, r):
    _, mn, ops_text = insn
    ops = operands(ops_text)
    if not ops or mn.startswith("cmp") or mn.startswith("test") or mn.startswith("push"):
        return False
    return ops[-1].startswith("%") and reg(ops[-1]) == r


def counter_at(insns, r, i, depth=0):
    """True when the value of r that reaches instruction i is a counter: the
    last write before i (in address order) is a constant, a self-update by a
    constant of a counter, or a copy or constant offset of a counter; or r is
    an argument register not written before i."""
    if r is None or depth > 32:
        return False
    k = i - 1
    while k >= 0 and not writes(insns[k], r):
        k -= 1
    if k < 0:
        return r in ARGS or r == "rsp"
    _, mn, ops_text = insns[k]
    ops = operands(ops_text)
    src = ops[0] if len(ops) > 1 else None
    if mn in ("add", "sub") and src is not None and is_imm(src):
        return counter_at(insns, r, k, depth + 1)
    if mn in ("inc", "dec") and len(ops) == 1:
        return counter_at(insns, r, k, depth + 1)
    if mn.startswith("xor") and len(ops) == 2 and reg(ops[0]) == r:
        return True
    if mn.startswith("mov") and src is not None:
        if is_imm(src):
            return True
        if src.startswith("%") and reg(src) is not None:
            return counter_at(insns, reg(src), k, depth + 1)
        return False
    if mn.startswith("lea"):
        mm = re.match(r"^-?(0x[0-9a-f]+|\d+)?\((%\w+)\)$", src or "")
        if mm:
            return counter_at(insns, reg(mm.group(2)), k, depth + 1)
    return False


def scan(name, insns):
    global ARGS
    ARGS = pointer_args(name)
    findings = []
    for i, (addr, mn, ops_text) in enumerate(insns):
        if "nop" in mn or "nop" in ops_text or mn.startswith("lea"):
            continue
        for op in operands(ops_text):
            m = re.search(r"\((%\w+)?,(%\w+)(,\d+)?\)", op)
            if m and not counter_at(insns, reg(m.group(2)), i):
                findings.append("%x: %s %s: memory indexed by %s" % (addr, mn, ops_text, m.group(2)))
        if "(" in ops_text and re.search(r"\{%k[1-7]\}", ops_text) and re.search(r"\)", ops_text):
            findings.append("%x: %s %s: memory access under a mask" % (addr, mn, ops_text))
        if mn.startswith("j") and mn != "jmp":
            j = i - 1
            while j >= 0 and keeps_flags(insns[j][1]):
                j -= 1
            if j < 0:
                findings.append("%x: %s: no flag setter found" % (addr, mn))
                continue
            setter, sops = insns[j][1], operands(insns[j][2])
            base = re.sub(r"[bwlq]$", "", setter) if setter not in FLAG_SETTERS_OK else setter
            okay = base in FLAG_SETTERS_OK and all(
                is_imm(o) or (o.startswith("%") and counter_at(insns, reg(o), j)) for o in sops)
            if not okay:
                findings.append("%x: %s after %s %s: a branch on data" % (addr, mn, setter, insns[j][2]))
    return findings


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    library = sys.argv[1]
    namespace = sys.argv[2] if len(sys.argv) > 2 else "velt::vec::"
    dump = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", library],
                          check=True, capture_output=True, text=True).stdout
    functions = parse(dump)
    scanned = [f for f in functions if re.search(r"(^|[ :<(])" + re.escape(namespace), f)]
    if not scanned:
        print("ctscan: no function of %s found in %s" % (namespace, library))
        return 1
    failed = 0
    for f in sorted(scanned):
        findings = scan(f, functions[f])
        print("ctscan %s: %s (%d instructions)" % ("FAIL" if findings else "ok", f, len(functions[f])))
        for x in findings:
            print("    " + x)
        failed += bool(findings)
    print("ctscan: %d functions of %s scanned, %d with findings" % (len(scanned), namespace, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
