#!/usr/bin/env python3
"""The Windows zip and its guide under wine: the zip unpacks into one folder, Zgniotek, as
the guide says; its text files have Windows' line ends; every command the guide shows at a
prompt runs as written (in the folder the zip made, for the guide's C:\\Zgniotek) and does
what the guide says; the example comes back from key 1 and key 2 byte for byte; konsola.cmd
opens a console in the program's folder with what to type there.

Usage: przewodnik_windows_test.py PATH_TO_WINE PATH_TO_ZIP
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

WINE = ""
ZIP = ""
TIMEOUT = 120  # seconds any one run under wine may take
# A command at a prompt in the guide: "       C:\Zgniotek> zgniotek.exe --tabela".
POLECENIE = re.compile(r"^\s+C:\\[^>]*> (.+)$", re.MULTILINE)


def windowsowa(sciezka):
    """A path of this system as wine's drive Z: names it."""
    return "Z:" + sciezka.replace("/", "\\")


class Przewodnik(unittest.TestCase):
    def setUp(self):
        self.korzen = tempfile.mkdtemp(prefix="zgniotek-przewodnik-")
        self.addCleanup(shutil.rmtree, self.korzen)
        # The zip unpacked where the guide unpacks it, C:\, here a folder of the test's.
        self.c = os.path.join(self.korzen, "C")
        with zipfile.ZipFile(ZIP) as z:
            self.nazwy = z.namelist()
            z.extractall(self.c)
        self.folder = os.path.join(self.c, "Zgniotek")

    def czytaj(self, nazwa):
        with open(os.path.join(self.folder, nazwa), "rb") as f:
            return f.read()

    def wine(self, polecenie, wejscie=b""):
        wynik = subprocess.run([WINE, "cmd", "/c", polecenie], input=wejscie, cwd=self.korzen,
                               capture_output=True, timeout=TIMEOUT,
                               env=dict(os.environ, WINEDEBUG="-all"))
        return wynik.stdout.decode("utf-8", "replace") + wynik.stderr.decode("utf-8", "replace")

    def test_jeden_folder_z_koncami_linii_windows(self):
        self.assertTrue(all(n.startswith("Zgniotek/") for n in self.nazwy), self.nazwy)
        for nazwa in ("JAK_UZYWAC.txt", "konsola.cmd", "plik_do_kompresji.txt", "zgniotek.txt",
                      "README.md", "copyright.txt"):
            with self.subTest(nazwa):
                tekst = self.czytaj(nazwa)
                self.assertIn(b"\r\n", tekst)
                self.assertEqual(tekst.count(b"\n"), tekst.count(b"\r\n"), "a bare line feed")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "zgniotek.exe")))

    def test_polecenia_przewodnika(self):
        przewodnik = self.czytaj("JAK_UZYWAC.txt").decode("utf-8")
        self.assertIn("C:\\Zgniotek", przewodnik)
        polecenia = POLECENIE.findall(przewodnik.replace("\r\n", "\n"))
        self.assertEqual(polecenia[0], "cd /d C:\\Zgniotek")
        # All in one console, as typed: the first goes to the folder. start only opens a file
        # in another program, which a test has not.
        uruchomione = [p.replace("C:\\Zgniotek", windowsowa(self.folder)) for p in polecenia
                       if not p.startswith("start ")]
        przyklad = self.czytaj("plik_do_kompresji.txt")
        ekran = self.wine(" & ".join(uruchomione), b"1x")
        # The menu's key 1, then each view.
        for widac in ("1. Kompresuj", "Wcisnij dowolny klawisz", " wartosc  znak", "|-- 0:",
                      "Budowa kodu:", "jest poprawna"):
            self.assertIn(widac, ekran)
        self.assertTrue(self.czytaj("drzewo.svg").startswith(b"<?xml"))
        self.assertTrue(self.czytaj("kod.html").startswith(b"<!DOCTYPE html>"))
        self.assertIn("zgniotek.exe --strona > kod.html", polecenia)
        self.assertIn("zgniotek.exe --obraz > drzewo.svg", polecenia)
        self.assertIn("start drzewo.svg", polecenia)
        # Key 2 gives the example back, byte for byte, as the guide's first lines say.
        self.wine("cd /d " + windowsowa(self.folder) + " & zgniotek.exe", b"2x")
        self.assertEqual(self.czytaj("plik_po_dekompresji.txt"), przyklad)
        self.assertEqual(self.czytaj("plik_do_kompresji.txt"), przyklad)

    def test_konsola_w_folderze_programu(self):
        # Started from elsewhere, as a double click starts it: it goes to its own folder.
        ekran = self.wine(windowsowa(os.path.join(self.folder, "konsola.cmd")),
                          b"zgniotek --version\r\nexit\r\n")
        self.assertIn("Zgniotek: wpisz polecenie i nacisnij Enter.", ekran)
        self.assertIn("zgniotek --kroki", ekran)
        self.assertRegex(ekran, r"zgniotek \d+\.\d+\.\d+")
        self.assertIn(windowsowa(self.folder) + ">", ekran)


if __name__ == "__main__":
    ZIP = os.path.abspath(sys.argv.pop(2))
    WINE = sys.argv.pop(1)
    unittest.main(verbosity=2)
