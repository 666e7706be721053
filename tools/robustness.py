#!/usr/bin/env python3
"""The supervisor of tools/robustness.sh: runs the robustness harness (tests/robustness) under Wine
on ranges of each parser's inputs, as many at once as asked, and counts what it prints.

A worker that dies before its range is done crashed on the input after the last one it finished
(or on the one its crash line names); an input that takes longer than its limit hung (the harness
ends itself and names it, and a worker that prints nothing for two minutes longer than any limit it
has in force is ended). The limit is not a fixed time but what a valid input of the input's size costs, times
the hang factor. Before a parser's inputs, every seed is timed as it stands, by as many workers as
the run has: a valid input of a size costs what the costliest seed of that size or smaller cost (a
page of 300 pictures costs more a byte than one long text), and beyond the largest seed as much more
as it is larger. Each worker times
the parser's costliest seed at its start and every minute (the unit): its time over the one of the
seeds' timing is the machine's speed now, which the limits follow. A hung input is then fed again
alone, by a worker that times the unit afresh: when it ends within its limit there, it was slow on
a machine that was busier than at the last timing, not hung, and counts by its outcome (and as slow). Either way a crashed or hung
input is kept as a file, build/robustness/<parser>/crash-<i>.bin or hang-<i>.bin (with what is known
of it beside, .txt), and a new worker goes on behind it. An input on which the parser itself
stopped moving on (the harness prints "s") counts as hung too.

A parser that draws into a caller's device context checks after each page that the context holds
the objects and the clip it held before; an input that broke that (the harness prints "c" and what
changed) is kept like a crash, as build/robustness/<parser>/state-<i>.bin with what changed beside.

A parser that writes PDFs leaves the one of each input it accepted in the work folder; every such
PDF must pass `qpdf --check` without error or warning and Ghostscript's nullpage device without
error. One that does not is broken: it is kept as build/robustness/<parser>/broken-<i>.pdf with the
tools' words beside (.txt) and its input as broken-<i>.bin.

Prints one line per parser: inputs, accepted, refused, crashed, hung, (for a drawing parser) changed
device contexts, PDFs checked and broken, the inputs that were slow but not hung, what the seeds
cost, the costliest seed's times during the run, the costliest input as a share of its limit, and the
seconds it took; exits 1 when any input crashed,
hung or changed a device context or any PDF was broken.

Usage: robustness.py --build B --seeds DIR --count N --jobs J [--key K] [--hang-factor F] [--chunk C] [parser ...]
"""
import argparse
import concurrent.futures
import os
import shutil
import selectors
import signal
import subprocess
import sys
import time


def faults(command, fine):
    """What the command says when `fine` (of its exit code and output) does not pass it, else ''."""
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=300)
        out = run.stdout.decode('latin-1')
        return '' if fine(run.returncode, out) else '$ %s\n(exit %d)\n%s' % (' '.join(command), run.returncode, out[-3000:])
    except subprocess.TimeoutExpired:
        return '$ %s\nno end within 300 s' % ' '.join(command)


GHOSTSCRIPT = ['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=nullpage']


def ghostscript_fine(code, out):
    return code == 0 and 'error' not in out.lower()


def check_pdfs(paths):
    """What qpdf and Ghostscript say against each PDF: {path: words}, '' where both pass it. Ghostscript
    reads the PDFs in one run, which costs its start once; only a run with a fault names each file's."""
    said = {p: faults(['qpdf', '--check', p], lambda code, out: code == 0 and 'WARNING' not in out) for p in paths}
    if faults(GHOSTSCRIPT + paths, ghostscript_fine):
        for p in paths:
            said[p] = '\n'.join(w for w in (said[p], faults(GHOSTSCRIPT + [p], ghostscript_fine)) if w)
    return said


# The parsers that draw pages into a device context and check it afterwards: their line always
# gives the number of inputs that changed it, nought included.
DRAWING_PARSERS = ('render',)


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


