"""mediaarchive as a careless or hostile user drives it: nothing lost, every failure said."""
import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
import zlib

TOOL = os.environ.get("TOOL", "mediaarchive")
UNAR = shutil.which("unar")


def run(*args, cwd=None, env=None, stdout=subprocess.PIPE, preexec=None):
    e = dict(os.environ)
    e.pop("VELLMAR_ARCHIVE_PASSWORD", None)
    e.update(env or {})
    p = subprocess.run([TOOL, *args], cwd=cwd, env=e, stdout=stdout, stderr=subprocess.PIPE,
                       timeout=60, preexec_fn=preexec)
    return p.returncode, (p.stdout or b"").decode("latin-1"), p.stderr.decode("latin-1")


def limit_file_size(limit):
    def apply():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def raw_archive(entries):
    """A stored archive written byte by byte, for names our packer refuses."""
    def block(body):
        return struct.pack("<H", zlib.crc32(body) & 0xFFFF) + body
    out = b"Rar!\x1a\x07\x00" + block(bytes([0x73]) + struct.pack("<HHHI", 0, 13, 0, 0))
    for name, data in entries:
        n = name.encode("latin-1")
        body = bytes([0x74]) + struct.pack("<HHIIBIIBBHI", 0x8000, 32 + len(n), len(data), len(data), 2,
                                           zlib.crc32(data), 0, 20, 0x30, len(n), 0x20) + n
        out += block(body) + data
    return out + block(bytes([0x7B]) + struct.pack("<HH", 0x4000, 7))


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mediaarchive-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def pack(self, *inputs, extra=(), env=None):
        return run("pack", self.path("a.rar"), *extra, *inputs, env=env)

    def sample(self):
        """An archive of a text, a compressible file and a random one."""
        self.write("in/t.txt", b"the ship sails over a calm sea\n" * 3000)
        self.write("in/r.bin", os.urandom(70000))
        rc, _, err = self.pack("Data\\t.txt=" + self.path("in/t.txt"), "r.bin=" + self.path("in/r.bin"))
        self.assertEqual(0, rc, err)
        return self.path("a.rar")


class WriteFailures(Base):
    def test_failed_writes_exit_non_zero_and_leave_nothing(self):
        self.write("in/big.bin", os.urandom(300000))
        # pack into a file-size limit: the archive is not left behind half written
        rc, _, err = run("pack", self.path("out.rar"), "big.bin=" + self.path("in/big.bin"),
                         preexec=limit_file_size(100000))
        self.assertEqual(2, rc, err)
        self.assertIn("cannot write", err)
        self.assertEqual(["in"], sorted(os.listdir(self.dir)))
        # extract under the same limit
        rc, _, err = run("pack", self.path("a.rar"), "--store", "big.bin=" + self.path("in/big.bin"))
        self.assertEqual(0, rc, err)
        rc, _, err = run("extract", self.path("a.rar"), "-o", self.path("x"), preexec=limit_file_size(100000))
        self.assertEqual(2, rc, err)
        self.assertIn("big.bin: cannot write", err)
        self.assertEqual([], os.listdir(self.path("x")))
        rc, _, err = run("extract", self.path("a.rar"), "big.bin", "-o", self.path("one.bin"),
                         preexec=limit_file_size(100000))
        self.assertEqual(2, rc, err)
        self.assertFalse(os.path.exists(self.path("one.bin")))

    def test_full_standard_output(self):
        a = self.sample()
        with open("/dev/full", "wb") as full:
            for args in (("list", a), ("extract", a, "r.bin", "-o", "-")):
                rc, _, err = run(*args, stdout=full)
                self.assertEqual(2, rc, args)
                self.assertIn("cannot write standard output: No space left on device", err)


class NeverOverTheInput(Base):
    def test_entry_named_like_the_archive(self):
        for first in (b"small", os.urandom(50000)):
            with self.subTest(first=len(first)):
                data = raw_archive([("a.rar", first), ("later.txt", b"later entry\n")])
                a = self.write("a.rar", data)
                rc, _, err = run("extract", a, "-o", self.dir, "--overwrite")
                self.assertEqual(1, rc, err)
                self.assertIn("a.rar: would overwrite the archive being read", err)
                with open(a, "rb") as f:
                    self.assertEqual(data, f.read())
                with open(self.path("later.txt"), "rb") as f:
                    self.assertEqual(b"later entry\n", f.read())
                os.remove(self.path("later.txt"))
        rc, _, err = run("extract", a, "later.txt", "-o", a, "--overwrite")
        self.assertEqual(1, rc, err)
        self.assertIn("would overwrite the archive", err)


