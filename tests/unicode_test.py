#!/usr/bin/env python3
"""The program's columns of a character (common/unicode_dane.hpp through kolumnyZnaku())
against the rule that writes that table (skrypty/tablica_unicode.py), from Python's Unicode
data: at the first code point of every run of the table, the one before it and one inside
it, and at characters a terminal is known to show otherwise than one column (Hangul, the
fullwidth forms, the soft hyphen, combining marks, controls).

Usage: unicode_test.py PATH_TO_KOLUMNY SOURCE_DIRECTORY
"""

import importlib.util
import os
import re
import subprocess
import sys
import unicodedata
import unittest

KOLUMNY = ""
ZRODLA = ""
TIMEOUT = 120  # seconds for the helper


class Tablica(unittest.TestCase):
    def setUp(self):
        sciezka = os.path.join(ZRODLA, "skrypty", "tablica_unicode.py")
        spec = importlib.util.spec_from_file_location("tablica_unicode", sciezka)
        self.regula = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(self.regula)
        with open(os.path.join(ZRODLA, "common", "unicode_dane.hpp"), encoding="utf-8") as f:
            self.dane = f.read()
        wersja = re.search(r"from Unicode ([0-9.]+)", self.dane).group(1)
        if wersja != unicodedata.unidata_version:
            self.skipTest(f"the table is of Unicode {wersja}, this Python's data of "
                          f"{unicodedata.unidata_version}")

    def kolumny(self, kody):
        wynik = subprocess.run([KOLUMNY], input="".join(f"{k:x}\n" for k in kody).encode(),
                               capture_output=True, check=True, timeout=TIMEOUT)
        return [int(linia) for linia in wynik.stdout.split()]

    def test_na_granicach_odcinkow(self):
        poczatki = [int(k, 16) for k in re.findall(r"\{0x([0-9A-F]+), -?[0-9]\}", self.dane)]
        self.assertGreater(len(poczatki), 1000)
        kody = set()
        for i, poczatek in enumerate(poczatki):
            koniec = poczatki[i + 1] if i + 1 < len(poczatki) else 0x110000
            kody.update({poczatek, max(poczatek - 1, 0), (poczatek + koniec - 1) // 2})
        # Characters whose columns a terminal gives otherwise than one.
        kody.update({0xAD, 0x301, 0xFE0F, 0x200B, 0x200E, 0x202E, 0x1100, 0xAC00, 0xD7A3,
                     0xFF01, 0xFF21, 0x3000, 0x4E00, 0x1F600, 0x85, 0x9B, 0x10FFFF})
        kody = sorted(kody)
        for kod, kolumn in zip(kody, self.kolumny(kody)):
            self.assertEqual(kolumn, self.regula.columns(kod), f"U+{kod:04X}")


if __name__ == "__main__":
    ZRODLA = sys.argv.pop(2)
    KOLUMNY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
