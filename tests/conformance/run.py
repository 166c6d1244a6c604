#!/usr/bin/env python3
"""The decoder library's own test suite (sigrok-test) through ruva-cli decode.

    run.py TEST_DIR DUMPS_DIR [--cli PATH] [--known FILE] [--jobs N] [--only DECODER,...]
           [--against-sigrok-cli]

TEST_DIR is a sigrok-test checkout (its decoder/test/<decoder>/test.conf define
the cases), DUMPS_DIR a sigrok-dumps checkout (the recordings they read). Every
annotation and binary output of every case is decoded by `ruva-cli decode
--format ranges` with -A (annotations) or -B (binary data, a line per chunk:
"START-END DECODER: hex bytes") and compared byte for byte with its golden file. Python and exception outputs are not compared.

Prints one summary line, "N of M annotation cases, K of L binary cases match",
and the first differences. Cases listed in the known-differences file (one
"DECODER TEST OUTPUT-FILE  reason" a line, "*" for any) may differ; the run fails when any
other case differs, and says so when a known difference has gone.

--against-sigrok-cli also runs the same cases through sigrok-cli (without
comparing its output, which has no initial pins and another line form) and
prints the run times of both on the cases sigrok-cli runs through.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import subprocess
import sys
import time
import zipfile


class Case:
    def __init__(self, decoder_dir, name, stack, pds, input_path, kind, pd, cls, golden):
        self.decoder_dir = decoder_dir  # the folder the test.conf is in
        self.name = name
        self.stack = stack  # [(pd, channels, options, initial_pins)], bottom first
        self.input = input_path
        self.kind = kind  # "annotation" or "binary"
        self.pd = pd
        self.cls = cls
        self.golden = golden

    def key(self):
        return (self.decoder_dir, self.name, os.path.basename(self.golden))


def parse_conf(path, dumps):
    """The annotation and binary cases of one test.conf."""
    cases = []
    decoder_dir = os.path.basename(os.path.dirname(path))
    block = None

    def close():
        if not block or not block["input"]:
            return
        pds = block["pds"]
        order = block["stack"] or [pd[0] for pd in pds]
        by_name = {pd[0]: pd for pd in pds}
        stack = [by_name.get(n, (n, [], [], [])) for n in order]
        for kind, pd, cls, golden in block["outputs"]:
            cases.append(Case(decoder_dir, block["name"], stack, pds,
                              os.path.join(dumps, block["input"]), kind, pd, cls,
                              os.path.join(os.path.dirname(path), golden)))

    with open(path, encoding="utf-8") as conf:
        for raw in conf:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "test":
                close()
                block = {"name": words[1], "pds": [], "stack": None, "input": None,
                         "outputs": []}
            elif block is None:
                continue
            elif words[0] == "protocol-decoder":
                channels, options, pins = [], [], []
                i = 2
                while i + 1 < len(words):
                    target = {"channel": channels, "option": options,
                              "initial_pin": pins}.get(words[i])
                    if target is not None:
                        key, _, value = words[i + 1].partition("=")
                        target.append((key, value))
                    i += 2
                block["pds"].append((words[1], channels, options, pins))
            elif words[0] == "stack":
                block["stack"] = words[1:]
            elif words[0] == "input":
                block["input"] = words[1]
            elif words[0] == "output" and len(words) >= 4:
                pd, kind = words[1], words[2]
                if kind not in ("annotation", "binary"):
                    continue
                cls = None
                rest = words[3:]
                if rest[0] == "class" and len(rest) >= 2:
                    cls, rest = rest[1], rest[2:]
                if len(rest) >= 2 and rest[0] == "match":
                    block["outputs"].append((kind, pd, cls, rest[1]))
    close()
    return cases


_names_cache = {}


def channel_names(path):
    """The logic channels' names of a sigrok session, by logic index."""
    if path not in _names_cache:
        names = []
        try:
            with zipfile.ZipFile(path) as z:
                meta = z.read("metadata").decode("utf-8", "replace")
            # probeN names logic channel N-1; unnamed ones were not recorded.
            probes = {int(m.group(1)): m.group(2).strip()
                      for m in re.finditer(r"^probe(\d+)\s*=\s*(.*)$", meta, re.M)}
            names = [""] * max(probes, default=0)
            for n, name in probes.items():
                if n >= 1:
                    names[n - 1] = name
        except (OSError, KeyError, zipfile.BadZipFile):
            pass
        _names_cache[path] = names
    return _names_cache[path]


def channel_text(index_text, names):
    """A channel index as -P takes it: the number, unless another channel is
    called by that number, then the channel's own name."""
    try:
        index = int(index_text)
    except ValueError:
        return index_text
    taken = [n for i, n in enumerate(names) if n == index_text and i != index]
    if taken and 0 <= index < len(names) and names.count(names[index]) == 1 \
            and not re.search(r"[:,=]", names[index]):
        return names[index]
    return index_text


def channel_name(index_text, names):
    """A channel index as sigrok-cli takes it: by the channel's name."""
    try:
        index = int(index_text)
    except ValueError:
        return index_text
    return names[index] if 0 <= index < len(names) and names[index] else index_text


def decoder_spec(case, initial_pins=True):
    names = channel_names(case.input)
    items = []
    channel = channel_text if initial_pins else channel_name
    for pd, channels, options, pins in case.stack:
        fields = [pd]
        fields += ["%s=%s" % (k, channel(v, names)) for k, v in channels]
        fields += ["%s=%s" % (k, v) for k, v in options]
        if initial_pins:
            fields += ["initial_pin.%s=%s" % (k, v) for k, v in pins]
        items.append(":".join(fields))
    return ",".join(items)


