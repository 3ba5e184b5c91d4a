// The files of one operation, where they really are, checked before anything is written:
// no output may be the same file as another output or an input, and every folder that
// holds a file of the pair or an output can be locked against the program's other runs and
// flushed to the disk. The sets of files of each operation are named here, once; nothing
// here prints: a refusal is a value that the caller words (opisOdmowy()).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/blad.hpp"
#include "common/podmiana.hpp"
#include "common/system.hpp"
#include "common/system_plikow.hpp"

namespace zgniotek {

// Why an operation's files refuse it.
struct OdmowaPlikow {
  enum class Powod {
    brak,          // they do not
    ten_sam_plik,  // the output `nazwa` leads to the file of `inny`, another output or an input
    folder,        // the folder `katalog` of `nazwa` cannot be locked and flushed (`blad`)
    przeniesiony,  // `nazwa` was found elsewhere once the run had waited for the lock
  };
  Powod powod = Powod::brak;
  const char* nazwa = nullptr;
  bool zapis = false;  // `nazwa` is one the operation writes
  const char* inny = nullptr;
  std::string katalog;  // a path ending in a slash, or empty for the current folder
  Blad blad;

  explicit operator bool() const { return powod != Powod::brak; }
};

class PlikiOperacji {
 public:
  using Rodzaj = system::BlokadaKatalogow::Rodzaj;

  // What the operation does where, once it has waited for the lock, a file it locks is found
  // elsewhere (a link pointed at another folder, a folder renamed).
  enum class PoPrzeniesieniu {
    idz_za,  // lock where the files are now, and look again (nothing is written yet)
    odmow    // refuse: files were made where the files were
  };

  // `wejscia`: the files the operation reads, where opening them for reading leads; their
  // folders are locked too with `blokuj_wejscia` (a decompression's pair). `wyjscia`: the
  // files it writes, where opening them for writing would write. The lock and the looks at
  // where outputs lead go through `system`.
  PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                std::initializer_list<const char*> wyjscia,
                PoPrzeniesieniu po_przeniesieniu = PoPrzeniesieniu::idz_za,
                SystemPlikow& system = systemPlikow());

  // The files of each operation, by their fixed names: key 1's (the input, and the pair it
  // writes, which must stay where they are found); key 2's (the pair, read under its folders'
  // lock, and the text it writes); --sprawdz's (the pair alone); and the pair alone as a
  // compression writes it, for an earlier replacement of it that a crash cut short.
  static PlikiOperacji kompresji(SystemPlikow& system = systemPlikow());
  static PlikiOperacji dekompresji(SystemPlikow& system = systemPlikow());
  static PlikiOperacji sprawdzenia(SystemPlikow& system = systemPlikow());
  static PlikiOperacji zapisuPary(SystemPlikow& system = systemPlikow());

  // What refuses the operation before anything is locked.
  const OdmowaPlikow& odmowa() const { return odmowa_; }

  // Locks every folder of the files to be locked, in one order, waiting for other runs; what
  // refuses the operation where one cannot be locked. Held until odblokuj() or the end. Once
  // locked, the files are looked for again: where one is now elsewhere, the lock follows it
  // (idz_za) up to kProbBlokady times, or the operation is refused (odmow), so that what it
  // opens after this is where it holds the lock. Before it waits for another run's lock, it
  // calls `przed_czekaniem` with the folder (as OdmowaPlikow::katalog names one).
  OdmowaPlikow zablokuj(Rodzaj rodzaj,
                        const std::function<void(const std::string&)>& przed_czekaniem = {});

  // Whether the output `nazwa`, made at `cel`, is where the lock found it: a refusal where
  // it is not.
  OdmowaPlikow tamGdzieBlokada(const char* nazwa, const std::string& cel) const;
  void odblokuj() noexcept { blokada_->odblokuj(); }

  // Carries out, or takes back, a replacement of the set whose first file is `pierwszy`
  // that a crash cut short (podmiana::dokonczPrzerwana()), under the exclusive lock that
  // the replacement takes, which it must hold; what it did. Nothing where `pierwszy` is a
  // link that writing refuses, which its own opening says.
  static podmiana::WynikPrzerwanej dokonczPrzerwana(const char* pierwszy,
                                                    SystemPlikow& system = systemPlikow());

 private:
  // A file whose folder is locked: its name, where it really is, and whether it is written.
  struct Blokowany {
    const char* nazwa;
    std::string sciezka;
    bool wyjscie;
  };

  // Where the files to be locked are now, in their order.
  std::vector<std::string> sciezkiTeraz() const;
  // Where the output `nazwa` really is: where opening it for writing would write, or its name
  // where that is refused (refused with its own line when it is opened); `znany` says which.
  std::string gdzieZapis(const char* nazwa, bool& znany) const;
  // Opens the folders of the files at `sciezki` for a new lock; the refusal of a folder it
  // could not open, none where all could.
  OdmowaPlikow otworzBlokade(const std::vector<std::string>& sciezki);
  // The refusal of the folder of the locked file `ktory`, for `blad`.
  OdmowaPlikow odmowaFolderu(std::size_t ktory, const Blad& blad) const;

  SystemPlikow* system_;
  std::unique_ptr<system::BlokadaKatalogow> blokada_;
  std::vector<Blokowany> blokowane_;
  OdmowaPlikow odmowa_;
  PoPrzeniesieniu po_przeniesieniu_;
};

// Times a lock follows files that are found elsewhere once it has been taken (8), before
// the operation is refused.
constexpr int kProbBlokady = 8;

}  // namespace zgniotek
