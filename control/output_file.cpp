#include "control/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace povvesk {

namespace {

// The path that the chain of symbolic links at `path` ends in: the path itself when it
// is no link, or a link whose target does not exist yet (a dangling link names the file
// to create). Empty for a chain longer than the system would follow.
std::string final_target(std::string path) {
  for (int links = 0; links <= 40; ++links) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
    const std::string next(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    path = next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
  }
  return {};
}

// The folder that holds `path`.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Blocks, while it lives, the signals that would end the program from outside (those
// it catches only note the stop; the others would end it at once), so that none comes
// between the temporary file's creation and its rename or removal. They come after.
class held_signals {
 public:
  held_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                    SIGPROF}) {
      sigaddset(&held, sig);
    }
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~held_signals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  held_signals(const held_signals&) = delete;
  held_signals& operator=(const held_signals&) = delete;

 private:
  sigset_t saved_;
};

// Ignores, while it lives, the signal that a pipe with no reader left sends: the write
// then fails with its reason, which is reported, instead of ending the program unsaid.
class ignored_broken_pipe {
 public:
  ignored_broken_pipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~ignored_broken_pipe() { sigaction(SIGPIPE, &saved_, nullptr); }
  ignored_broken_pipe(const ignored_broken_pipe&) = delete;
  ignored_broken_pipe& operator=(const ignored_broken_pipe&) = delete;

 private:
  struct sigaction saved_ {};
};

// Writes into the stream and makes sure all of it reached the file: every write, the
// flush, the sync (when `sync`) and the close. On failure errno tells the first step's
// reason (a write that failed without one counts as an input/output error).
bool write_through(std::FILE* stream, const std::function<bool(std::FILE*)>& write, bool sync) {
  int reason = 0;
  errno = 0;
  if (!write(stream) || std::ferror(stream)) reason = errno != 0 ? errno : EIO;
  if (std::fflush(stream) != 0 && reason == 0) reason = errno;
  if (reason == 0 && sync && fsync(fileno(stream)) != 0) reason = errno;
  if (std::fclose(stream) != 0 && reason == 0) reason = errno;
  errno = reason;
  return reason == 0;
}

// Writes through a stream on the open descriptor `fd`, which it closes; `usable` false
// (its set-up failed, errno saying why) closes it unwritten.
bool write_descriptor(int fd, bool usable, const std::function<bool(std::FILE*)>& write) {
  std::FILE* stream = usable ? fdopen(fd, "w") : nullptr;
  if (stream == nullptr) {
    const int reason = errno;
    close(fd);
    errno = reason;
    return false;
  }
  const ignored_broken_pipe ignored;
  return write_through(stream, write, false);
}

// A device or a pipe, written as it is. A pipe that nobody reads cannot be written: it
// is told at once, not waited for.
bool write_in_place(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  return write_descriptor(fd, flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0, write);
}

// Standard output, written through a duplicate of its descriptor so that closing the
// stream leaves it open; its flags are shared with whoever gave it, so they stay.
bool write_standard_output(const std::function<bool(std::FILE*)>& write) {
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return false;
  std::fflush(stdout);
  return write_descriptor(fd, true, write);
}

// Whether standard output is open for writing; errno says why not.
bool standard_output_writable() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return false;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return false;
  }
  return true;
}

// Whether `name` leads (through its links, as opening it would) to something that
// exists and is neither a regular file nor a folder. /dev/stdout and /dev/fd/N lead
// to a pipe or a terminal that only the system can follow: their links read as
// "pipe:[N]", which names nothing in the folder.
bool leads_to_special(const char* name, struct stat& st) {
  return stat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The file that check_output created: its name and identity. Empty when there is none.
char created_name[PATH_MAX];
dev_t created_device = 0;
ino_t created_inode = 0;

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool is_standard_output(const char* name) {
  return std::strcmp(name, "-") == 0;
}

bool check_output(const char* name) {
  created_name[0] = '\0';
  if (is_standard_output(name)) return standard_output_writable();
  struct stat st {};
  // A FIFO is not opened: that would wait for its reader, or count as one.
  if (leads_to_special(name, st)) return faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
  bool created = true;
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return false;
  if (created && std::strlen(name) < sizeof created_name && fstat(fd, &st) == 0) {
    std::memcpy(created_name, name, std::strlen(name) + 1);
    created_device = st.st_dev;
    created_inode = st.st_ino;
  }
  close(fd);
  return true;
}

void remove_created_output() {
  if (created_name[0] == '\0') return;
  struct stat st {};
  if (lstat(created_name, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == created_device &&
      st.st_ino == created_inode && st.st_size == 0) {
    unlink(created_name);
  }
  created_name[0] = '\0';
}

void keep_created_output() {
  created_name[0] = '\0';
}

bool check_output_untouched(const char* name) {
  if (is_standard_output(name)) return standard_output_writable();
  struct stat special {};
  if (leads_to_special(name, special)) return faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
  const std::string path = final_target(name);
  if (path.empty()) {
    errno = ELOOP;
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  }
  if (errno != ENOENT) return false;
  return faccessat(AT_FDCWD, folder_of(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool replace_output(const char* name, const std::function<bool(std::FILE*)>& write) {
  if (is_standard_output(name)) return write_standard_output(write);
  struct stat special {};
  if (leads_to_special(name, special)) return write_in_place(name, write);
  const std::string path = final_target(name);
  if (path.empty()) {
    errno = ELOOP;
    return false;
  }
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return write_in_place(path, write);
  // A name that leads to a file which its links' text does not name (/dev/stdout into
  // a file already removed, or one that has no name): that file, as it is.
  struct stat reached {};
  if (stat(name, &reached) == 0 &&
      (!exists || reached.st_dev != st.st_dev || reached.st_ino != st.st_ino)) {
    return write_in_place(name, write);
  }
  const held_signals held;

  const std::string folder = folder_of(path);
  std::string temp = folder + "/.povvesk-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  if (exists) {
    // The owner where the system lets (root); a change of owner clears the set-id bits,
    // so the mode comes after it.
    (void)!fchown(fd, st.st_uid, st.st_gid);
    ok = fchmod(fd, st.st_mode & 07777) == 0;
  } else {
    ok = fchmod(fd, creation_mode()) == 0;
  }
  std::FILE* stream = ok ? fdopen(fd, "w") : nullptr;
  if (stream == nullptr) {
    const int reason = errno;
    close(fd);
    errno = reason;
    ok = false;
  }
  ok = ok && write_through(stream, write, true);
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int reason = errno;
    unlink(temp.c_str());
    errno = reason;
    return false;
  }
  // The new name on the disk too, as far as the folder lets itself be synced.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace povvesk
