// povvesk-export [--instanced] FILE [OUT]: an include file that povvesk wrote, as glTF
// 2.0 for any 3D tool. OUT is FILE with .glb in place of .inc by default; an OUT ending
// in .gltf gets the JSON form, with its buffer inside. The file is read a block at a
// time and the glTF written as it is made, so that a million spheres take little more
// memory than their own numbers. The output appears whole or not at all: it is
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
#include <vector>

#include "export/gltf_writer.h"
#include "export/include_reader.h"

namespace {

constexpr const char* me = "povvesk-export";

int usage(std::FILE* to, int status) {
  std::fprintf(to, "Usage: %s [--instanced] FILE [OUT]\n", me);
  if (to == stdout) {
    std::printf(
        "\nWrites FILE, an include file written by povvesk, as glTF 2.0: binary into OUT\n"
        "(by default FILE with .glb in place of .inc), or as .gltf when OUT ends so.\n"
        "\n"
        "      --instanced  one node for each texture, its spheres drawn as instances\n"
        "                   (EXT_mesh_gpu_instancing), for three.js and recent tools;\n"
        "                   without it a node for each sphere, which every tool reads\n"
        "The manual: man povvesk-export\n");
  }
  return status;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Writes to a file descriptor; after a failure it writes no more and keeps the reason.
class file_sink : public povvesk::exporter::byte_sink {
 public:
  explicit file_sink(int fd) : fd_(fd) {}
  void write(const char* data, std::size_t size) override {
    while (failure_.empty() && size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure_ = n < 0 ? std::strerror(errno) : "nothing written";
        return;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      written_ += static_cast<std::size_t>(n);
    }
  }
  const std::string& failure() const { return failure_; }
  std::size_t written() const { return written_; }

 private:
  int fd_;
  std::string failure_;
  std::size_t written_ = 0;
};

// Writes what `make` sends to its sink into a new file beside `out`, then renames it to
// `out`; on a failure nothing is left but what `out` held before. Returns "" or the
// reason it failed; `bytes` is the size written.
template <typename Make>
std::string write_whole(const std::string& out, Make make, std::size_t& bytes) {
  // A new file of its own (O_EXCL), with the permissions the umask gives any new file.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = out + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (fd < 0) return std::strerror(errno);
  file_sink sink(fd);
  make(sink);
  if (!sink.failure().empty()) {
    close(fd);
    unlink(temporary.c_str());
    return sink.failure();
  }
  if (close(fd) != 0 || std::rename(temporary.c_str(), out.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return why;
  }
  bytes = sink.written();
  return "";
}

// The packing in `file`, read a block at a time. Returns "" or the reason it could not
// be read; a file that is not povvesk's is a read_error.
std::string read_packing(const std::string& file, povvesk::exporter::packing& p) {
  using namespace povvesk::exporter;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat about {};
  const bool known = fstat(fd, &about) == 0;
  if (!known || S_ISDIR(about.st_mode)) {
    const std::string why = known ? "it is a folder" : std::strerror(errno);
    close(fd);
    return why;
  }
  try {
    file_lines lines(fd);
    p = read_include_file(lines);
  } catch (const input_error& e) {
    close(fd);
    return e.what();
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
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
  gltf_nodes nodes = gltf_nodes::each_sphere;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--instanced") == 0) {
      nodes = gltf_nodes::instanced;
    } else if (argv[i][0] == '-' || argv[i][0] == '\0') {
      return usage(stderr, 2);
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (names.empty() || names.size() > 2) return usage(stderr, 2);
  const std::string& file = names[0];
  std::string out;
  if (names.size() == 2) {
    out = names[1];
  } else {
    out = ends_with(file, ".inc") ? file.substr(0, file.size() - 4) + ".glb" : file + ".glb";
  }
  const bool text = ends_with(out, ".gltf");
  if (!text && !ends_with(out, ".glb")) {
    std::fprintf(stderr, "%s: %s: the output's name must end in .glb or .gltf\n", me, out.c_str());
    return 2;
  }

  packing p;
  try {
    if (const std::string why = read_packing(file, p); !why.empty()) {
      std::fprintf(stderr, "%s: can't read %s: %s\n", me, file.c_str(), why.c_str());
      return 1;
    }
  } catch (const read_error& e) {
    std::fprintf(stderr, "%s: %s:%d: %s\n", me, file.c_str(), e.line, e.what());
    return 1;
  }
  if (nodes == gltf_nodes::instanced && !fits_instanced(p)) {
    std::fprintf(stderr,
                 "%s: %s: a sphere lies beyond what the instances' floats hold; "
                 "export it without --instanced\n",
                 me, file.c_str());
    return 1;
  }
  std::size_t bytes = 0;
  const auto make = [&](byte_sink& sink) {
    write_gltf(p, text ? gltf_format::text : gltf_format::binary, nodes, sink);
  };
  if (const std::string why = write_whole(out, make, bytes); !why.empty()) {
    std::fprintf(stderr, "%s: can't write %s: %s\n", me, out.c_str(), why.c_str());
    return 1;
  }
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::fprintf(stderr, "%s: wrote %s: %s, %s, %s\n", me, out.c_str(),
               count(p.spheres.size(), "sphere").c_str(),
               count(p.textures.size(), "texture").c_str(), count(bytes, "byte").c_str());
  return 0;
}

}  // namespace

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's export: FILE in the module's memory file system, written to FILE.glb there,
// instanced for the page's own 3D view when `instanced` is not 0.
extern "C" EMSCRIPTEN_KEEPALIVE int povvesk_export_page(const char* file, int instanced) {
  char name[] = "povvesk-export";
  char option[] = "--instanced";
  char* args[] = {name, const_cast<char*>(file), instanced ? option : nullptr, nullptr};
  return run(instanced ? 3 : 2, args);
}
#else
int main(int argc, char** argv) {
  return run(argc, argv);
}
#endif
