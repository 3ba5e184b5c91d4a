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

  // `wejscia`: the files the operation reads, where opening them for reading leads; their
  // folders are locked too with `blokuj_wejscia` (a decompression's pair). `wyjscia`: the
  // files it writes, where opening them for writing would write.
  PlikiOperacji(std::initializer_list<const char*> wejscia, bool blokuj_wejscia,
                std::initializer_list<const char*> wyjscia);

  // The one line that refuses the operation, empty where it may go on.
  const std::string& odmowa() const { return odmowa_; }

  // Locks every folder of the files to be locked, in one order, waiting for other runs; the
  // line that refuses the operation where one cannot be locked, else empty. Held until
  // odblokuj() or the end.
  std::string zablokuj(Rodzaj rodzaj);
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

  std::unique_ptr<system::BlokadaKatalogow> blokada_;
  std::vector<Blokowany> blokowane_;
  std::string odmowa_;
};

}  // namespace zgniotek
