#!/usr/bin/env python3
"""The Windows program on a console under wine: _getch reads a key without Enter, an arrow
key, which _getch gives as 0xE0 and a second code, is one key press, Ctrl+C in the middle
of a compression leaves the earlier files and no temporary one, and the views show a text's
Polish letters as themselves.

Usage: konsola_windows_test.py PATH_TO_WINE PATH_TO_ZGNIOTEK_EXE
"""

import fcntl
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import time
import unittest

WINE = ""
ZGNIOTEK_EXE = ""
WAIT = 10.0  # seconds to wait for the program to show something under wine
PROMPT = "Wcisnij dowolny klawisz, aby zakonczyc."
# What wine's console draws around the text: cursor and colour control sequences, which
# also stand for some of the spaces; the text is compared without its white space.
CONTROL = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\s")


class Console:
    def __init__(self, directory, *arguments):
        self.master, slave = pty.openpty()
        self.shown = b""

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            [WINE, ZGNIOTEK_EXE, *arguments], cwd=directory, stdin=slave, stdout=slave, stderr=slave,
            preexec_fn=take_terminal, env=dict(os.environ, WINEDEBUG="-all"))
        os.close(slave)

    def text(self):
        return CONTROL.sub("", self.shown.decode("utf-8", "replace"))

    def wait_for(self, text):
        text = CONTROL.sub("", text)
        deadline = time.monotonic() + WAIT
        while text not in self.text():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"never showed {text!r}; showed {self.text()!r}")
            if select.select([self.master], [], [], left)[0]:
                try:
                    self.shown += os.read(self.master, 4096)
                except OSError:
                    break

    def still_running(self, seconds=1.0):
        try:
            self.process.wait(timeout=seconds)
            return False
        except subprocess.TimeoutExpired:
            return True

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)


class WindowsConsole(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        with open(os.path.join(self.directory.name, "plik_do_kompresji.txt"), "wb") as f:
            f.write(b"abracadabra\r\n")
        self.console = Console(self.directory.name)
        self.addCleanup(self.console.close)

    def test_views_show_polish_letters(self):
        """The console takes characters in a code page of its own: the views' UTF-8 letters
        are written to it as characters, so that they show as on Linux, not as their bytes
        in another code page (Å¼ for ż)."""
        with open(os.path.join(self.directory.name, "plik_do_kompresji.txt"), "wb") as f:
            f.write("zażółć gęślą jaźń\r\n".encode())
        for view, shown in (("--tabela", "ż 2/2"), ("--drzewo", "ł 2/2"), ("--kroki", "ą 2/2")):
            with self.subTest(view):
                c = Console(self.directory.name, view)
                self.addCleanup(c.close)
                c.wait_for(shown)
                self.assertEqual(c.process.wait(timeout=WAIT), 0)
                self.assertNotIn("Å", c.text())

    def test_arrow_is_one_key_press(self):
        c = self.console
        c.wait_for("2. Dekompresuj")
        os.write(c.master, b"\x1b[A")
        c.wait_for(PROMPT)
        self.assertTrue(c.still_running(), "the arrow counted as two key presses")
        os.write(c.master, b"q")
        self.assertEqual(c.process.wait(timeout=WAIT), 0)
        self.assertEqual(os.listdir(self.directory.name), ["plik_do_kompresji.txt"])

    def test_key_without_enter_compresses(self):
        c = self.console
        c.wait_for("2. Dekompresuj")
        os.write(c.master, b"1")
        c.wait_for(PROMPT)
        self.assertIn("10:101", c.text())
        with open(os.path.join(self.directory.name, "slownik.txt"), "rb") as f:
            self.assertEqual(f.read(), b"a 0\r\nb 100\r\nr 110\r\nc 1110\r\nd 1111\r\n 101\r\n")
        os.write(c.master, b"q")
        self.assertEqual(c.process.wait(timeout=WAIT), 0)

    def test_ctrl_c_mid_compression_leaves_earlier_files(self):
        c = self.console
        d = self.directory.name
        with open(os.path.join(d, "plik_do_kompresji.txt"), "wb") as f:
            f.write(b"".join(b"zazolc gesla jazn %d\r\n" % i for i in range(2_000_000)))
        with open(os.path.join(d, "slownik.txt"), "wb") as f:
            f.write(b"a stary\r\n")
        before = sorted(os.listdir(d))
        c.wait_for("2. Dekompresuj")
        os.write(c.master, b"1")
        deadline = time.monotonic() + WAIT
        while sorted(os.listdir(d)) == before:
            self.assertLess(time.monotonic(), deadline, "no output file was started")
            time.sleep(0.002)
        os.write(c.master, b"\x03")
        c.process.wait(timeout=WAIT)
        self.assertEqual(sorted(os.listdir(d)), before)
        with open(os.path.join(d, "slownik.txt"), "rb") as f:
            self.assertEqual(f.read(), b"a stary\r\n")


if __name__ == "__main__":
    ZGNIOTEK_EXE = os.path.abspath(sys.argv.pop(2))
    WINE = sys.argv.pop(1)
    unittest.main()
