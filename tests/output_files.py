"""The files a test program left for a host check, held against the set the check expects.

The program empties its folder when it starts (tests/fresh_folder.h); the check still names every
file it expects, so that a case that stopped writing its file fails, and so does a file that no
current case makes (one of a renamed or removed case, in a build folder used before).
"""
import os


def files_below(folder):
    """The files below the folder, as paths relative to it with '/' between the parts."""
    found = set()
    for root, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, '/'))
    return found


def compare_files(folder, expected):
    """Failure texts for the files below the folder that are not expected, and those missing."""
    found = files_below(folder)
    expected = set(expected)
    if not expected:
        return ['%s: the check expects no file, so it would check nothing' % folder]
    failures = ['%s: %s was not expected (no current case makes it)' % (folder, name)
                for name in sorted(found - expected)]
    failures += ['%s: %s is missing' % (folder, name) for name in sorted(expected - found)]
    return failures
