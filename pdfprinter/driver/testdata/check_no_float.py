#!/usr/bin/env python3
"""Fails when the kernel-mode build of the driver uses the processor's floating-point unit.

A graphics driver in an x86 kernel may not touch the floating-point unit; where the user-mode build
computes in floating point, the kernel-mode build asks its engine (FLOATOBJ_*, EngMulDiv). This
disassembles the driver's own objects of both builds: the kernel-mode archive must hold no x87 or
SSE floating-point instruction, while the user-mode archive must hold some (so that the check is
seen to find them). Each function that uses one is named.

Usage: check_no_float.py <objdump> <kernel-mode archive> <user-mode archive>
"""
import re
import subprocess
import sys

# x87 mnemonics all begin with f; SSE arithmetic on scalars and packed floats ends in ss, sd, ps or pd.
X87 = re.compile(r'^f[a-z0-9]*$')
SSE = re.compile(r'^(mov|add|sub|mul|div|sqrt|max|min|cmp|u?comi|cvtt?[a-z0-9]*2|and|andn|or|xor|unpck[hl]|shuf|rcp|rsqrt)'
                 r'[a-z0-9]*(ss|sd|ps|pd)$')
FUNCTION = re.compile(r'^[0-9a-f]+ <(.+)>:$')


def floating_functions(objdump, archive):
    """Function name -> the floating-point mnemonics it uses."""
    text = subprocess.run([objdump, '-d', '--no-show-raw-insn', archive], check=True, capture_output=True,
                          text=True).stdout
    found = {}
    function = '?'
    for line in text.splitlines():
        m = FUNCTION.match(line)
        if m:
            function = m.group(1)
            continue
        parts = line.split('\t')
        if len(parts) < 2 or not parts[0].strip().endswith(':'):
            continue
        mnemonic = parts[1].split()[0] if parts[1].split() else ''
        if X87.match(mnemonic) or SSE.match(mnemonic):
            found.setdefault(function, set()).add(mnemonic)
    return found


def main(objdump, kernel, user):
    in_kernel = floating_functions(objdump, kernel)
    in_user = floating_functions(objdump, user)
    for function, mnemonics in sorted(in_kernel.items()):
        print(f'kernel-mode build: {function} uses {", ".join(sorted(mnemonics))}')
    if not in_user:
        print('user-mode build: no floating-point instruction found, so the check finds nothing')
    else:
        print(f'user-mode build: {len(in_user)} functions use floating point, e.g. {sorted(in_user)[0]}')
    return 1 if in_kernel or not in_user else 0


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
