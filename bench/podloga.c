/* The tighter floor of the benchmark: the reads and writes of an operation and nothing else,
 * with 1 MiB buffers aligned to a page (so to every offset they serve) and the same disk
 * claims as zgniotek: 16 MiB ahead of the writes, and what the file did not take given back
 * when it is closed.
 *
 *   podloga r FILE ...        reads FILE to its end
 *   podloga c FROM TO ...     copies FROM to a new file TO
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define BLOK (1 << 20)            /* bytes of one read or write */
#define ZAPAS ((off_t)16 << 20)   /* bytes of disk claimed ahead of the writes */

static char* bufor;

static void nie(const char* co, const char* nazwa) {
  perror(nazwa);
  fprintf(stderr, "podloga: %s failed\n", co);
  exit(1);
}

/* Reads `nazwa` to its end; if `do_` is not negative, writes every block there too. */
static void przepisz(const char* nazwa, int do_) {
  int z = open(nazwa, O_RDONLY);
  if (z < 0) nie("open", nazwa);
  off_t zapisane = 0, przydzielone = 0;
  for (;;) {
    ssize_t n = read(z, bufor, BLOK);
    if (n < 0) nie("read", nazwa);
    if (n == 0) break;
    if (do_ >= 0) {
      if (zapisane + n > przydzielone) {
        fallocate(do_, FALLOC_FL_KEEP_SIZE, zapisane, ZAPAS);
        przydzielone = zapisane + ZAPAS;
      }
      for (ssize_t w = 0; w < n;) {
        ssize_t k = write(do_, bufor + w, (size_t)(n - w));
        if (k <= 0) nie("write", nazwa);
        w += k;
      }
      zapisane += n;
    }
  }
  close(z);
  if (do_ >= 0) {
    if (ftruncate(do_, zapisane) != 0) nie("ftruncate", nazwa);
    close(do_);
  }
}

int main(int argc, char** argv) {
  if (posix_memalign((void**)&bufor, 4096, BLOK) != 0) return 1;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "r") == 0 && i + 1 < argc) {
      przepisz(argv[++i], -1);
    } else if (strcmp(argv[i], "c") == 0 && i + 2 < argc) {
      int do_ = open(argv[i + 2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (do_ < 0) nie("open", argv[i + 2]);
      przepisz(argv[i + 1], do_);
      i += 2;
    } else {
      fprintf(stderr, "usage: podloga [r FILE | c FROM TO] ...\n");
      return 2;
    }
  }
  return 0;
}
