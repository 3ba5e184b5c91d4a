// The page of the code: from the census the program made (or from one's own text), the
// construction round by round, the tree, the table, encoding and decoding. Every text of the
// file reaches the page through textContent only, never as markup.
"use strict";
(function () {
  const dane = JSON.parse(document.getElementById("dane").textContent);
  const MAKS_KAWALKA = 999; // bytes of a piece at the most, as the program reads them
  const BAJTOW_KODOWANIA = 3000; // bytes of the text the encoding and decoding show
  const SVG = "http://www.w3.org/2000/svg";

  function el(nazwa, klasa, tekst) {
    const e = document.createElement(nazwa);
    if (klasa) e.className = klasa;
    if (tekst !== undefined) e.textContent = tekst;
    return e;
  }
  function svg(nazwa, atrybuty) {
    const e = document.createElementNS(SVG, nazwa);
    for (const [k, v] of Object.entries(atrybuty || {})) e.setAttribute(k, v);
    return e;
  }
  function bajtyZBase64(tekst) {
    const b = atob(tekst);
    const wynik = new Uint8Array(b.length);
    for (let i = 0; i < b.length; ++i) wynik[i] = b.charCodeAt(i);
    return wynik;
  }
  function liczba(x, miejsc) {
    return x.toFixed(miejsc).replace(".", ",");
  }
  function hex(b) {
    return "0x" + b.toString(16).toUpperCase().padStart(2, "0");
  }
  // A byte as the program's listings give it: signed.
  function wartosc(b) {
    return b >= 128 ? b - 256 : b;
  }

  // ---- The rules, as the program applies them ----

  // The pieces of `bajty`: a piece ends after a line feed, after MAKS_KAWALKA bytes or at the
  // end.
  function kawalki(bajty) {
    const wynik = [];
    let od = 0;
    while (od < bajty.length) {
      let koniec = Math.min(bajty.length, od + MAKS_KAWALKA);
      const lf = bajty.indexOf(10, od);
      if (lf >= 0 && lf < koniec) koniec = lf + 1;
      wynik.push([od, koniec]);
      od = koniec;
    }
    return wynik;
  }

  // The census: a row for each byte value, in the order of its first appearance.
  function spis(bajty) {
    const wiersz = new Int32Array(256).fill(-1);
    const wiersze = [];
    for (const b of bajty) {
      if (wiersz[b] < 0) {
        wiersz[b] = wiersze.length;
        wiersze.push({ bajt: b, ile: 0 });
      }
      ++wiersze[wiersz[b]].ile;
    }
    return wiersze;
  }

  // The construction: round after round the two lightest groups join, the lowest-placed first
  // on ties; the lower-placed gets 0, the higher 1, whatever they weigh; the new group keeps
  // the lower place. Returns each round as it was before its join, and each row's code.
  function budowa(wiersze) {
    let grupy = wiersze.map((w, i) => ({ waga: w.ile, wezel: { wiersz: i, waga: w.ile } }));
    const rundy = [];
    while (grupy.length > 1) {
      let pierwsza = 0;
      for (let g = 1; g < grupy.length; ++g) if (grupy[g].waga < grupy[pierwsza].waga) pierwsza = g;
      let druga = pierwsza === 0 ? 1 : 0;
      for (let g = 0; g < grupy.length; ++g) {
        if (g !== pierwsza && grupy[g].waga < grupy[druga].waga) druga = g;
      }
      const n1 = Math.min(pierwsza, druga);
      const n2 = Math.max(pierwsza, druga);
      rundy.push({ grupy: grupy.slice(), pierwsza, druga, n1, n2 });
      const nowa = {
        waga: grupy[n1].waga + grupy[n2].waga,
        wezel: { waga: grupy[n1].waga + grupy[n2].waga, dzieci: [grupy[n1].wezel, grupy[n2].wezel] },
      };
      grupy = grupy.slice();
      grupy[n1] = nowa;
      grupy.splice(n2, 1);
    }
    const kody = wiersze.map(() => "");
    const korzen = grupy.length ? grupy[0].wezel : null;
    (function kodujPod(wezel, kod) {
      if (!wezel) return;
      if (wezel.dzieci) {
        kodujPod(wezel.dzieci[0], kod + "0");
        kodujPod(wezel.dzieci[1], kod + "1");
      } else {
        kody[wezel.wiersz] = kod;
      }
    })(korzen, "");
    // A lone character still leaves a mark for each of its bytes.
    if (wiersze.length === 1) {
      kody[0] = "0";
      if (korzen) korzen.lone = true;
    }
    return { rundy, kody, korzen, koniec: grupy };
  }

  // A byte as the table shows it: named, as itself, as the letter of a text it is part of and
  // its place in it, or in hex.
  function etykiety(bajty) {
    const nazwy = { 0: "NUL", 9: "TAB", 10: "LF", 13: "CR", 32: "spacja" };
    const litery = new Map(); // byte -> {miejsce, dlugosc, wszystkie}
    const widoczny = /^[\p{L}\p{N}\p{P}\p{S}]$/u;
    for (let i = 0; i < bajty.length; ) {
      const b = bajty[i];
      const dlugosc = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
      if (dlugosc === 0 || i + dlugosc > bajty.length) {
        ++i;
        continue;
      }
      let znak = null;
      try {
        znak = new TextDecoder("utf-8", { fatal: true }).decode(bajty.subarray(i, i + dlugosc));
      } catch (e) {
        znak = null;
      }
      if (znak === null || !widoczny.test(znak)) {
        ++i;
        continue;
      }
      for (let k = 0; k < dlugosc; ++k) {
        const bajt = bajty[i + k];
        const l = litery.get(bajt);
        if (!l) {
          litery.set(bajt, { miejsce: k + 1, dlugosc, wszystkie: [znak] });
        } else if (l.miejsce === k + 1 && l.dlugosc === dlugosc && !l.wszystkie.includes(znak) &&
                   l.wszystkie.length < 6) {
          l.wszystkie.push(znak);
        }
      }
      i += dlugosc;
    }
    return function (b) {
      if (b in nazwy) return nazwy[b];
      if (b > 32 && b < 127) return String.fromCharCode(b);
      const l = litery.get(b);
      if (l) return l.wszystkie.join("") + " " + l.miejsce + "/" + l.dlugosc;
      return hex(b);
    };
  }

  // Characters of several bytes in `bajty`, with their bytes and counts, as they first appear.
  function literyWCalosci(bajty) {
    const tekst = new TextDecoder("utf-8").decode(bajty);
    const wynik = new Map();
    for (const znak of tekst) {
      if (znak === "\uFFFD" || znak.codePointAt(0) < 128) continue;
      const w = wynik.get(znak);
      if (w) ++w.ile;
      else wynik.set(znak, { ile: 1, bajty: Array.from(new TextEncoder().encode(znak)) });
    }
    return wynik;
  }

  // ---- The model on show ----

  let model = null;

  function zbuduj(zrodlo) {
    const b = budowa(zrodlo.wiersze);
    model = Object.assign({}, zrodlo, b);
    model.wybrany = -1;
    model.runda = model.rundy.length;
    rysujWszystko();
  }

  function zPliku() {
    const poczatek = bajtyZBase64(dane.poczatek);
    const wiersze = dane.wiersze.map((w) => ({ bajt: w.b, ile: w.n, etykieta: w.z }));
    const z = {
      wiersze,
      bajty: poczatek,
      bajtow: dane.bajtow,
      kawalkow: dane.kawalkow,
      wlasny: false,
      etykieta: (i) => wiersze[i].etykieta,
    };
    zbuduj(z);
    // The program's codes are the truth the page's rule must meet.
    const rozne = dane.wiersze.filter((w, i) => w.k !== model.kody[i]);
    const blad = document.getElementById("blad");
    if (rozne.length) {
      blad.hidden = false;
      blad.textContent = "Kody strony różnią się od kodów programu w " + rozne.length + " wierszach.";
    } else {
      blad.hidden = true;
    }
  }

  function zTekstu(tekst) {
    const bajty = new TextEncoder().encode(tekst);
    const wiersze = spis(bajty);
    const etykieta = etykiety(bajty);
    zbuduj({
      wiersze,
      bajty,
      bajtow: bajty.length,
      kawalkow: kawalki(bajty).length,
      wlasny: true,
      etykieta: (i) => etykieta(wiersze[i].bajt),
    });
  }

  function rysujWszystko() {
    rysujOpis();
    rysujSpis();
    rysujTabele();
    rysujKodowanie();
    resetujDekodowanie();
    ustawRunde(model.rundy.length);
  }

  function rysujOpis() {
    const opis = document.getElementById("opis");
    const zrodlo = model.wlasny ? "własnego tekstu" : "pliku " + dane.plik;
    opis.textContent = "Kod " + zrodlo + ": " + model.bajtow + " bajtów, " + model.wiersze.length +
      " różnych, " + model.rundy.length + " rund budowy.";
    document.getElementById("wlasny-opis").textContent = model.wlasny
      ? "Strona pokazuje kod tekstu z pola poniżej."
      : "Strona pokazuje kod pliku " + dane.plik + (dane.ucieto ? " (w polu jest jego początek)." : ".");
  }

  function rysujSpis() {
    const h = document.getElementById("histogram");
    h.replaceChildren();
    const najwiecej = Math.max(1, ...model.wiersze.map((w) => w.ile));
    model.wiersze.forEach((w, i) => {
      h.append(el("span", "znak", model.etykieta(i) + " (" + wartosc(w.bajt) + ")"));
      const pasek = el("div", "pasek");
      pasek.style.width = (100 * w.ile / najwiecej).toFixed(2) + "%";
      h.append(pasek);
      h.append(el("span", "", String(w.ile)));
    });
    const litery = document.getElementById("litery");
    litery.replaceChildren();
    const wszystkie = literyWCalosci(model.bajty);
    for (const [znak, w] of wszystkie) {
      const l = el("div", "litera");
      l.append(el("span", "duza", znak));
      l.append(el("span", "bajty", w.bajty.map((b) => wartosc(b)).join(" ")));
      l.append(el("span", "bajty", w.ile + "×"));
      litery.append(l);
    }
    document.getElementById("litery-opis").textContent = wszystkie.size
      ? "Bajty jednej litery, razem pod literą, którą tworzą" +
        (model.wlasny || !dane.ucieto ? ":" : " (w pierwszych " + model.bajty.length + " bajtach tekstu):")
      : "Tekst nie ma liter z kilku bajtów.";
  }

  // ---- The construction, round by round ----

  let granie = null;

  function ustawRunde(r) {
    model.runda = Math.max(0, Math.min(r, model.rundy.length));
    const suwak = document.getElementById("runda-suwak");
    suwak.max = String(model.rundy.length);
    suwak.value = String(model.runda);
    document.getElementById("runda-numer").textContent =
      model.runda === model.rundy.length
        ? "gotowe: " + model.rundy.length + " z " + model.rundy.length + " rund"
        : "runda " + (model.runda + 1) + " z " + model.rundy.length;
    rysujRunde();
    rysujDrzewo();
  }

  function rysujRunde() {
    const grupy = document.getElementById("grupy");
    const opis = document.getElementById("runda-opis");
    grupy.replaceChildren();
    opis.replaceChildren();
    const koniec = model.runda === model.rundy.length;
    const stan = koniec ? { grupy: model.koniec, pierwsza: -1, druga: -1 } : model.rundy[model.runda];
    const sortuj = document.getElementById("runda-sortuj").checked;
    const kolejnosc = stan.grupy.map((g, i) => i);
    if (sortuj) kolejnosc.sort((a, b) => stan.grupy[a].waga - stan.grupy[b].waga || a - b);
    for (const i of kolejnosc) {
      const g = stan.grupy[i];
      const lzejsza = i === stan.pierwsza ? 1 : i === stan.druga ? 2 : 0;
      const e = el("div", "grupa" + (lzejsza ? " lzejsza" : ""));
      e.append(el("span", "miejsce", "grupa " + i));
      e.append(el("span", "", String(g.waga)));
      if (lzejsza) e.append(el("span", "etykieta", lzejsza + ". najlżejsza"));
      e.title = znakiGrupy(g.wezel).join(" ");
      grupy.append(e);
    }
    if (koniec) {
      opis.append(el("span", "", model.rundy.length
        ? "Została jedna grupa: drzewo jest gotowe, a kody to ścieżki od korzenia do liści."
        : model.wiersze.length === 1
        ? "Jeden znak: bez rund, a kod 0 zostawia ślad każdego jego bajtu."
        : "Pusty tekst: nie ma czego kodować."));
      return;
    }
    const r = stan;
    const w1 = r.grupy[r.n1].waga;
    const w2 = r.grupy[r.n2].waga;
    opis.append(el("span", "", "Runda " + (model.runda + 1) + ": łączą się grupy " + r.n1 + " (waga " + w1 +
      ", znaki " + znakiGrupy(r.grupy[r.n1].wezel).join(" ") + ") i " + r.n2 + " (waga " + w2 + ", znaki " +
      znakiGrupy(r.grupy[r.n2].wezel).join(" ") + "). Grupa " + r.n1 + " dostaje 0, grupa " + r.n2 +
      " dostaje 1; nowa grupa " + r.n1 + " ma wagę " + (w1 + w2) + "."));
    // Where the tie-breaking decides: another group as light as a pick, or the heavier at 0.
    const notki = [];
    const waga1 = r.grupy[r.pierwsza].waga;
    const rowne1 = r.grupy.map((g, i) => i).filter((i) => r.grupy[i].waga === waga1 && i !== r.pierwsza);
    if (rowne1.some((i) => i !== r.druga)) {
      notki.push("Remis: wagę " + waga1 + " mają też grupy " + rowne1.filter((i) => i !== r.druga).join(", ") +
        "; wybrane są najniżej położone.");
    }
    const waga2 = r.grupy[r.druga].waga;
    const rowne2 = r.grupy.map((g, i) => i).filter((i) => i !== r.pierwsza && i !== r.druga && r.grupy[i].waga === waga2);
    if (waga2 !== waga1 && rowne2.length) {
      notki.push("Remis przy drugiej: wagę " + waga2 + " mają też grupy " + rowne2.join(", ") +
        "; wybrana jest najniżej położona (" + r.druga + ").");
    }
    if (w1 > w2) {
      notki.push("Grupa " + r.n1 + " jest cięższa, a i tak dostaje 0: decyduje miejsce na liście, nie waga.");
    }
    for (const n of notki) opis.append(el("div", "remis", n));
  }

  function znakiGrupy(wezel) {
    const wynik = [];
    (function zbierz(w) {
      if (w.dzieci) {
        zbierz(w.dzieci[0]);
        zbierz(w.dzieci[1]);
      } else {
        wynik.push(model.etykieta(w.wiersz));
      }
    })(wezel);
    return wynik;
  }

  // ---- The tree ----

  const widok = { k: 1, x: 0, y: 0 };
  let rozmiar = { x0: 0, y0: 0, szer: 1, wys: 1 };

  function przeksztalc() {
    document.getElementById("widok").setAttribute("transform",
      "translate(" + widok.x + "," + widok.y + ") scale(" + widok.k + ")");
  }

  function dopasuj() {
    const r = document.getElementById("rysunek").getBoundingClientRect();
    const szer = r.width || 800;
    const wys = r.height || 500;
    widok.k = Math.min(szer / rozmiar.szer, wys / rozmiar.wys, 2);
    widok.x = (szer - rozmiar.szer * widok.k) / 2 - rozmiar.x0 * widok.k;
    widok.y = (wys - rozmiar.wys * widok.k) / 2 - rozmiar.y0 * widok.k;
    przeksztalc();
  }

  // The live groups after the rounds shown so far, each its tree, side by side under a root
  // that is not drawn; at the end the one tree.
  function lasRundy() {
    const grupy = model.runda === model.rundy.length ? model.koniec : model.rundy[model.runda].grupy;
    return grupy.map((g) => g.wezel);
  }

  function rysujDrzewo() {
    const g = document.getElementById("widok");
    g.replaceChildren();
    const drzewa = lasRundy();
    if (!drzewa.length) {
      rozmiar = { x0: 0, y0: 0, szer: 100, wys: 100 };
      dopasuj();
      return;
    }
    const dane_drzewa = { sztuczny: true, dzieci: drzewa };
    const korzen = d3.hierarchy(dane_drzewa, (w) => w.dzieci);
    d3.tree().nodeSize([56, 80]).separation((a, b) => (a.parent === b.parent ? 1 : 1.3))(korzen);
    let x0 = Infinity, x1 = -Infinity, y1 = 0;
    korzen.each((w) => {
      x0 = Math.min(x0, w.x);
      x1 = Math.max(x1, w.x);
      y1 = Math.max(y1, w.y);
    });
    const krawedzie = svg("g");
    const wezly = svg("g");
    g.append(krawedzie, wezly);
    korzen.each((w) => {
      if (w.data.sztuczny) return;
      if (w.parent && !w.parent.data.sztuczny) {
        const bit = w.parent.children[0] === w ? "0" : "1";
        const linia = svg("line", { x1: w.parent.x, y1: w.parent.y + 12, x2: w.x, y2: w.y - 14, class: "krawedz" });
        linia.dataset.do = w.data.wiersz !== undefined ? String(w.data.wiersz) : "";
        w.linia = linia;
        krawedzie.append(linia);
        const t = svg("text", { x: (w.parent.x + w.x) / 2 + (bit === "0" ? -8 : 8), y: (w.parent.y + w.y) / 2, class: "bit" });
        t.textContent = bit;
        krawedzie.append(t);
      }
      if (w.data.dzieci) {
        const e = svg("g", { class: "wezel" });
        e.append(svg("circle", { cx: w.x, cy: w.y, r: 14 }));
        const t = svg("text", { x: w.x, y: w.y + 4 });
        t.textContent = String(w.data.waga);
        e.append(t);
        w.element = e;
        wezly.append(e);
      } else {
        const i = w.data.wiersz;
        const e = svg("g", { class: "lisc" });
        e.dataset.wiersz = String(i);
        e.append(svg("rect", { x: w.x - 26, y: w.y - 14, width: 52, height: 40, rx: 6 }));
        const z = svg("text", { x: w.x, y: w.y + 2, class: "znak-liscia" });
        z.textContent = model.etykieta(i);
        const n = svg("text", { x: w.x, y: w.y + 18 });
        n.textContent = String(model.wiersze[i].ile);
        e.append(z, n);
        if (model.runda === model.rundy.length) {
          const k = svg("text", { x: w.x, y: w.y + 40, class: "kod-liscia" });
          k.textContent = model.kody[i];
          e.append(k);
        }
        e.addEventListener("click", () => wybierz(i));
        w.element = e;
        wezly.append(e);
      }
    });
    model.hierarchia = korzen;
    rozmiar = { x0: x0 - 40, y0: -40, szer: x1 - x0 + 80, wys: y1 + 110 };
    dopasuj();
    if (model.wybrany >= 0) podswietl(model.wybrany);
  }

  function podswietl(i) {
    const g = document.getElementById("widok");
    for (const e of g.querySelectorAll(".sciezka")) e.classList.remove("sciezka");
    if (!model.hierarchia) return;
    const lisc = model.hierarchia.leaves().find((w) => w.data.wiersz === i);
    if (!lisc) return;
    for (let w = lisc; w && !w.data.sztuczny; w = w.parent) {
      if (w.element) w.element.classList.add("sciezka");
      if (w.linia) w.linia.classList.add("sciezka");
    }
  }

  function wybierz(i) {
    model.wybrany = i;
    podswietl(i);
    for (const tr of document.querySelectorAll("#kody tbody tr")) {
      tr.classList.toggle("wybrany", Number(tr.dataset.wiersz) === i);
    }
    document.getElementById("sciezka").textContent = model.etykieta(i) + ": kod " + model.kody[i] +
      " (" + model.kody[i].split("").map((b) => (b === "0" ? "w lewo" : "w prawo")).join(", ") + ")";
  }

  // ---- The table and its sums ----

  function rysujTabele() {
    const tbody = document.querySelector("#kody tbody");
    tbody.replaceChildren();
    const calosc = model.wiersze.reduce((s, w) => s + w.ile, 0);
    model.wiersze.forEach((w, i) => {
      const tr = el("tr");
      tr.dataset.wiersz = String(i);
      tr.append(el("td", "", String(wartosc(w.bajt))), el("td", "znak", model.etykieta(i)),
        el("td", "", String(w.ile)), el("td", "", liczba(100 * w.ile / Math.max(calosc, 1), 2) + "%"),
        el("td", "", String(model.kody[i].length)), el("td", "kod", model.kody[i]));
      tr.addEventListener("click", () => wybierz(i));
      tbody.append(tr);
    });
    const p = document.getElementById("podsumowanie");
    p.replaceChildren();
    if (!calosc) {
      p.textContent = "Pusty tekst.";
      return;
    }
    let entropia = 0;
    let bitow = 0;
    model.wiersze.forEach((w, i) => {
      const u = w.ile / calosc;
      entropia -= u * Math.log2(u);
      bitow += w.ile * model.kody[i].length;
    });
    const srednio = bitow / calosc;
    const plik = bitow + model.kawalkow;
    const upakowany = Math.ceil(bitow / 8);
    for (const linia of [
      "Bajty tekstu: " + calosc + ". Bity kodu: " + bitow + ".",
      "Średnio bitów na bajt: " + liczba(srednio, 2) + "; entropia bajtów: " + liczba(entropia, 2) +
        ", więc " + liczba(entropia, 2) + " ≤ " + liczba(srednio, 2) + " < " + liczba(entropia + 1, 2) + ".",
      "Plik po kompresji (0, 1 i końce linii): " + plik + " B, " + liczba(100 * plik / calosc, 1) + "% tekstu.",
      "Te same bity po osiem w bajcie: " + upakowany + " B, " + liczba(100 * upakowany / calosc, 1) + "% tekstu.",
    ]) {
      p.append(el("div", "", linia));
    }
  }

  // ---- Encoding and decoding the first lines ----

  // The bits key 1 writes for the first pieces of the text: each piece's codes, then a line
  // feed; and the text's bytes with the code of each.
  function kodowaniePoczatku() {
    const bajty = model.bajty;
    const wiersz = new Int32Array(256).fill(-1);
    model.wiersze.forEach((w, i) => (wiersz[w.bajt] = i));
    const kawalkiTekstu = [];
    let bajtow = 0;
    for (const [od, koniec] of kawalki(bajty)) {
      if (bajtow >= BAJTOW_KODOWANIA) break;
      const znaki = [];
      for (let i = od; i < koniec; ++i) znaki.push(wiersz[bajty[i]]);
      kawalkiTekstu.push(znaki);
      bajtow += koniec - od;
    }
    return kawalkiTekstu;
  }

  function rysujKodowanie() {
    const k = document.getElementById("kodowane");
    k.replaceChildren();
    const kawalkiTekstu = kodowaniePoczatku();
    let bajtow = 0;
    for (const znaki of kawalkiTekstu) {
      for (const i of znaki) {
        const c = el("div", "komorka");
        c.append(el("span", "z", model.etykieta(i)), el("span", "k", model.kody[i]));
        k.append(c);
        ++bajtow;
      }
      const lf = el("div", "komorka");
      lf.append(el("span", "z", "⏎"), el("span", "k", "LF"));
      lf.title = "Koniec linii pliku po kompresji: kończy każdy kawałek tekstu.";
      k.append(lf, el("div", "koniec"));
    }
    document.getElementById("kodowanie-opis").textContent =
      "Każdy bajt tekstu nad swoim kodem, kawałek po kawałku (kawałek kończy się po znaku końca " +
      "linii albo po 999 bajtach): te bity klawisz 1 zapisuje do pliku plik_po_kompresji.txt, " +
      "a po każdym kawałku znak końca linii." +
      (bajtow < model.bajtow ? " Pokazane jest pierwsze " + bajtow + " z " + model.bajtow + " bajtów." : "");
  }

  const dek = { bity: "", poz: 0, wezel: null, wynik: [], granie: null, elementy: [] };

  function resetujDekodowanie() {
    if (dek.granie) clearInterval(dek.granie);
    dek.granie = null;
    document.getElementById("dek-graj").textContent = "Graj";
    dek.bity = kodowaniePoczatku().map((znaki) => znaki.map((i) => model.kody[i]).join("") + "\n").join("");
    dek.poz = 0;
    dek.wezel = null;
    dek.wynik = [];
    const b = document.getElementById("dek-bity");
    b.replaceChildren();
    dek.elementy = [];
    for (const c of dek.bity) {
      const s = el("span", "", c === "\n" ? "⏎" : c);
      dek.elementy.push(s);
      b.append(s);
    }
    pokazDekodowanie();
  }

  function korzenDrzewa() {
    return model.koniec.length ? model.koniec[0].wezel : null;
  }

  // One byte of the compressed file, as key 2 reads it: a bit goes one step down the tree,
  // and a leaf writes its character; a line end adds nothing.
  function krokDekodowania() {
    if (dek.poz >= dek.bity.length) return false;
    const c = dek.bity[dek.poz++];
    const korzen = korzenDrzewa();
    if (c !== "\n" && korzen) {
      let w = dek.wezel || korzen;
      if (w.dzieci) w = w.dzieci[c === "0" ? 0 : 1];
      if (!w.dzieci) {
        dek.wynik.push(w.wiersz);
        dek.wezel = null;
      } else {
        dek.wezel = w;
      }
    }
    pokazDekodowanie();
    return true;
  }

  function pokazDekodowanie() {
    dek.elementy.forEach((s, i) => (s.className = i < dek.poz - 1 ? "przeczytany" : i === dek.poz - 1 ? "czytany" : ""));
    const bajty = new Uint8Array(dek.wynik.map((i) => model.wiersze[i].bajt));
    document.getElementById("dek-tekst").textContent = new TextDecoder("utf-8").decode(bajty);
    document.getElementById("dek-stan").textContent = "bit " + dek.poz + " z " + dek.bity.length +
      (dek.wezel ? ", w drzewie: " + sciezkaDo(dek.wezel) : ", w korzeniu");
    for (const e of document.querySelectorAll("#widok .biezacy")) e.classList.remove("biezacy");
    if (model.hierarchia && dek.wezel) {
      model.hierarchia.each((w) => {
        if (w.data === dek.wezel && w.element) w.element.classList.add("biezacy");
      });
    }
  }

  function sciezkaDo(wezel) {
    let wynik = "";
    (function szukaj(w, kod) {
      if (w === wezel) wynik = kod;
      else if (w.dzieci) {
        szukaj(w.dzieci[0], kod + "0");
        szukaj(w.dzieci[1], kod + "1");
      }
    })(korzenDrzewa(), "");
    return wynik;
  }

  // ---- Controls ----

  function zatrzymajGranie() {
    if (granie) clearInterval(granie);
    granie = null;
    document.getElementById("runda-graj").textContent = "Graj";
  }

  function graj() {
    if (granie) return zatrzymajGranie();
    if (model.runda === model.rundy.length) ustawRunde(0);
    document.getElementById("runda-graj").textContent = "Stop";
    granie = setInterval(() => {
      if (model.runda >= model.rundy.length) return zatrzymajGranie();
      ustawRunde(model.runda + 1);
    }, 900);
  }

  function podlacz() {
    const na = (id, co) => document.getElementById(id).addEventListener("click", co);
    na("runda-poczatek", () => (zatrzymajGranie(), ustawRunde(0)));
    na("runda-wstecz", () => (zatrzymajGranie(), ustawRunde(model.runda - 1)));
    na("runda-dalej", () => (zatrzymajGranie(), ustawRunde(model.runda + 1)));
    na("runda-koniec", () => (zatrzymajGranie(), ustawRunde(model.rundy.length)));
    na("runda-graj", graj);
    document.getElementById("runda-suwak").addEventListener("input", (e) => {
      zatrzymajGranie();
      ustawRunde(Number(e.target.value));
    });
    document.getElementById("runda-sortuj").addEventListener("change", rysujRunde);
    document.addEventListener("keydown", (e) => {
      if (e.target.tagName === "TEXTAREA" || e.target.tagName === "INPUT") return;
      if (e.key === "ArrowRight") ustawRunde(model.runda + 1);
      else if (e.key === "ArrowLeft") ustawRunde(model.runda - 1);
      else if (e.key === "Home") ustawRunde(0);
      else if (e.key === "End") ustawRunde(model.rundy.length);
      else if (e.key === " ") graj();
      else return;
      e.preventDefault();
    });
    na("drzewo-dopasuj", dopasuj);
    na("drzewo-blizej", () => przybliz(1.25));
    na("drzewo-dalej", () => przybliz(0.8));
    const rysunek = document.getElementById("rysunek");
    rysunek.addEventListener("wheel", (e) => {
      e.preventDefault();
      const r = rysunek.getBoundingClientRect();
      przybliz(e.deltaY < 0 ? 1.15 : 1 / 1.15, e.clientX - r.left, e.clientY - r.top);
    }, { passive: false });
    let ciagniecie = null;
    rysunek.addEventListener("pointerdown", (e) => {
      if (e.target.closest(".lisc")) return;
      ciagniecie = { x: e.clientX - widok.x, y: e.clientY - widok.y };
      rysunek.setPointerCapture(e.pointerId);
    });
    rysunek.addEventListener("pointermove", (e) => {
      if (!ciagniecie) return;
      widok.x = e.clientX - ciagniecie.x;
      widok.y = e.clientY - ciagniecie.y;
      przeksztalc();
    });
    rysunek.addEventListener("pointerup", () => (ciagniecie = null));
    na("dek-od-nowa", resetujDekodowanie);
    na("dek-krok", krokDekodowania);
    na("dek-graj", () => {
      const przycisk = document.getElementById("dek-graj");
      if (dek.granie) {
        clearInterval(dek.granie);
        dek.granie = null;
        przycisk.textContent = "Graj";
        return;
      }
      przycisk.textContent = "Stop";
      dek.granie = setInterval(() => {
        if (!krokDekodowania()) {
          clearInterval(dek.granie);
          dek.granie = null;
          przycisk.textContent = "Graj";
        }
      }, 120);
    });
    const pole = document.getElementById("tekst");
    pole.value = new TextDecoder("utf-8").decode(bajtyZBase64(dane.poczatek));
    let czekanie = null;
    pole.addEventListener("input", () => {
      clearTimeout(czekanie);
      czekanie = setTimeout(() => zTekstu(pole.value), 150);
    });
    na("wroc", () => {
      pole.value = new TextDecoder("utf-8").decode(bajtyZBase64(dane.poczatek));
      zPliku();
    });
    window.addEventListener("resize", dopasuj);
  }

  function przybliz(ile, px, py) {
    const r = document.getElementById("rysunek").getBoundingClientRect();
    const x = px === undefined ? r.width / 2 : px;
    const y = py === undefined ? r.height / 2 : py;
    widok.x = x - (x - widok.x) * ile;
    widok.y = y - (y - widok.y) * ile;
    widok.k *= ile;
    przeksztalc();
  }

  // For the page's tests in a browser: what the page shows, and one's own text set at once.
  window.zgniotek = {
    kody: () => model.kody.slice(),
    wartosci: () => model.wiersze.map((w) => wartosc(w.bajt)),
    ilosci: () => model.wiersze.map((w) => w.ile),
    rundy: () => model.rundy.length,
    runda: () => model.runda,
    ustawTekst: (tekst) => {
      document.getElementById("tekst").value = tekst;
      zTekstu(tekst);
    },
    dekodowany: () => dek.wynik.map((i) => model.wiersze[i].bajt),
    dekodujDoKonca: () => {
      while (krokDekodowania());
    },
    bityDekodowania: () => dek.bity,
  };

  podlacz();
  zPliku();
  // A link may name a round to show (kod.html#runda=10): the construction at that round.
  const runda = /^#runda=(\d+)$/.exec(location.hash);
  if (runda) ustawRunde(Math.max(Number(runda[1]) - 1, 0));
})();
