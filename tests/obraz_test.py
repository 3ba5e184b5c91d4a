#!/usr/bin/env python3
"""The code tree as a picture: zgniotek --obraz writes well-formed SVG that holds every leaf's
character and code, for texts small and of all 256 byte values and with XML's markup
characters, and a real renderer (rsvg-convert, Debian's librsvg2-bin) draws it at its size.

Usage: obraz_test.py PATH_TO_ZGNIOTEK
"""

import os
import re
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
        self.geometry(root)
        self.render(root)

    def geometry(self, root):
        """Everything drawn is inside the picture, whose viewBox is its width and height; each
        branch's label is its child's bit of the code: 0 to the left, 1 to the right, and a
        leaf's branch the last bit of its code."""
        width, height = int(root.get("width")), int(root.get("height"))
        self.assertEqual(root.get("viewBox"), f"0 0 {width} {height}")
        leaves = {}  # the top middle of each leaf's box: its code
        for group in root.iter(SVG + "g"):
            if group.get("class") != "lisc":
                continue
            box = group.find(SVG + "rect")
            x, y = int(box.get("x")), int(box.get("y"))
            right, bottom = x + int(box.get("width")), y + int(box.get("height"))
            self.assertTrue(0 <= x and right <= width and 0 <= y and bottom <= height,
                            f"a leaf's box {x}..{right} x {y}..{bottom} outside {width} x {height}")
            code = next(t for t in group.iter(SVG + "text") if t.get("class") == "kod")
            start = re.fullmatch(r"translate\((\d+) (\d+)\) rotate\(90\)", code.get("transform"))
            self.assertIsNotNone(start, code.get("transform"))
            # The code runs down from its start, about 8 pixels a monospace character.
            self.assertLessEqual(int(start.group(2)) + 8 * len(code.text), height, code.text)
            self.assertLessEqual(int(start.group(1)), width)
            leaves[(x + int(box.get("width")) // 2, y)] = code.text
        elements = list(root)
        branches = {}  # each parent's branches: (child's x, the label, the child)
        for i, element in enumerate(elements):
            if element.tag != SVG + "line":
                continue
            label = elements[i + 1]
            self.assertEqual(label.get("class"), "bit")
            parent = (int(element.get("x1")), int(element.get("y1")))
            child = (int(element.get("x2")), int(element.get("y2")))
            for point in (parent, child):
                self.assertTrue(0 <= point[0] <= width and 0 <= point[1] <= height, point)
            branches.setdefault(parent, []).append((child[0], label.text, child))
            if child in leaves:
                self.assertEqual(label.text, leaves[child][-1], f"the branch to {leaves[child]}")
        # Two branches: 0 to the left; one only where a lone character has the code 0.
        for parent, pair in branches.items():
            labels = [label for _, label, _ in sorted(pair)]
            self.assertIn(labels, (["0", "1"], ["0"]), parent)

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
