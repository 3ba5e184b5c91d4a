// The files of one operation, where they really are, checked before anything is written:
// no output may be the same file as another output or an input, and every folder that
// holds a file of the pair or an output can be locked against the program's other runs and
// flushed to the disk.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/system.hpp"

namespace zgniotek {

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
  // files it writes, where opening them for writing would write.
  PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                std::initializer_list<const char*> wyjscia,
                PoPrzeniesieniu po_przeniesieniu = PoPrzeniesieniu::idz_za);

  // The one line that refuses the operation, empty where it may go on.
  const std::string& odmowa() const { return odmowa_; }

  // Locks every folder of the files to be locked, in one order, waiting for other runs; the
  // line that refuses the operation where one cannot be locked, else empty. Held until
  // odblokuj() or the end. Once locked, the files are looked for again: where one is now
  // elsewhere, the lock follows it (idz_za) up to kProbBlokady times, or the operation is
  // refused (odmow), so that what it opens after this is where it holds the lock.
  std::string zablokuj(Rodzaj rodzaj);

  // Where the locked file `nazwa` really is, as the lock found it; empty for one not locked.
  std::string gdzie(const char* nazwa) const;
  void odblokuj() noexcept { blokada_->odblokuj(); }

  // Carries out, or takes back, a replacement of the set whose first file is `pierwszy`
  // that a crash cut short (podmiana::dokonczPrzerwana()), under the exclusive lock that
  // the replacement takes, which it must hold; says what it did. False, said, where it
  // could do neither.
  static bool dokonczPrzerwana(const char* pierwszy);

 private:
  // A file whose folder is locked: its name, where it really is, and whether it is written.
  struct Blokowany {
    const char* nazwa;
    std::string sciezka;
    bool wyjscie;
  };

  // Where the files to be locked are now, in their order.
  std::vector<std::string> sciezkiTeraz() const;
  // The refusal of a folder the lock could not open, empty where all could.
  std::string bladBlokady() const;

  std::unique_ptr<system::BlokadaKatalogow> blokada_;
  std::vector<Blokowany> blokowane_;
  std::string odmowa_;
  PoPrzeniesieniu po_przeniesieniu_;
};

// Times a lock follows files that are found elsewhere once it has been taken (8), before
// the operation is refused.
constexpr int kProbBlokady = 8;

}  // namespace zgniotek
