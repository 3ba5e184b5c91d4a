// Protected symbolic links, with the system-wide setting switched on for the test: it runs
// alone, and the setting is put back on every path.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "program.hpp"

namespace {

using namespace zgniotek::test;

// In a shared directory with the sticky bit the system follows no link of another user
// (protected symlinks), and neither does the program, whether the link's target is there
// or not. The setting is switched on for the test where it is off and can be changed.
class ChronioneDowiazania : public Program {
 protected:
  static constexpr const char* kUstawienie = "/proc/sys/fs/protected_symlinks";

  void SetUp() override {
    Program::SetUp();
    std::ifstream(kUstawienie) >> poprzednie_;
    if (poprzednie_ != "1" && !(std::ofstream(kUstawienie) << "1\n")) {
      GTEST_SKIP() << "protected symlinks are off here and cannot be switched on";
    }
    fs::permissions(praca_, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(korzen_ / "inny");
  }
  void TearDown() override {
    if (poprzednie_ == "0") {
      std::ofstream(kUstawienie) << "0\n";
    }
    Program::TearDown();
  }

  // A link `nazwa` to `cel` owned by another user than the one running the tests.
  void dowiazanieInnego(const std::string& nazwa, const std::string& cel) {
    fs::create_symlink(cel, praca_ / nazwa);
    const uid_t inny = getuid() == 65534 ? 65533 : 65534;
    ASSERT_EQ(lchown((praca_ / nazwa).c_str(), inny, inny), 0) << std::strerror(errno);
  }

  std::string poprzednie_;
};

TEST_F(ChronioneDowiazania, CudzeDowiazanieOdmowione) {
  std::ofstream(korzen_ / "inny" / "slownik.txt") << "a stary\n";
  zapisz("plik_do_kompresji.txt", "abracadabra\n");
  dowiazanieInnego("slownik.txt", "../inny/slownik.txt");
  EXPECT_EQ(uruchom("1").bledy, "Nie mozna zapisac pliku slownik.txt: brak uprawnien.\n");
  EXPECT_EQ(czytaj(korzen_ / "inny" / "slownik.txt"), "a stary\n");

  dowiazanieInnego("plik_po_kompresji.txt", "../inny/nowy.txt");
  EXPECT_EQ(uruchom("1").bledy, "Nie mozna zapisac pliku plik_po_kompresji.txt: brak uprawnien.\n");
  EXPECT_FALSE(fs::exists(korzen_ / "inny" / "nowy.txt"));
  EXPECT_EQ(pliki(), kPoKompresji);
}

}  // namespace