class DamagedArchives(Base):
    def test_cut_and_corrupted_archives_are_reported(self):
        a = self.sample()
        data = self.read("a.rar")
        first_file = 7 + 13
        cases = {
            "inside the main header": (data[:15], "ends early, inside its main header"),
            "after the main header": (data[:first_file], "no entry and no end block"),
            "inside a header": (data[:first_file + 12], "ends early, inside the header at offset 20"),
            "inside the data": (data[:len(data) - 5000], "ends early, inside the data of r.bin"),
            "header checksum": (data[:first_file] + bytes([data[first_file] ^ 1]) + data[first_file + 1:],
                                "fails its checksum"),
        }
        for label, (bytes_, message) in cases.items():
            with self.subTest(label):
                p = self.write("d.rar", bytes_)
                for args in (("list", p), ("extract", p, "-o", self.path("x-" + label))):
                    rc, _, err = run(*args)
                    self.assertEqual(1, rc, (args, err))
                    self.assertIn(message, err)

    def test_messages_say_what_is_wrong(self):
        a = self.sample()
        rc, _, err = run("extract", a, "missing.txt", "-o", self.path("m"))
        self.assertEqual((1, "mediaarchive: missing.txt: entry not found\n"), (rc, err))
        # contents damaged in an archive without a password: no talk of passwords
        data = bytearray(self.read("a.rar"))
        data[-100] ^= 0xFF
        self.write("bad.rar", bytes(data))
        rc, _, err = run("extract", self.path("bad.rar"), "-o", self.path("b"))
        self.assertEqual(1, rc)
        self.assertIn("r.bin: damaged (contents fail their checksum)", err)
        self.assertNotIn("password", err)
        # a non-archive: the same status for list and extract
        junk = self.write("junk.bin", b"just some bytes, not an archive")
        self.assertEqual(1, run("list", junk)[0])
        self.assertEqual(1, run("extract", junk, "-o", self.path("j"))[0])
        rc, _, err = run("list", self.path("nope.rar"))
        self.assertEqual(2, rc)
        self.assertIn("No such file or directory", err)