def ruva_command(cli, case):
    cmd = [cli, "decode", case.input, "-P", decoder_spec(case)]
    shown = case.pd + ("=" + case.cls if case.cls else "")
    if case.kind == "annotation":
        return cmd + ["-A", shown, "--format", "ranges"]
    return cmd + ["-B", shown, "--format", "ranges"]


def sigrok_command(case):
    cmd = ["sigrok-cli", "-i", case.input, "-P", decoder_spec(case, initial_pins=False)]
    shown = case.pd + ("=" + case.cls if case.cls else "")
    if case.kind == "annotation":
        return cmd + ["-A", shown, "--protocol-decoder-samplenum"]
    return cmd + ["-B", shown]


def run(cmd):
    """Exit status, stdout, stderr and the process's wall time."""
    started = time.monotonic()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return p.returncode, p.stdout, p.stderr, time.monotonic() - started
    except subprocess.TimeoutExpired:
        return -1, b"", b"timed out after 300 s", time.monotonic() - started


def read_known(path):
    """The known differences: (decoder, test, output file) -> reason; "*" in a
    field matches any."""
    known = {}
    if not path or not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split(None, 3)
            if len(words) >= 3:
                known[(words[0], words[1], words[2])] = words[3] if len(words) > 3 else ""
    return known


def is_known(key, known):
    return any(all(k == "*" or k == v for k, v in zip(pattern, key)) for pattern in known)


def difference(case, status, out, err):
    with open(case.golden, "rb") as f:
        golden = f.read()
    if out == golden and status == 0:
        return None
    lines = ["%s %s %s (%s)" % (case.decoder_dir, case.name, os.path.basename(case.golden),
                                case.kind)]
    lines.append("  $ " + " ".join(ruva_command("ruva-cli", case)))
    if status != 0:
        lines.append("  exit status %d: %s" % (status, err.decode("utf-8", "replace").strip()))
    if True:
        diff = difflib.unified_diff(golden.decode("utf-8", "replace").splitlines(),
                                    out.decode("utf-8", "replace").splitlines(),
                                    "expected", "ruva-cli", lineterm="", n=1)
        lines += ["  " + l for l in list(diff)[:12]]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("test_dir")
    parser.add_argument("dumps_dir")
    parser.add_argument("--cli", default=os.path.join(here, "..", "..", "build", "ruva-cli"))
    parser.add_argument("--known", default=os.path.join(here, "known-differences.txt"))
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--only", help="decoders (folders of decoder/test) to run, comma-separated")
    parser.add_argument("--shown", type=int, default=5, help="differences to print in full")
    parser.add_argument("--against-sigrok-cli", action="store_true")
    args = parser.parse_args()

    root = os.path.join(args.test_dir, "decoder", "test")
    if not os.path.isdir(root):
        print("conformance: %s has no decoder/test folder" % args.test_dir, file=sys.stderr)
        return 2
    if not os.access(args.cli, os.X_OK):
        print("conformance: %s is not built" % args.cli, file=sys.stderr)
        return 2
    only = set(args.only.split(",")) if args.only else None
    cases = []
    for d in sorted(os.listdir(root)):
        conf = os.path.join(root, d, "test.conf")
        if os.path.isfile(conf) and (only is None or d in only):
            cases += [c for c in parse_conf(conf, args.dumps_dir) if os.path.exists(c.golden)]
    known = read_known(args.known)

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda c: run(ruva_command(args.cli, c)), cases))
    ruva_seconds = time.monotonic() - started

    totals = {"annotation": [0, 0], "binary": [0, 0]}
    unexpected, known_seen, gone = [], [], []
    for case, (status, out, err, _) in zip(cases, results):
        totals[case.kind][1] += 1
        diff = difference(case, status, out, err)
        if diff is None:
            totals[case.kind][0] += 1
            if is_known(case.key(), known):
                gone.append(case)
        elif is_known(case.key(), known):
            known_seen.append(case)
        else:
            unexpected.append(diff)

    a, b = totals["annotation"], totals["binary"]
    print("conformance: %d of %d annotation cases, %d of %d binary cases match; "
          "%d known differences, %d other differences (%.1f s)"
          % (a[0], a[1], b[0], b[1], len(known_seen), len(unexpected), ruva_seconds))
    for diff in unexpected[:args.shown]:
        print(diff)
    if len(unexpected) > args.shown:
        print("... and %d more" % (len(unexpected) - args.shown))
    for case in gone:
        print("conformance: %s %s %s is listed as a known difference but matches now"
              % case.key())

    if args.against_sigrok_cli:
        # Each case's own process time, on the cases sigrok-cli runs through
        # (it finds channels by name only and has no initial pins).
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            theirs = list(pool.map(lambda c: run(sigrok_command(c)), cases))
        both = [(r[3], t[3]) for r, t in zip(results, theirs) if t[0] == 0]
        ours_s, theirs_s = sum(b[0] for b in both), sum(b[1] for b in both)
        print("conformance: the %d of %d cases sigrok-cli runs take ruva-cli %.2f s, sigrok-cli "
              "%.2f s (%.2fx), process times summed, %d at a time"
              % (len(both), len(cases), ours_s, theirs_s, ours_s / theirs_s if theirs_s else 0,
                 args.jobs))
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