class Worker:
    def __init__(self, sup, parser, start, end):
        self.sup, self.parser, self.start, self.end = sup, parser, start, end
        self.next = start
        self.done = False
        self.crash_line = ''
        self.hang_line = ''
        self.last = time.monotonic()
        self.limit = 300  # the longest limit in force, in seconds, as the worker announced it
        self.buffer = b''
        self.err_path = os.path.join(sup.out_dir(parser), 'worker-%d.err' % start)
        self.err = open(self.err_path, 'wb')
        self.proc = subprocess.Popen(
            [sup.runner, sup.exe, 'run', parser, sup.seeds_w, str(sup.key), str(start), str(end), sup.work_w]
            + sup.model_args,
            stdout=subprocess.PIPE, stderr=self.err, stdin=subprocess.DEVNULL, start_new_session=True,
            env=sup.env)
        os.set_blocking(self.proc.stdout.fileno(), False)

    def lines(self, data):
        self.buffer += data
        *whole, self.buffer = self.buffer.split(b'\n')
        for raw in whole:
            yield raw.decode('latin-1').strip()

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()

    def close(self):
        self.proc.stdout.close()
        self.err.close()


class Supervisor:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.runner = os.path.join(self.build, 'wine-run.sh')
        self.exe = os.path.join(self.build, 'bin', 'robustness.exe')
        self.seeds = os.path.abspath(args.seeds)
        self.seeds_w = windows_path(args.seeds)
        self.key = args.key
        self.hang_factor = args.hang_factor
        self.jobs = args.jobs
        self.count = args.count
        self.chunk = args.chunk
        self.root = os.path.join(self.build, 'robustness')
        self.work = os.path.join(self.root, 'work')
        os.makedirs(self.work, exist_ok=True)
        self.work_w = windows_path(self.work)
        # The program's users are German: the harness runs in their locale, as the tests do.
        self.env = dict(os.environ, LC_ALL='de_DE.UTF-8')
        # The PDFs are checked while the harness goes on, by as many tools at once as there are
        # workers: a check costs about as much as a conversion, and the checks must not trail far
        # behind the run.
        self.checker = concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs)
        self.model_args = [str(self.hang_factor)]

    def seed_count(self, parser):
        folder = os.path.join(self.seeds, parser)
        return sum(1 for f in os.listdir(folder) if os.path.getsize(os.path.join(folder, f)) > 0)

    def calibrate(self, parser):
        """Times every seed of the parser as it stands, split over the workers; sets the cost model
        the workers get (hang factor, base ms, ms a MiB, the largest seed's ms) and describes it."""
        count = self.seed_count(parser)
        share = max(1, -(-count // self.jobs))

        def time_range(start):
            run = subprocess.run([self.runner, self.exe, 'time', parser, self.seeds_w, str(start),
                                  str(min(start + share, count)), self.work_w],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 env=self.env)
            return [l.split() for l in run.stdout.decode('latin-1').splitlines() if l.startswith('seed ')]
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            timed = [(int(p[2]), int(p[3]), int(p[1]))
                     for lines in pool.map(time_range, range(0, count, share)) for p in lines]
        if not timed:
            self.model_args = [str(self.hang_factor)]
            return 'no seed could be timed'
        steps = []  # (size, the costliest seed's ms up to that size), where the cost rises
        for size, ms, _ in sorted(timed):
            if not steps or ms > steps[-1][1]:
                steps.append((size, ms))
        size, ms, index = max(timed, key=lambda t: t[1])  # the reference: the costliest seed
        self.model_args = [str(self.hang_factor), str(index), str(ms), ','.join('%d:%d' % s for s in steps)]
        return '%d seeds cost %d-%d ms' % (len(timed), min(t[1] for t in timed), ms)

    def out_dir(self, parser):
        return os.path.join(self.root, parser)

    def keep(self, parser, kept):
        """Writes the kept inputs, (index, kind, note) each, as crash-<i>.bin, hang-<i>.bin, state-<i>.bin or broken-<i>.bin with
        what is known of each beside: a few harness processes for all of them."""
        out = self.out_dir(parser)
        for index, kind, note in kept:
            with open(os.path.join(out, '%s-%d.txt' % (kind, index)), 'w') as f:
                f.write(note.rstrip('\n') + '\n')
        groups = [kept[i::self.jobs] for i in range(self.jobs)]
        procs = []
        for group in groups:
            for start in range(0, len(group), 200):
                args = []
                for index, kind, _ in group[start:start + 200]:
                    args += [windows_path(os.path.join(out, '%s-%d.bin' % (kind, index))), str(index)]
                procs.append(subprocess.Popen([self.runner, self.exe, 'write', parser, self.seeds_w, str(self.key)] + args,
                                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, env=self.env))
        for p in procs:
            p.wait()

    def feed_again(self, parser, index):
        """Input `index` fed alone by a worker of its own: its letter ('a', 'r', or '' when it did not
        end within its limit again or the worker died) and whether it left a PDF."""
        try:
            run = subprocess.run(
                [self.runner, self.exe, 'run', parser, self.seeds_w, str(self.key), str(index), str(index + 1),
                 self.work_w] + self.model_args,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env,
                start_new_session=True, timeout=86400)
        except subprocess.TimeoutExpired:
            return '', False
        lines = [l.split() for l in run.stdout.decode('latin-1').splitlines()]
        if run.returncode != 0 or ['done'] not in lines:
            return '', False
        for parts in lines:
            if len(parts) >= 2 and parts[0] == str(index):
                return parts[1], parts[2:] == ['pdf']
        return '', False

    def run_parser(self, parser):
        out = self.out_dir(parser)
        os.makedirs(out, exist_ok=True)
        for name in os.listdir(out):
            os.remove(os.path.join(out, name))
        model = self.calibrate(parser)
        figures = {'a': 0, 'r': 0, 'crashed': 0, 'hung': 0, 'changed': 0}
        slow = 0  # hung in the run, ended within the limit when fed again
        units = []  # the units the workers measured, in ms
        costliest = (-1.0, None)  # the highest share of its limit an input took, and that input
        checks = {}  # index: the check of the PDFs its batch went in
        batch = []  # (index, PDF) waiting for a batch to fill

        def check(indexes_and_pdfs):
            future = self.checker.submit(check_pdfs, [pdf for _, pdf in indexes_and_pdfs])
            for index, _ in indexes_and_pdfs:
                checks[index] = future
            indexes_and_pdfs.clear()
        chunk = self.chunk or max(1, -(-self.count // (self.jobs * 4)))
        ranges = [(s, min(s + chunk, self.count)) for s in range(0, self.count, chunk)]
        sel = selectors.DefaultSelector()
        running = []
        kept = []
        began = time.monotonic()

        def start(s, e):
            w = Worker(self, parser, s, e)
            sel.register(w.proc.stdout, selectors.EVENT_READ, w)
            running.append(w)

        def finish(w, kind=None, note=''):
            sel.unregister(w.proc.stdout)
            running.remove(w)
            w.close()
            if kind:
                index = w.next
                figures[kind] += 1
                kept.append((index, 'crash' if kind == 'crashed' else 'hang', note))
                if index + 1 < w.end:
                    start(index + 1, w.end)
            elif os.path.getsize(w.err_path) == 0:
                os.remove(w.err_path)

        while ranges or running:
            while ranges and len(running) < self.jobs:
                start(*ranges.pop(0))
            for key, _ in sel.select(timeout=1.0):
                w = key.data
                data = os.read(w.proc.stdout.fileno(), 65536)
                if data:
                    w.last = time.monotonic()
                    for line in w.lines(data):
                        parts = line.split()
                        if line == 'done':
                            w.done = True
                        elif parts and parts[0] == 'crash':
                            w.crash_line = line
                        elif parts and parts[0] == 'hang':
                            w.hang_line = line
                        elif len(parts) == 3 and parts[0] == 'unit':
                            units.append(int(parts[1]))
                        elif len(parts) == 3 and parts[0] == 'limit':
                            w.limit = max(w.limit, int(parts[2]) / 1000)
                        elif len(parts) == 4 and parts[0] == 'slowest':
                            costliest = max(costliest, (float(parts[3]), int(parts[1])))
                        elif len(parts) in (2, 3) and parts[0].isdigit():
                            index = int(parts[0])
                            if parts[2:] == ['pdf']:
                                batch.append((index, os.path.join(self.work, '%s-%d.pdf' % (parser, index))))
                                if len(batch) == 25:
                                    check(batch)
                            w.next = index + 1
                            if parts[1] in ('a', 'r'):
                                figures[parts[1]] += 1
                            elif parts[1] == 'c':  # a page left the caller's device context changed
                                figures['changed'] += 1
                                kept.append((index, 'state', 'page:what changed in the device context: %s'
                                             % (parts[2] if len(parts) > 2 else '?')))
                            else:  # the parser stopped moving on
                                figures['hung'] += 1
                                kept.append((index, 'hang', 'the parser stopped moving on (in-process check)'))
                    continue
                code = w.proc.wait()
                if w.done and code == 0:
                    finish(w)
                elif w.hang_line:
                    w.next = int(w.hang_line.split()[1])
                    finish(w, 'hung', w.hang_line)
                else:
                    note = w.crash_line or 'the process ended with code %d before input %d was done' % (code, w.next)
                    if w.crash_line:
                        named = int(w.crash_line.split()[1])
                        if named < w.start:  # before its first input: the harness itself failed
                            sys.exit('robustness: %s: the harness failed: %s' % (parser, w.crash_line))
                        w.next = named
                    with open(w.err_path, 'rb') as e:
                        tail = e.read()[-4000:].decode('latin-1')
                    finish(w, 'crashed', note + ('\n--- stderr ---\n' + tail if tail.strip() else ''))
            now = time.monotonic()
            for w in list(running):
                if now - w.last > w.limit + 120:
                    w.kill()
                    finish(w, 'hung', 'no input finished within %d s; the worker was ended' % (w.limit + 120))
        # Hangs fed again alone, with the unit timed afresh: one that ends within its limit was slow.
        hangs = [k for k in kept if k[1] == 'hang' and 'in-process check' not in k[2]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            again = dict(zip([k[0] for k in hangs], pool.map(lambda k: self.feed_again(parser, k[0]), hangs)))
        for index, kind, note in list(hangs):
            letter, pdf = again[index]
            if letter not in ('a', 'r'):
                continue
            kept.remove((index, kind, note))
            figures['hung'] -= 1
            figures[letter] += 1
            slow += 1
            if pdf:
                batch.append((index, os.path.join(self.work, '%s-%d.pdf' % (parser, index))))
        if batch:
            check(batch)
        broken = 0
        for index in sorted(checks):
            pdf = os.path.join(self.work, '%s-%d.pdf' % (parser, index))
            said = checks[index].result()[pdf]
            if said:
                broken += 1
                shutil.move(pdf, os.path.join(out, 'broken-%d.pdf' % index))
                kept.append((index, 'broken', said))
            else:
                os.remove(pdf)
        self.keep(parser, kept)
        seconds = time.monotonic() - began
        done = sum(figures.values())
        line = ('%-8s %7d inputs, %7d accepted, %7d refused, %4d crashed, %4d hung' %
                (parser, done, figures['a'], figures['r'], figures['crashed'], figures['hung']))
        if figures['changed'] or parser in DRAWING_PARSERS:
            line += ', %4d changed' % figures['changed']
        if checks:
            line += ', %7d PDFs checked, %4d broken' % (len(checks), broken)
        if slow:
            line += ', %d slow' % slow
        line += '; %s' % model
        if units:
            line += ', the costliest %d-%d ms in the run' % (min(units), max(units))
        if costliest[1] is not None:
            line += ', costliest input %d at %.0f%% of its limit' % (costliest[1], costliest[0])
        line += '  (%.0f s)' % seconds
        print(line, flush=True)
        return line, figures['crashed'] + figures['hung'] + figures['changed'] + broken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', required=True)
    ap.add_argument('--seeds', required=True)
    ap.add_argument('--count', type=int, required=True)
    ap.add_argument('--jobs', type=int, default=os.cpu_count())
    ap.add_argument('--key', type=int, default=1)
    ap.add_argument('--hang-factor', type=float, default=10,
                    help='the time an input may take, in valid inputs of its size as the worker timed them')
    ap.add_argument('--chunk', type=int, default=0, help='inputs per worker (default: a quarter of an even share)')
    ap.add_argument('parsers', nargs='+')
    args = ap.parse_args()
    sup = Supervisor(args)
    lines, bad = [], 0
    for parser in args.parsers:
        line, faults = sup.run_parser(parser)
        lines.append(line)
        bad += faults
    with open(os.path.join(sup.root, 'summary.txt'), 'w') as f:
        f.write('key %d, %d inputs per parser\n' % (args.key, args.count))
        f.write('\n'.join(lines) + '\n')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
