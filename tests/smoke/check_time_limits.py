#!/usr/bin/env python3
"""Fails when a test's time limit escapes the speed factor.

test.sh multiplies every test's time limit by the speed factor it measured, through the list that
cmake/project.cmake writes into <build>/time_limits.cmake (qf_time_limit, qf_test's TIMEOUT, else
the default). ctest reads that list after every test is named, so a TIMEOUT set on a test in any
other way would be overridden by the list: the limit ctest keeps must be the one the list holds.
Reads what CMake wrote for ctest (every CTestTestfile.cmake of the build) and the list.

Usage: check_time_limits.py <build folder>              exit 1 on a limit the list does not hold
       check_time_limits.py <build folder> --self-test  also shows that a planted limit fails
"""
import os
import re
import sys

PROPERTIES = re.compile(r'^set_tests_properties\(\[=\[(.+?)\]=\] PROPERTIES (.*)\)$')
TIMEOUT = re.compile(r'\bTIMEOUT "([0-9.]+)"')


def listed_limits(build):
    """The list's limits on a quiet machine, by test name."""
    text = open(os.path.join(build, 'time_limits.cmake'), encoding='utf-8').read()
    names = re.search(r'^set\(names (.*)\)$', text, re.M).group(1).split()
    seconds = re.search(r'^set\(seconds (.*)\)$', text, re.M).group(1).split()
    return dict(zip(names, (int(s) for s in seconds)))


def set_limits(lines):
    """The TIMEOUT each test's properties name, by test name (the last one counts)."""
    found = {}
    for line in lines:
        m = PROPERTIES.match(line.strip())
        if m:
            t = TIMEOUT.search(m.group(2))
            if t:
                found[m.group(1)] = float(t.group(1))
    return found


def mismatches(listed, lines):
    return ['%s: TIMEOUT %g set besides qf_time_limit, whose list holds %s' % (name, seconds, listed.get(name))
            for name, seconds in sorted(set_limits(lines).items()) if listed.get(name) != seconds]


def main():
    build = sys.argv[1]
    listed = listed_limits(build)
    lines = []
    for folder, _, files in os.walk(build):
        if 'CTestTestfile.cmake' in files and not os.path.relpath(folder, build).startswith('deps'):
            lines += open(os.path.join(folder, 'CTestTestfile.cmake'), encoding='utf-8').read().splitlines()
    found = mismatches(listed, lines)
    for line in found:
        print(line)
    if '--self-test' in sys.argv[2:]:
        # A limit set as a property of its own must be caught, or the check proves nothing.
        name = next(iter(listed))
        planted = 'set_tests_properties([=[%s]=] PROPERTIES  TIMEOUT "%d" _BACKTRACE_TRIPLES "x")' % (
            name, listed[name] + 1)
        if not mismatches(listed, lines + [planted]):
            print('self-test: a limit of its own for %s passed the check' % name)
            found.append('self-test')
    if found:
        print('%d time limit(s) outside the scaled list' % len(found))
        return 1
    print('time limits hold: %d tests, each limit in the scaled list' % len(listed))
    return 0


if __name__ == '__main__':
    sys.exit(main())
