// povvesk-export FILE [OUT]: an include file that povvesk wrote, as glTF 2.0 for any 3D
// tool. OUT is FILE with .glb in place of .inc by default; an OUT ending in .gltf gets
// the JSON form, with its buffer inside. The output appears whole or not at all: it is
// written beside OUT under a temporary name and renamed at the end.
//
// The web page's "Download .glb" runs this same command, built as WebAssembly, on the
// page's in-memory copy of the file it wrote: povvesk_export_page below.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/gltf_writer.h"
#include "export/include_reader.h"

namespace {

constexpr const char* me = "povvesk-export";

int usage(std::FILE* to, int status) {
  std::fprintf(to, "Usage: %s FILE [OUT]\n", me);
  if (to == stdout) {
    std::printf(
        "\nWrites FILE, an include file written by povvesk, as glTF 2.0: binary into OUT\n"
        "(by default FILE with .glb in place of .inc), or as .gltf when OUT ends so.\n"
        "The manual: man povvesk-export\n");
  }
  return status;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The whole of `file` into `content`. Returns "" or the reason it failed.
std::string read_whole(const std::string& file, std::string& content) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat about {};
  const bool known = fstat(fd, &about) == 0;
  if (!known || S_ISDIR(about.st_mode)) {
    const std::string why = known ? "it is a folder" : std::strerror(errno);
    close(fd);
    return why;
  }
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = std::strerror(errno);
      close(fd);
      return why;
    }
    if (n == 0) break;
    content.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return "";
}

// Writes `bytes` to a new file beside `out`, then renames it to `out`; on a failure
// nothing is left but what `out` held before. Returns "" or the reason it failed.
std::string write_whole(const std::string& out, const std::string& bytes) {
  // A new file of its own (O_EXCL), with the permissions the umask gives any new file.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = out + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (fd < 0) return std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      close(fd);
      unlink(temporary.c_str());
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0 || std::rename(temporary.c_str(), out.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return why;
  }
  return "";
}

int run(int argc, char** argv) {
  using namespace povvesk::exporter;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return usage(stdout, 0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", me, POVVESK_VERSION);
    return 0;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '-' || argv[1][0] == '\0' ||
      (argc == 3 && (argv[2][0] == '-' || argv[2][0] == '\0'))) {
    return usage(stderr, 2);
  }
  const std::string file = argv[1];
  std::string out;
  if (argc == 3) {
    out = argv[2];
  } else {
    out = ends_with(file, ".inc") ? file.substr(0, file.size() - 4) + ".glb" : file + ".glb";
  }
  const bool text = ends_with(out, ".gltf");
  if (!text && !ends_with(out, ".glb")) {
    std::fprintf(stderr, "%s: %s: the output's name must end in .glb or .gltf\n", me, out.c_str());
    return 2;
  }

  std::string content;
  if (const std::string why = read_whole(file, content); !why.empty()) {
    std::fprintf(stderr, "%s: can't read %s: %s\n", me, file.c_str(), why.c_str());
    return 1;
  }
  packing p;
  try {
    p = read_include_file(content);
  } catch (const read_error& e) {
    std::fprintf(stderr, "%s: %s:%d: %s\n", me, file.c_str(), e.line, e.what());
    return 1;
  }
  const std::string bytes = write_gltf(p, text ? gltf_format::text : gltf_format::binary);
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: can't write %s: the glTF could not be made\n", me, out.c_str());
    return 1;
  }
  if (const std::string why = write_whole(out, bytes); !why.empty()) {
    std::fprintf(stderr, "%s: can't write %s: %s\n", me, out.c_str(), why.c_str());
    return 1;
  }
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::fprintf(stderr, "%s: wrote %s: %s, %s, %s\n", me, out.c_str(),
               count(p.spheres.size(), "sphere").c_str(),
               count(p.textures.size(), "texture").c_str(), count(bytes.size(), "byte").c_str());
  return 0;
}

}  // namespace

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's export: FILE in the module's memory file system, written to FILE.glb there.
extern "C" EMSCRIPTEN_KEEPALIVE int povvesk_export_page(const char* file) {
  char name[] = "povvesk-export";
  char* args[] = {name, const_cast<char*>(file), nullptr};
  return run(2, args);
}
#else
int main(int argc, char** argv) {
  return run(argc, argv);
}
#endif
