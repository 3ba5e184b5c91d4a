#!/usr/bin/env python3
"""The page of zgniotek --strona in a real browser, Debian's chromium driven headless by
chromium-driver through python3-selenium: it opens with no script error and asks the network
for nothing; stepping through every round ends at the codes key 1 lists; a typed text gets
key 1's codes, compared with the program on random texts; a clicked leaf shows its path;
decoding the bits gives the text back; hostile texts run nothing; 256 byte values and 1 MB
open.

Where the browser or selenium is missing the tests skip and say why, unless
ZGNIOTEK_PRZEGLADARKA=wymagana (as in CI), where that is a failure.

Usage: przegladarka_test.py PATH_TO_ZGNIOTEK
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ZGNIOTEK = ""
TIMEOUT = 120  # seconds any one run of the program, or a wait in the page, may take
WYMAGANA = os.environ.get("ZGNIOTEK_PRZEGLADARKA") == "wymagana"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    BRAK = None
except ImportError as e:  # pragma: no cover - told as the reason of the skip
    BRAK = f"python3-selenium is missing ({e}): apt-get install python3-selenium"

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if BRAK is None and not (os.path.exists(CHROMIUM) and os.path.exists(CHROMEDRIVER)):
    BRAK = "chromium or chromium-driver is missing: apt-get install chromium chromium-driver"


def przegladarka(katalog):
    opcje = Options()
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + os.path.join(katalog, "profil"),
                     "--window-size=1280,1000"):
        opcje.add_argument(argument)
    # Chromium will not start as root with its sandbox; the users it serves are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        opcje.add_argument("--no-sandbox")
    opcje.binary_location = CHROMIUM
    opcje.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=opcje)


class Strona(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if BRAK is not None:
            if WYMAGANA:
                raise AssertionError(BRAK)
            raise unittest.SkipTest(BRAK)
        cls.katalog = tempfile.mkdtemp(prefix="zgniotek-strona-")
        cls.przegladarka = przegladarka(cls.katalog)
        cls.przegladarka.set_script_timeout(TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls.przegladarka.quit()
        shutil.rmtree(cls.katalog)

    def setUp(self):
        self.praca = tempfile.mkdtemp(dir=self.katalog)

    # ---- The program ----

    def zapisz(self, tekst):
        with open(os.path.join(self.praca, "plik_do_kompresji.txt"), "wb") as f:
            f.write(tekst)

    def strona(self, tekst):
        """The page of `tekst`, written to a file; its path."""
        self.zapisz(tekst)
        wynik = subprocess.run([ZGNIOTEK, "--strona"], cwd=self.praca, capture_output=True,
                               check=True, timeout=TIMEOUT)
        sciezka = os.path.join(self.praca, "kod.html")
        with open(sciezka, "wb") as f:
            f.write(wynik.stdout)
        return sciezka

    def klawisz1(self, tekst):
        """The values, counts and codes key 1 lists for `tekst`."""
        self.zapisz(tekst)
        ekran = subprocess.run([ZGNIOTEK], input=b"1x", cwd=self.praca, capture_output=True,
                               check=True, timeout=TIMEOUT).stdout.decode()
        linie = ekran.split("\n")
        start = linie.index("2. Dekompresuj") + 2  # after the menu and its empty line
        spis = []
        while linie[start] != "":
            wartosc, ile = linie[start].split(": ")
            spis.append((int(wartosc), int(ile)))
            start += 1
        kody = [linia.split(": ", 1)[1] for linia in linie[start + 1:start + 1 + len(spis)]]
        return [w for w, _ in spis], [n for _, n in spis], kody

    # ---- The page ----

    def otworz(self, sciezka):
        d = self.przegladarka
        d.get("file://" + sciezka)
        koniec = time.monotonic() + TIMEOUT
        while d.execute_script("return !!(window.zgniotek && document.readyState == 'complete')") is not True:
            self.assertLess(time.monotonic(), koniec, "the page never got ready")
            time.sleep(0.05)
        self.bledy_skryptu()
        return d

    def bledy_skryptu(self):
        bledy = [w for w in self.przegladarka.get_log("browser") if w["level"] == "SEVERE"]
        self.assertEqual(bledy, [])

    def js(self, skrypt, *argumenty):
        return self.przegladarka.execute_script(skrypt, *argumenty)

    def zgodna_z_klawiszem1(self, tekst):
        wartosci, ilosci, kody = self.klawisz1(tekst)
        self.assertEqual(self.js("return zgniotek.wartosci()"), wartosci)
        self.assertEqual(self.js("return zgniotek.ilosci()"), ilosci)
        self.assertEqual(self.js("return zgniotek.kody()"), kody)

    # ---- The tests ----

    def test_otwiera_sie_bez_bledow_i_bez_sieci(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "przyklad",
                               "plik_do_kompresji.txt"), "rb") as f:
            tekst = f.read()
        d = self.otworz(self.strona(tekst))
        self.assertEqual(self.js("return performance.getEntriesByType('resource').length"), 0)
        self.assertTrue(self.js("return document.getElementById('blad').hidden"))
        self.zgodna_z_klawiszem1(tekst)
        # Every section is there, and the letters of several bytes whole.
        litery = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#litery .duza")]
        for litera in "ąęóźżłńść":
            self.assertIn(litera, litery)

    def test_rundy_koncza_sie_kodami_klawisza_1(self):
        tekst = "ala ma kota, a kot ma ale\n".encode()
        d = self.otworz(self.strona(tekst))
        rund = self.js("return zgniotek.rundy()")
        self.assertEqual(rund, len(set(tekst)) - 1)
        d.find_element(By.ID, "runda-poczatek").click()
        self.assertEqual(self.js("return zgniotek.runda()"), 0)
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#grupy .grupa")), len(set(tekst)))
        for runda in range(rund):
            # Each round marks the two it joins, the lightest.
            wagi = [int(e.find_elements(By.TAG_NAME, "span")[1].text)
                    for e in d.find_elements(By.CSS_SELECTOR, "#grupy .grupa")]
            lzejsze = [int(e.find_elements(By.TAG_NAME, "span")[1].text)
                       for e in d.find_elements(By.CSS_SELECTOR, "#grupy .grupa.lzejsza")]
            self.assertEqual(sorted(lzejsze), sorted(wagi)[:2], f"round {runda + 1}")
            d.find_element(By.ID, "runda-dalej").click()
        self.assertEqual(self.js("return zgniotek.runda()"), rund)
        _, _, kody = self.klawisz1(tekst)
        tabela = [e.text for e in d.find_elements(By.CSS_SELECTOR, "#kody tbody td.kod")]
        self.assertEqual(tabela, kody)
        # The arrow keys step too, and the slider goes anywhere.
        d.find_element(By.TAG_NAME, "body").send_keys(Keys.ARROW_LEFT)
        self.assertEqual(self.js("return zgniotek.runda()"), rund - 1)
        d.find_element(By.TAG_NAME, "body").send_keys(Keys.END)
        self.assertEqual(self.js("return zgniotek.runda()"), rund)
        self.bledy_skryptu()

    def test_wlasny_tekst_ma_kody_klawisza_1(self):
        self.otworz(self.strona(b"abc\n"))
        losuj = random.Random(2027)
        alfabety = ["ab", "abcdefgh", "zażółć gęślą jaźń\n", "0123456789 \n\t",
                    "".join(chr(c) for c in range(32, 127)) + "ąęłńśźżó€\n"]
        teksty = ["", "a", "aaaa", "ab", "\n\n\n", "x" * 2500 + "\n" + "y" * 998]
        for _ in range(40):
            alfabet = losuj.choice(alfabety)
            teksty.append("".join(losuj.choice(alfabet) for _ in range(losuj.randrange(1, 3000))))
        for tekst in teksty:
            with self.subTest(tekst[:20]):
                self.js("zgniotek.ustawTekst(arguments[0])", tekst)
                self.zgodna_z_klawiszem1(tekst.encode())
        self.bledy_skryptu()

    def test_wpisany_tekst_przelicza_strone(self):
        d = self.otworz(self.strona(b"abc\n"))
        pole = d.find_element(By.ID, "tekst")
        pole.clear()
        pole.send_keys("mississippi")
        wartosci, _, _ = self.klawisz1(b"mississippi")
        koniec = time.monotonic() + TIMEOUT
        while self.js("return zgniotek.wartosci()") != wartosci:
            self.assertLess(time.monotonic(), koniec, "the page never took the typed text")
            time.sleep(0.05)
        self.zgodna_z_klawiszem1(b"mississippi")

    def test_klikniety_lisc_pokazuje_sciezke(self):
        tekst = b"abracadabra\n"
        d = self.otworz(self.strona(tekst))
        _, _, kody = self.klawisz1(tekst)
        for wiersz in range(len(kody)):
            lisc = d.find_element(By.CSS_SELECTOR, f"#widok .lisc[data-wiersz='{wiersz}']")
            d.execute_script("arguments[0].dispatchEvent(new MouseEvent('click', {bubbles: true}))", lisc)
            self.assertIn("kod " + kody[wiersz], d.find_element(By.ID, "sciezka").text)
            sciezka = d.find_elements(By.CSS_SELECTOR, "#widok line.sciezka")
            self.assertEqual(len(sciezka), len(kody[wiersz]))
            self.assertIn("sciezka", lisc.get_attribute("class"))
            wybrany = d.find_elements(By.CSS_SELECTOR, "#kody tbody tr.wybrany")
            self.assertEqual([w.get_attribute("data-wiersz") for w in wybrany], [str(wiersz)])

    def test_dekodowanie_oddaje_tekst(self):
        tekst = "zażółć\nabracadabra\n".encode()
        d = self.otworz(self.strona(tekst))
        bity = self.js("return zgniotek.bityDekodowania()")
        for _ in range(len(bity)):
            d.find_element(By.ID, "dek-krok").click()
        self.assertEqual(bytes(self.js("return zgniotek.dekodowany()")), tekst)
        self.assertEqual(d.find_element(By.ID, "dek-tekst").text, tekst.decode().rstrip("\n"))

    def test_wrogi_tekst_nic_nie_uruchamia(self):
        tekst = ("</script><script>window.zly=1</script><img src=x onerror=\"window.zly=2\">"
                 "<!-- ]]> '\"&amp; \u202eodwrocone\u202c\n").encode() + b"\x00\xff\xfe\xc5 koniec\n"
        d = self.otworz(self.strona(tekst))
        # Every view of the text, the decoded one too, shows it as text.
        self.js("zgniotek.dekodujDoKonca()")
        self.js("zgniotek.ustawTekst(document.getElementById('tekst').value)")
        self.js("zgniotek.dekodujDoKonca()")
        self.js("document.getElementById('wroc').click()")
        self.assertIsNone(self.js("return window.zly"))
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "main img, main script")), 0)
        self.assertIn("</script><script>window.zly=1</script>",
                      d.find_element(By.ID, "tekst").get_attribute("value"))
        self.assertTrue(self.js("return document.getElementById('blad').hidden"))
        self.zgodna_z_klawiszem1(tekst)
        self.assertEqual(self.js("return performance.getEntriesByType('resource').length"), 0)

    def test_256_wartosci_i_megabajt(self):
        wszystkie = b"".join(bytes([b]) * (1 + b % 7) for b in range(256))
        d = self.otworz(self.strona(wszystkie))
        self.zgodna_z_klawiszem1(wszystkie)
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#widok .lisc")), 256)
        losuj = random.Random(1)
        megabajt = "".join(losuj.choice("abcdefghijklmnopqrstuvwxyząęółżźćń \n")
                           for _ in range(600_000)).encode()[:1_000_000]
        sciezka = self.strona(megabajt)
        self.assertLess(os.path.getsize(sciezka), 4_000_000)
        self.otworz(sciezka)
        self.zgodna_z_klawiszem1(megabajt)
        self.assertTrue(self.js("return document.getElementById('blad').hidden"))


if __name__ == "__main__":
    ZGNIOTEK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
