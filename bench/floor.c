/* The least work the operating system must do for one rewrite of a list file, as a yardstick
 * for the benchmark: open and read the file, write a temporary file beside it, fsync it, rename
 * it over the file, fsync the directory. Nothing else: no parsing, no formatting, no locking;
 * the content goes back unchanged. Built statically by run.sh.
 *
 *   floor read-replace FILE   what hs_eintrag, hs2_eintrag and config ask of the system
 *   floor replace FILE        what hs_reset asks of it (a fresh file of 3,700 bytes, no read)
 *   floor stat FILE           what hs_check asks of it when the file is there
 *
 * Exits 0 on success, 1 on any failed call. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h> /* rename */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kFreshSize = 3700 };

static int write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

/* The whole file in one malloc'd buffer of its size (plus one byte to see the end). */
static char *read_file(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  size_t capacity = (size_t)st.st_size + 1;
  char *data = malloc(capacity);
  if (data == NULL) return NULL;
  size_t filled = 0;
  for (;;) {
    if (filled == capacity) {
      capacity *= 2;
      data = realloc(data, capacity);
      if (data == NULL) return NULL;
    }
    ssize_t n = read(fd, data + filled, capacity - filled);
    if (n < 0) return NULL;
    if (n == 0) break;
    filled += (size_t)n;
  }
  close(fd);
  *size = filled;
  return data;
}

int main(int argc, char **argv) {
  if (argc != 3) return 1;
  const char *mode = argv[1];
  const char *path = argv[2];
  struct stat st;
  if (strcmp(mode, "stat") == 0) return stat(path, &st) == 0 ? 0 : 1;

  char *content;
  size_t size = 0;
  if (strcmp(mode, "read-replace") == 0) {
    content = read_file(path, &size);
    if (content == NULL) return 1;
  } else if (strcmp(mode, "replace") == 0) {
    static char fresh[kFreshSize];
    memset(fresh, '&', sizeof fresh);
    content = fresh;
    size = sizeof fresh;
  } else {
    return 1;
  }

  const char *slash = strrchr(path, '/');
  const size_t dir_len = slash ? (size_t)(slash - path) : 0;
  char dir[4096];
  char temp[4096];
  if (dir_len + 32 > sizeof temp) return 1;
  memcpy(dir, path, dir_len);
  strcpy(dir + dir_len, dir_len ? "" : ".");
  memcpy(temp, dir, dir_len);
  strcpy(temp + dir_len, dir_len ? "/.floor-XXXXXX" : ".floor-XXXXXX");

  int out = mkstemp(temp);
  if (out < 0) return 1;
  if (write_all(out, content, size) != 0 || fsync(out) != 0 || close(out) != 0) return 1;
  if (rename(temp, path) != 0) return 1;
  int d = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0 || fsync(d) != 0) return 1;
  close(d);
  return 0;
}
