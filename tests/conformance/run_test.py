#!/usr/bin/env python3
"""The conformance runner on the cases in tests/data/conformance: they all
match; a golden file changed by one byte, a case of a decoder not run and a
known difference are each told apart.

    run_test.py RUVA_CLI
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "conformance")
CLI = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "ruva-cli")


def run(tests, known=None, *extra):
    args = [sys.executable, os.path.join(HERE, "run.py"), tests, os.path.join(DATA, "sigrok-dumps"),
            "--cli", CLI, "--known", known or os.devnull, *extra]
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


class Runner(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ruva-conformance-")
        self.tests = os.path.join(self.dir, "sigrok-test")
        shutil.copytree(os.path.join(DATA, "sigrok-test"), self.tests)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def golden(self, decoder, name):
        return os.path.join(self.tests, "decoder", "test", decoder, name)

    def test_every_case_matches(self):
        status, out, err = run(self.tests)
        self.assertEqual(status, 0, out + err)
        self.assertEqual(out.splitlines()[0].split(";")[0],
                         "conformance: 8 of 8 annotation cases, 8 of 8 binary cases match")

    def test_a_changed_byte_fails_and_names_the_case(self):
        for decoder, name, kind, line in [
                ("uart", "rxtx_overlapped.output", "annotation", "7 of 8 annotation cases, 8 of 8 binary"),
                ("i2c", "rtc_ds1307_200khz.bin_data_read", "binary", "8 of 8 annotation cases, 7 of 8 binary")]:
            path = self.golden(decoder, name)
            with open(path, "rb") as f:
                original = f.read()
            at = original.index(b'"') + 1 if kind == "annotation" else original.index(b": ") + 2
            with open(path, "wb") as f:
                f.write(original[:at] + b"Z" + original[at + 1:])
            status, out, err = run(self.tests)
            with open(path, "wb") as f:
                f.write(original)
            self.assertEqual(status, 1, out + err)
            self.assertIn(line, out.splitlines()[0])
            self.assertIn("%s " % decoder, out)
            self.assertIn(name + " (" + kind + ")", out)
            self.assertIn("--- expected", out)

    def test_a_known_difference_passes_and_says_when_it_has_gone(self):
        path = self.golden("seven_segment", "test_7_segment_0-9.output")
        with open(path, "ab") as f:
            f.write(b"9-10 seven_segment: decoded-digit: \"9\"\n")
        known = os.path.join(self.dir, "known.txt")
        with open(known, "w") as f:
            f.write("# comment\nseven_segment * *  on purpose\nedid * *  not run here\n")
        status, out, err = run(self.tests, known)
        self.assertEqual(status, 0, out + err)
        self.assertIn("1 known differences, 0 other differences", out)
        shutil.copyfile(os.path.join(DATA, "sigrok-test", "decoder", "test", "seven_segment",
                                     "test_7_segment_0-9.output"), path)
        status, out, err = run(self.tests, known)
        self.assertEqual(status, 0, out + err)
        self.assertIn("seven_segment test_7_segment_0-9 test_7_segment_0-9.output is listed as a "
                      "known difference but matches now", out)

    def test_a_folder_without_cases_is_refused(self):
        status, out, err = run(self.dir)
        self.assertEqual(status, 2)
        self.assertIn("has no decoder/test folder", err)


if __name__ == "__main__":
    unittest.main()
