"""shaderasm as a user drives it: odd but valid texts accepted, every failure said."""
import os
import shutil
import subprocess
import tempfile
import unittest

from test_mediaarchive import limit_file_size

TOOL = os.environ.get("TOOL", "shaderasm")
GOOD = "vs.1.1\nm4x4 oPos, v0, c0\n"


def run(*args, stdout=subprocess.PIPE, preexec=None):
    p = subprocess.run([TOOL, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=60, preexec_fn=preexec)
    return p.returncode, p.stdout or b"", p.stderr.decode("latin-1")


class ShaderAsm(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="shaderasm-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def src(self, text, name="p.vsh"):
        p = os.path.join(self.dir, name)
        with open(p, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
        return p

    def test_byte_order_mark_and_line_ends(self):
        base = "vs.1.1\nmov oPos, v0\nmov oD0, c1\n"
        rc, expected, err = run(self.src(base))
        self.assertEqual(0, rc, err)
        for label, text in (("BOM", b"\xef\xbb\xbf" + base.encode()), ("CR", base.replace("\n", "\r").encode()),
                            ("CR LF", base.replace("\n", "\r\n").encode())):
            with self.subTest(label):
                rc, out, err = run(self.src(text))
                self.assertEqual((0, expected), (rc, out), err)
        rc, _, err = run(self.src("vs.1.1\rmov oPos, v0\rmov r99, v0\r"))
        self.assertEqual(1, rc)
        self.assertIn("line 3:", err)

    def test_errors_name_the_right_thing(self):
        movs = lambda n: "vs.1.1\n" + "mov r0, v0\n" * n
        cases = {
            "128 slots fit": (movs(127) + "mov oPos, r0\n", 0, ""),
            "129 slots": (movs(128) + "mov oPos, r0\n", 1, "line 130: a vs.1.1 program holds at most 128 instruction slots"),
            "macros count their slots": ("vs.1.1\n" + "m4x4 r0, v0, c0\n" * 32 + "mov oPos, r0\n", 1, "line 34:"),
            "long token cut": ("vs.1.1\nmov oPos, " + "v" * 5000 + "\n", 1, "'" + "v" * 40 + "...'"),
            "relative index": ("vs.1.1\nmov r0, c[a0.x + 300]\n", 1,
                               "constant index 300 is out of range (c0-c255) in 'c[a0.x + 300]'"),
        }
        for label, (text, code, message) in cases.items():
            with self.subTest(label):
                rc, _, err = run(self.src(text))
                self.assertEqual(code, rc, err)
                self.assertIn(message, err)
                self.assertLess(len(err), 300)

    def test_inputs_and_outputs_that_fail(self):
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        for path in (self.dir, fifo):
            with self.subTest(path=path):
                rc, _, err = run(path)
                self.assertEqual(2, rc)
                self.assertIn("not a regular file", err)
        rc, _, err = run(os.path.join(self.dir, "missing.vsh"))
        self.assertEqual(2, rc)
        self.assertIn("No such file or directory", err)
        with open("/dev/full", "wb") as full:
            rc, _, err = run(self.src(GOOD), stdout=full)
        self.assertEqual(2, rc)
        self.assertIn("No space left on device", err)
        out = os.path.join(self.dir, "out.bin")
        big = "vs.1.1\n" + "mov r0, v0\n" * 120 + "mov oPos, r0\n"
        rc, _, err = run(self.src(big), "-o", out, preexec=limit_file_size(200))
        self.assertEqual(2, rc, err)
        self.assertIn("cannot write", err)
        self.assertEqual(["fifo", "p.vsh"], sorted(os.listdir(self.dir)))
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
