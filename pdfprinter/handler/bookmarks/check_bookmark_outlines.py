"""The PDFs the bookmark test left (NAME.pdf with NAME.outline, the tree as the window showed it):
mutool and qpdf must read exactly that outline, each heading's bookmark pointing at its heading.

Usage: check_bookmark_outlines.py <folder>
"""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from check_outline import check_outline  # noqa: E402


def main(folder):
    expected = sorted(glob.glob(os.path.join(folder, '*.outline')))
    # Nothing found is no pass: the test wrote nothing.
    failures = [] if expected else ['no outline expectation in %s' % folder]
    for path in expected:
        pdf = path[:-len('.outline')] + '.pdf'
        if not os.path.exists(pdf):
            failures.append('%s is missing' % pdf)
            continue
        failures += check_outline(pdf, path, at_words=True)
    for line in failures:
        print(line)
    print('%d outlines, %d problems' % (len(expected), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
