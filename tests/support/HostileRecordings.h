#pragma once
// Recordings made to hurt a reader, written into a folder: deflate bombs, a
// session at 1 Hz with millions of samples, a sparse 3 GB VCD, a CSV with
// times of +-9e6 s, a folder, a FIFO, and /dev/zero. Sessions are written
// with minizip a buffer at a time, so a bomb of 1000 MiB costs no memory
// here either.

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ruva::test {

// A session with the given metadata (its [device 1] section is added) and
// chunks of logic, each made by `fill` a MiB at a time: fill(buffer, mib)
// gives the bytes of MiB number mib.
inline bool WriteSession(const std::string& path, const std::string& device, std::size_t chunks,
                         std::size_t mibPerChunk,
                         const std::function<void(std::vector<char>&, std::size_t)>& fill,
                         int level = Z_BEST_COMPRESSION) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  auto add = [&](const std::string& name, const std::function<bool()>& body) {
    zip_fileinfo info{};
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              level, 1) != ZIP_OK)
      return false;
    const bool ok = body();
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
  };
  const std::string meta =
      "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n" + device;
  bool ok =
      add("version", [&] { return zipWriteInFileInZip(zip, "2", 1) == ZIP_OK; }) &&
      add("metadata", [&] {
        return zipWriteInFileInZip(zip, meta.data(), static_cast<unsigned>(meta.size())) == ZIP_OK;
      });
  std::vector<char> buffer(1 << 20);
  for (std::size_t c = 0; ok && c < chunks; ++c)
    ok = add("logic-1-" + std::to_string(c + 1), [&] {
      for (std::size_t m = 0; m < mibPerChunk; ++m) {
        fill(buffer, c * mibPerChunk + m);
        if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(buffer.size())) != ZIP_OK)
          return false;
      }
      return true;
    });
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline std::string EightProbes(const std::string& rate) {
  std::string s = "samplerate=" + rate + "\ntotal probes=8\n";
  for (int i = 1; i <= 8; ++i)
    s += "probe" + std::to_string(i) + "=D" + std::to_string(i - 1) + "\n";
  return s + "unitsize=1\n";
}

struct THostileFile {
  const char* name;
  std::string path;
};

// The folder the files are kept in between test processes: making the bombs
// takes a few seconds of deflating.
inline std::string HostileRecordingsDir() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ruva-hostile-recordings-" + std::to_string(::getuid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Makes the files in dir once; each is written under a passing name and
// renamed, so that test processes running at once never see half a file.
inline std::vector<THostileFile> HostileRecordings(
    const std::string& dir = HostileRecordingsDir()) {
  namespace fs = std::filesystem;
  auto at = [&](const char* n) { return (fs::path(dir) / n).string(); };
  const std::string passing = ".part" + std::to_string(::getpid());
  auto once = [&](const char* n, const std::function<void(const std::string&)>& make) {
    if (fs::exists(at(n))) return;
    make(at(n) + passing);
    std::error_code ec;
    fs::rename(at(n) + passing, at(n), ec);
  };
  const auto alternating = [](std::vector<char>& b, std::size_t) {
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i % 2 ? 0xFF : 0x00);
  };
  once("bomb-64MiB.sr",
       [&](const std::string& p) { WriteSession(p, EightProbes("1 MHz"), 1, 64, alternating); });
  once("bomb-1000MiB.sr",
       [&](const std::string& p) { WriteSession(p, EightProbes("1 MHz"), 4, 250, alternating); });
  once("huge-metadata.sr", [&](const std::string& p) {
    WriteSession(p, EightProbes("1 MHz") + std::string(3 << 20, ';') + "\n", 1, 1,
                 [](std::vector<char>& b, std::size_t) { std::fill(b.begin(), b.end(), 0); });
  });
  once("1Hz-10M-samples.sr", [&](const std::string& p) {
    WriteSession(p, EightProbes("1 Hz"), 2, 5, [](std::vector<char>& b, std::size_t m) {
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i + m) / 1000 % 2);
    });
  });
  once("sparse-3GB.vcd", [&](const std::string& p) {
    std::ofstream(p)
        << "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0\n0!\n";
    fs::resize_file(p, 3ull << 30);  // the rest reads as zeros, and takes no disk
  });
  // Written again each time, but whole under the passing name: the folder is
  // shared by every test process of the user, and one reading the file must
  // never see another's truncated copy.
  auto fresh = [&](const char* n, const char* text) {
    std::ofstream(at(n) + passing) << text;
    std::error_code ec;
    fs::rename(at(n) + passing, at(n), ec);
  };
  fresh("huge-times.csv", "Time [s],A,B\n-9000000.0,0,1\n0.5,1,0\n9000000.0,0,0\n");
  fresh("far-times.csv", "Time [s],A,B\n0,0,1\n0.000001,1,0\n9000000.0,0,0\n");
  fs::create_directories(at("folder.sr"));
  if (!fs::exists(at("fifo.vcd"))) ::mkfifo(at("fifo.vcd").c_str(), 0600);
  return {{"Bomb64MiB", at("bomb-64MiB.sr")},
          {"Bomb1000MiB", at("bomb-1000MiB.sr")},
          {"HugeMetadata", at("huge-metadata.sr")},
          {"OneHertz10MSamples", at("1Hz-10M-samples.sr")},
          {"Sparse3GBVcd", at("sparse-3GB.vcd")},
          {"CsvTimes9e6s", at("huge-times.csv")},
          {"CsvFarTimes", at("far-times.csv")},
          {"Folder", at("folder.sr")},
          {"Fifo", at("fifo.vcd")},
          {"DevZero", "/dev/zero"}};
}

}  // namespace ruva::test