class NotAFile(Base):
    def test_directories_fifos_and_devices_are_refused(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        self.write("x.txt", b"x")
        pw_dir = self.path("pwdir")
        os.mkdir(pw_dir)
        for label, args in {
            "list a folder": ("list", self.dir),
            "list a fifo": ("list", fifo),
            "extract a fifo": ("extract", fifo, "-o", self.path("o")),
            "pack a folder": ("pack", self.path("p.rar"), "d=" + self.dir),
            "pack a fifo": ("pack", self.path("p.rar"), "f=" + fifo),
            "password file a folder": ("pack", self.path("p.rar"), "--password-file", pw_dir, "x=" + self.path("x.txt")),
            "password file a fifo": ("pack", self.path("p.rar"), "--password-file", fifo, "x=" + self.path("x.txt")),
        }.items():
            with self.subTest(label):
                rc, _, err = run(*args)
                self.assertEqual(2, rc, err)
                self.assertIn("not a regular file", err)
                self.assertFalse(os.path.exists(self.path("p.rar")))


class Names(Base):
    def test_existing_files_are_kept_unless_overwrite(self):
        a = self.sample()
        out = self.path("x")
        self.assertEqual(0, run("extract", a, "-o", out)[0])
        self.write("x/r.bin", b"mine")
        rc, _, err = run("extract", a, "-o", out)
        self.assertEqual(1, rc)
        self.assertIn("r.bin: exists, kept (--overwrite replaces it)", err)
        self.assertEqual(b"mine", self.read("x/r.bin"))
        self.assertEqual(0, run("extract", a, "-o", out, "--overwrite")[0])
        self.assertEqual(70000, os.path.getsize(self.path("x/r.bin")))
        self.assertEqual([], [n for n in os.listdir(out) if n.startswith(".")])

    def test_links_in_the_output_folder_are_not_followed(self):
        outside = self.path("outside")
        os.mkdir(outside)
        out = self.path("x")
        os.mkdir(out)
        os.symlink(outside, os.path.join(out, "Data"))
        os.symlink(self.path("outside", "target.bin"), os.path.join(out, "r.bin"))
        a = self.sample()
        rc, _, err = run("extract", a, "-o", out, "--overwrite")
        self.assertEqual(1, rc, err)
        self.assertIn("a link or a file is in the way at Data", err)
        self.assertEqual([], os.listdir(outside))
        # the link named like an entry is replaced, never written through
        self.assertFalse(os.path.islink(os.path.join(out, "r.bin")))
        self.assertEqual([], os.listdir(outside))

    def test_names_that_cannot_be_written_as_named(self):
        long_a, long_b = "L" * 256 + "a", "L" * 256 + "b"
        data = raw_archive([(long_a, b"one"), (long_b, b"two"), ("ctl\x01name", b"c"), ("..\\up", b"u"),
                            ("C:\\drive", b"d"), ("ok.txt", b"fine")])
        a = self.write("n.rar", data)
        rc, _, err = run("extract", a, "-o", self.path("x"))
        self.assertEqual(1, rc, err)
        self.assertEqual(2, err.count("name longer than this system allows, skipped"), err)
        self.assertIn("ctl\\x01name: control character in the name, skipped", err)
        self.assertIn("..\\up: unsafe name, skipped", err)
        self.assertIn("C:\\drive: unsafe name, skipped", err)
        self.assertEqual(["ok.txt"], os.listdir(self.path("x")))
        rc, out, _ = run("list", a)
        self.assertIn("ctl\\x01name\t", out)
        self.assertNotIn("\x01", out)

    def test_pack_applies_the_extraction_rule(self):
        f = self.write("in/f.txt", b"f")
        for label, inputs in {
            "parent": ["..\\..\\x=" + f],
            "absolute": ["\\x=" + f],
            "drive": ["C:\\x=" + f],
            "dot": [".\\x=" + f],
            "control": ["a\x02b=" + f],
            "duplicate": ["x=" + f, "x=" + f],
            "case": ["A=" + f, "a=" + f],
            "file beside folder": ["x=" + f, "x\\y=" + f],
            "folder beside file": ["X\\y=" + f, "x=" + f],
        }.items():
            with self.subTest(label):
                rc, _, err = self.pack(*inputs)
                self.assertEqual(1, rc, err)
                self.assertFalse(os.path.exists(self.path("a.rar")))
        rc, _, err = self.pack("Data/sub/f.txt=" + f)
        self.assertEqual(0, rc, err)
        rc, out, _ = run("list", self.path("a.rar"))
        self.assertIn("Data\\sub\\f.txt\t1\t", out)
        self.assertNotIn("/", out)

    def test_pack_without_an_archive_name(self):
        f = self.write("h.txt", b"h")
        rc, _, err = run("pack", "x=" + f, cwd=self.dir)
        self.assertEqual(2, rc)
        self.assertIn("no archive named", err)
        self.assertEqual(["h.txt"], os.listdir(self.dir))


class Passwords(Base):
    def password_file(self, data):
        return self.write("pw", data)

    def test_password_file_implies_encryption(self):
        self.write("in/s.txt", b"secret text " * 100)
        rc, _, err = self.pack("s.txt=" + self.path("in/s.txt"), extra=("--password-file", self.password_file(b"hunter2\n")))
        self.assertEqual(0, rc, err)
        rc, out, _ = run("list", self.path("a.rar"))
        self.assertIn("\tencrypted\t", out)
        rc, _, err = run("extract", self.path("a.rar"), "-o", self.path("x"), "--password-file", self.path("pw"))
        self.assertEqual(0, rc, err)
        rc, _, err = run("extract", self.path("a.rar"), "-o", self.path("y"))
        self.assertEqual(1, rc)
        self.assertIn("wrong password or checksum mismatch", err)

    def test_passwords_other_readers_cannot_take_are_refused(self):
        self.write("in/s.txt", b"s")
        for label, pw, message in (("NUL", b"ab\x00cd", "NUL byte"), ("long", b"p" * 128, "longer than 127 bytes")):
            with self.subTest(label):
                rc, _, err = self.pack("s.txt=" + self.path("in/s.txt"), extra=("--password-file", self.password_file(pw)))
                self.assertEqual(2, rc)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.path("a.rar")))
        rc, _, err = self.pack("s.txt=" + self.path("in/s.txt"), extra=("--password-file", self.password_file(b"p" * 127)))
        self.assertEqual(0, rc, err)


@unittest.skipUnless(UNAR, "unar is not installed")
class LargeInput(Base):
    def test_streamed_entries_unpack_with_other_readers(self):
        # Larger than the packer's buffers, mixed data, solid and encrypted.
        chunk = b"".join(b"line %d of the ship's log\n" % i for i in range(40000))
        self.write("in/big.txt", chunk * 6 + os.urandom(1 << 20) + chunk)
        self.write("in/small.txt", b"tiny")
        for extra in ((), ("--solid",), ("--solid", "--encrypt")):
            with self.subTest(extra=extra):
                inputs = ["Logs\\big.txt=" + self.path("in/big.txt"), "small.txt=" + self.path("in/small.txt")]
                rc, _, err = self.pack(*inputs, extra=extra, env={"VELLMAR_ARCHIVE_PASSWORD": "pw"})
                self.assertEqual(0, rc, err)
                self.assertLess(os.path.getsize(self.path("a.rar")), os.path.getsize(self.path("in/big.txt")) // 2)
                u = self.path("u")
                shutil.rmtree(u, True)
                p = subprocess.run(["unar", "-q", "-f", "-p", "pw", "-D", "-o", u, self.path("a.rar")],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertEqual(0, p.returncode, p.stdout)
                for n in ("Logs/big.txt", "small.txt"):
                    with open(os.path.join(u, n), "rb") as f, open(self.path("in", os.path.basename(n)), "rb") as g:
                        self.assertTrue(f.read() == g.read(), n)


if __name__ == "__main__":
    unittest.main()
