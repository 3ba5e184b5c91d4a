/* The tighter floors of the benchmark: the reads and writes of an operation and nothing else,
 * with 1 MiB buffers aligned to a page (so to every offset they serve) and the same disk
 * claims as zgniotek: 16 MiB ahead of the writes, and what the file did not take given back
 * when it is closed; none on a file system in memory. With -t also what makes the outputs durable, as zgniotek does: the
 * writing of each 2 MiB stretch started once the writes are one stretch past it, each
 * output's bytes flushed before it is closed, and the directory flushed at the end.
 *
 *   podloga [-t] r FILE ...    reads FILE to its end
 *   podloga [-t] w SIZE TO ... writes SIZE bytes to a new file TO
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/vfs.h>
#include <unistd.h>

#define BLOK (1 << 20)              /* bytes of one read or write */
#define ZAPAS ((off_t)16 << 20)     /* bytes of disk claimed ahead of the writes */
#define ODCINEK ((off_t)2 << 20)    /* bytes of a stretch whose writing is started at once */
#define WSTECZ 1                    /* stretches behind the writes where that happens */

static char* bufor;
static int trwale;

static void nie(const char* co, const char* nazwa) {
  perror(nazwa);
  fprintf(stderr, "podloga: %s failed\n", co);
  exit(1);
}

static void czytaj(const char* nazwa) {
  int z = open(nazwa, O_RDONLY);
  if (z < 0) nie("open", nazwa);
  for (;;) {
    ssize_t n = read(z, bufor, BLOK);
    if (n < 0) nie("read", nazwa);
    if (n == 0) break;
  }
  close(z);
}

static void pisz(off_t ile, const char* nazwa) {
  int do_ = open(nazwa, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (do_ < 0) nie("open", nazwa);
  off_t zapisane = 0, przydzielone = 0, zaczete = 0;
  /* zgniotek claims nothing on a file system in memory, where a claim only fills pages with
   * zeros. */
  struct statfs fs;
  int przydzielaj = !(fstatfs(do_, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC));
  while (zapisane < ile) {
    size_t n = ile - zapisane < BLOK ? (size_t)(ile - zapisane) : BLOK;
    if (przydzielaj && zapisane + (off_t)n > przydzielone) {
      fallocate(do_, FALLOC_FL_KEEP_SIZE, zapisane, ZAPAS);
      przydzielone = zapisane + ZAPAS;
    }
    for (size_t w = 0; w < n;) {
      ssize_t k = write(do_, bufor + w, n - w);
      if (k <= 0) nie("write", nazwa);
      w += (size_t)k;
    }
    zapisane += (off_t)n;
    while (trwale && zaczete + (WSTECZ + 1) * ODCINEK <= zapisane) {
      sync_file_range(do_, zaczete, ODCINEK, SYNC_FILE_RANGE_WRITE);
      zaczete += ODCINEK;
    }
  }
  if (ftruncate(do_, zapisane) != 0) nie("ftruncate", nazwa);
  if (trwale && fdatasync(do_) != 0) nie("fdatasync", nazwa);
  close(do_);
}

int main(int argc, char** argv) {
  if (posix_memalign((void**)&bufor, 4096, BLOK) != 0) return 1;
  memset(bufor, '0', BLOK);
  int i = 1;
  if (i < argc && strcmp(argv[i], "-t") == 0) {
    trwale = 1;
    ++i;
  }
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "r") == 0 && i + 1 < argc) {
      czytaj(argv[++i]);
    } else if (strcmp(argv[i], "w") == 0 && i + 2 < argc) {
      pisz((off_t)strtoll(argv[i + 1], NULL, 10), argv[i + 2]);
      i += 2;
    } else {
      fprintf(stderr, "usage: podloga [-t] [r FILE | w SIZE TO] ...\n");
      return 2;
    }
  }
  if (trwale) {
    int katalog = open(".", O_RDONLY | O_DIRECTORY);
    if (katalog < 0 || fsync(katalog) != 0) nie("fsync", ".");
    close(katalog);
  }
  return 0;
}
