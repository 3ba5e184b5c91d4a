#!/usr/bin/env python3
"""skrypty/uruchom.sh FILE, run on a copy of the sources in the test's own folder, with a home
folder there too: awkward file names, named from where the user stands and from inside the
clone, get one working folder each, named readably; the copy is of the user's file; the
return command it prints, pasted into bash and into sh, comes back to that folder, where key 2
finds the pair; a big file is told how much room its pair takes, and when that is more than
the folder has.

Usage: uruchom_test.py SOURCE_DIRECTORY
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ZRODLA = ""
TIMEOUT = 280  # seconds the first run may take: it builds the program in the copy

# The names of a table of cases: each a file the user has in their own folder.
NAZWY = [
    ("spacje", "moj plik z odstepami.txt"),
    ("cudzyslowy", "a'b\"c.txt"),
    ("podstawienie", "$(touch ZLE).txt"),
    ("myslnik_na_poczatku", "-n.txt"),
    ("nowa_linia", "dwie\nlinie.txt"),
    ("polskie_litery", "mój żółty tekst.txt"),
    ("ukosnik_wsteczny", "a\\b.txt"),
    ("tabulator", "a\tb.txt"),
    ("gwiazdka", "*.txt"),
    ("nowa_linia_na_koncu", "koniec\n"),
]


class Uruchom(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.korzen = tempfile.mkdtemp(prefix="zgniotek-uruchom-")
        cls.klon = os.path.join(cls.korzen, "zgniotek")
        # The sources, without what builds made in them.
        shutil.copytree(ZRODLA, cls.klon, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build*"))
        cls.dom = os.path.join(cls.korzen, "dom")
        cls.ja = os.path.join(cls.dom, "teksty")
        os.makedirs(cls.ja)
        cls.skrypt = os.path.join(cls.klon, "skrypty", "uruchom.sh")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.korzen)

    def srodowisko(self, **zmiany):
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "LC_ALL")}
        env.update(HOME=self.dom, LANG="C.UTF-8")
        env.update(zmiany)
        return {k: v for k, v in env.items() if v is not None}

    def uruchom(self, polecenie, klawisze, cwd, **zmiany):
        wynik = subprocess.run(polecenie, input=klawisze, cwd=cwd, capture_output=True,
                               env=self.srodowisko(**zmiany), timeout=TIMEOUT)
        ekran = wynik.stdout.decode("utf-8", "replace") + wynik.stderr.decode("utf-8", "replace")
        self.assertEqual(wynik.returncode, 0, ekran)
        return ekran

    @staticmethod
    def folder(ekran):
        """The working folder the screen names, its whole path, as scripts read it too."""
        znaleziony = re.search(r"^Folder roboczy: (.*)$", ekran, re.MULTILINE)
        return znaleziony.group(1)

    @staticmethod
    def powrot(ekran):
        """The return command, which may go on over lines where the name has line feeds."""
        return re.search(r"^  Powrot tutaj: (.*?)\nPodrecznik", ekran, re.DOTALL | re.MULTILINE
                         ).group(1)

    def sciezka(self, folder):
        return os.path.join(self.dom, folder[2:]) if folder.startswith("~/") else folder

    def test_nazwy(self):
        foldery = set()
        for przypadek, nazwa in NAZWY:
            with self.subTest(przypadek):
                tresc = ("tekst pliku " + przypadek + "\n").encode()
                with open(os.path.join(self.ja, nazwa), "wb") as f:
                    f.write(tresc)
                # Named where the user stands, outside the clone.
                ekran = self.uruchom([self.skrypt, nazwa], b"1x", self.ja)
                # Whole, as scripts read it.
                self.assertTrue(self.folder(ekran).startswith("/"), ekran)
                folder = self.sciezka(self.folder(ekran))
                self.assertNotIn(folder, foldery, "two names share a folder")
                foldery.add(folder)
                self.assertTrue(folder.startswith(os.path.join(self.dom, ".local/share/zgniotek/")),
                                folder)
                # Readable: the letters' plain forms, no run of underscores for one letter.
                if przypadek == "polskie_litery":
                    self.assertIn("/moj_zolty_tekst-", folder)
                with open(os.path.join(folder, "plik_do_kompresji.txt"), "rb") as f:
                    self.assertEqual(f.read(), tresc)
                self.assertTrue(os.path.exists(os.path.join(folder, "slownik.txt")))
                polecenie = self.powrot(ekran)
                self.assertNotIn("$'", polecenie, "sh does not take $'...'")
                # Pasted into both shells, anywhere, it comes back to the same folder, where
                # key 2 finds the pair.
                for powloka in ("bash", "sh"):
                    ekran_powrotu = self.uruchom([powloka, "-c", polecenie], b"2x", self.korzen)
                    self.assertEqual(self.sciezka(self.folder(ekran_powrotu)), folder, powloka)
                    self.assertIn("Ten sam co ostatnio", ekran_powrotu)
                    with open(os.path.join(folder, "plik_po_dekompresji.txt"), "rb") as f:
                        self.assertEqual(f.read(), tresc)
                # The same file by its whole path, from inside the clone: the same folder.
                ekran = self.uruchom([self.skrypt, os.path.join(self.ja, nazwa)], b"x", self.klon)
                self.assertEqual(self.sciezka(self.folder(ekran)), folder)
        self.assertFalse(os.path.exists(os.path.join(self.ja, "ZLE")))
        self.assertFalse(os.path.exists(os.path.join(self.korzen, "ZLE")))

    def test_plik_uzytkownika_nie_klonu(self):
        """A relative name that the clone also has is the user's file."""
        with open(os.path.join(self.ja, "README.md"), "wb") as f:
            f.write(b"moj README\n")
        ekran = self.uruchom([self.skrypt, "README.md"], b"x", self.ja)
        with open(os.path.join(self.sciezka(self.folder(ekran)), "plik_do_kompresji.txt"),
                  "rb") as f:
            self.assertEqual(f.read(), b"moj README\n")
        self.assertIn("~/teksty/README.md", self.powrot(ekran))

    def test_folder_danych(self):
        """XDG_DATA_HOME where it is an absolute path, without HOME too; a relative one is
        not a place, and the home folder's is taken."""
        with open(os.path.join(self.ja, "dane.txt"), "wb") as f:
            f.write(b"dane\n")
        dane = os.path.join(self.korzen, "dane")
        ekran = self.uruchom([self.skrypt, "dane.txt"], b"x", self.ja, XDG_DATA_HOME=dane,
                             HOME=None)
        self.assertTrue(self.folder(ekran).startswith(dane + "/zgniotek/dane-"), ekran)
        ekran = self.uruchom([self.skrypt, "dane.txt"], b"x", self.ja, XDG_DATA_HOME="wzgledny")
        self.assertTrue(self.folder(ekran).startswith(self.dom + "/.local/share/zgniotek/dane-"),
                        ekran)
        self.assertFalse(os.path.exists(os.path.join(self.ja, "wzgledny")))
        self.assertFalse(os.path.exists(os.path.join(self.klon, "wzgledny")))

    def test_duzy_plik(self):
        """Before a big text is copied, the room its pair takes, about seven times the text."""
        with open(os.path.join(self.ja, "duzy.txt"), "wb") as f:
            f.write(b"0123456789\n" * 2_000_000)
        ekran = self.uruchom([self.skrypt, "duzy.txt"], b"x", self.ja)
        self.assertRegex(ekran, r"Tekst ma 22 MB: jego kopia i pliki po kompresji i dekompresji "
                                r"zajma w folderze roboczym okolo 154 MB; wolne jest [0-9.]+ [MG]B\.")
        self.assertLess(ekran.index("Tekst ma"), ekran.index("Folder roboczy"))

    def test_duzy_plik_bez_miejsca(self):
        """Where the folder has less room than the pair takes, the user is told before the copy.
        The room comes from a df of the test's own, first on PATH."""
        bin_ = os.path.join(self.korzen, "bin-maly-dysk")
        os.makedirs(bin_, exist_ok=True)
        df = os.path.join(bin_, "df")
        with open(df, "w") as f:
            f.write("#!/bin/sh\nprintf 'Avail\\n1000000\\n'\n")
        os.chmod(df, 0o755)
        with open(os.path.join(self.ja, "duzy_bez_miejsca.txt"), "wb") as f:
            f.write(b"0123456789\n" * 2_000_000)
        ekran = self.uruchom([self.skrypt, "duzy_bez_miejsca.txt"], b"x", self.ja,
                             PATH=bin_ + os.pathsep + os.environ["PATH"])
        self.assertRegex(ekran, r"okolo 154 MB; wolne jest [0-9.]+ [kM]B\.\n"
                                r"  To moze byc za malo miejsca: kompresja powie, gdy sie nie "
                                r"zmiesci\.\n")
        self.assertLess(ekran.index("za malo miejsca"), ekran.index("Folder roboczy"))


if __name__ == "__main__":
    ZRODLA = sys.argv.pop(1)
    unittest.main(verbosity=2)
