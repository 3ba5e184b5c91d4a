#!/usr/bin/env python3
"""The code tree as a picture: zgniotek --obraz writes well-formed SVG that holds every leaf's
character and code, for texts small and of all 256 byte values and with XML's markup
characters, and a real renderer (rsvg-convert, Debian's librsvg2-bin) draws it at its size.

Usage: obraz_test.py PATH_TO_ZGNIOTEK
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ZGNIOTEK = ""
SVG = "{http://www.w3.org/2000/svg}"
TIMEOUT = 120  # seconds any one run of a program may take


class Obraz(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="zgniotek-obraz-")
        self.addCleanup(shutil.rmtree, self.directory)

    def picture(self, text):
        """The picture of `text` as parsed XML, and the codes key 1 gives its rows."""
        with open(os.path.join(self.directory, "plik_do_kompresji.txt"), "wb") as f:
            f.write(text)
        svg = subprocess.run([ZGNIOTEK, "--obraz"], cwd=self.directory, capture_output=True,
                             check=True, timeout=TIMEOUT).stdout
        with open(os.path.join(self.directory, "drzewo.svg"), "wb") as f:
            f.write(svg)
        root = ET.fromstring(svg)  # fails on XML that is not well-formed
        subprocess.run([ZGNIOTEK], cwd=self.directory, input=b"1x", capture_output=True,
                       check=True, timeout=TIMEOUT)
        with open(os.path.join(self.directory, "slownik.txt"), "rb") as f:
            codes = [line.split(b" ")[-1].decode() for line in f.read().split(b"\n")[:-1]]
        return root, codes

    def check(self, text, shown):
        root, codes = self.picture(text)
        self.assertEqual(root.tag, SVG + "svg")
        texts = [element for element in root.iter(SVG + "text")]
        drawn_codes = sorted(t.text for t in texts if t.get("class") == "kod")
        self.assertEqual(drawn_codes, sorted(codes))
        characters = [t.text for t in texts if t.get("class") == "znak"]
        for character in shown:
            self.assertIn(character, characters)
        self.render(root)

    def render(self, root):
        """rsvg-convert draws the picture as a PNG of its width and height."""
        if shutil.which("rsvg-convert") is None:
            self.fail("rsvg-convert is missing: apt-get install librsvg2-bin")
        png = os.path.join(self.directory, "drzewo.png")
        subprocess.run(["rsvg-convert", "-o", png, os.path.join(self.directory, "drzewo.svg")],
                       check=True, timeout=TIMEOUT)
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", head[16:24])
        self.assertEqual((width, height), (int(root.get("width")), int(root.get("height"))))

    def test_abracadabra(self):
        self.check(b"abracadabra\n", ["a", "b", "r", "c", "d", "LF"])

    def test_markup_characters_are_escaped(self):
        self.check(b"<a href=\"x\">&amp;'</a>\n", ["<", ">", "&", "\"", "'"])

    def test_every_byte_value(self):
        text = b"".join(bytes([b]) * (1 + b % 5) for b in range(256))
        self.check(text, ["NUL", "spacja", "0xFF"])

    def test_polish_letters_and_one_character(self):
        self.check("zażółć".encode(), ["z", "a"])
        self.check(b"aaaa", ["a"])


if __name__ == "__main__":
    ZGNIOTEK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
