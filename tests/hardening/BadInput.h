#pragma once
// Malformed inputs for the bad-input tables: files of every wrong kind, a
// FIFO that notices being opened, a sound capture file to set them against,
// and a snapshot of a folder to prove that nothing in it changed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "analyzer/acquisition/AnalyzerState.h"
#include "analyzer/files/CaptureRecord.h"

namespace ruva::test {

enum class EBadKind { Empty, Cut, Oversized, Random, Directory, Fifo, Device };

inline const char* BadKindName(EBadKind k) {
  switch (k) {
    case EBadKind::Empty:
      return "empty";
    case EBadKind::Cut:
      return "cut";
    case EBadKind::Oversized:
      return "oversized";
    case EBadKind::Random:
      return "random";
    case EBadKind::Directory:
      return "directory";
    case EBadKind::Fifo:
      return "fifo";
    case EBadKind::Device:
      return "device";
  }
  return "?";
}

inline constexpr EBadKind kAllBadKinds[] = {
    EBadKind::Empty,     EBadKind::Cut,  EBadKind::Oversized, EBadKind::Random,
    EBadKind::Directory, EBadKind::Fifo, EBadKind::Device};

inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A FIFO with no writer: whoever opens it for reading blocks for good. A
// helper thread watches for a reader and lets it go (with end of file), so a
// program that wrongly opens it is caught instead of hanging the test.
class TWatchedFifo {
 public:
  explicit TWatchedFifo(std::string path) : m_path(std::move(path)) {
    ::mkfifo(m_path.c_str(), 0644);
    m_thread = std::thread([this] {
      while (!m_stop) {
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {  // only succeeds while a reader has it open
          m_opened = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~TWatchedFifo() {
    m_stop = true;
    m_thread.join();
  }
  TWatchedFifo(const TWatchedFifo&) = delete;
  bool Opened() const { return m_opened; }

 private:
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_opened{false};
  std::thread m_thread;
};

// Puts a bad thing of the kind at path. good is what a sound file would hold
// (Cut keeps a third of it); the oversized and random files begin with first.
// A device is a symbolic link to /dev/null: whatever replaces or renames it
// touches the link, never the device itself.
inline std::unique_ptr<TWatchedFifo> MakeBad(EBadKind kind, const std::string& path,
                                             const std::string& good, char first) {
  namespace fs = std::filesystem;
  switch (kind) {
    case EBadKind::Empty:
      WriteBytes(path, "");
      break;
    case EBadKind::Cut:
      WriteBytes(path, good.substr(0, good.size() / 3));
      break;
    case EBadKind::Oversized:
      WriteBytes(path, first + std::string(1 << 20, first));
      break;
    case EBadKind::Random:
      WriteBytes(path, first + RandomBytes(4095, 9));
      break;
    case EBadKind::Directory:
      fs::create_directory(path);
      WriteBytes(path + "/inside", "x");
      break;
    case EBadKind::Fifo:
      return std::make_unique<TWatchedFifo>(path);
    case EBadKind::Device:
      fs::create_symlink("/dev/null", path);
      break;
  }
  return nullptr;
}

// A capture file with every field in range: all cursors and the view over
// the whole buffer.
inline std::string GoodCaptureRecord() {
  ruva::analyzer::TAnalyzerState s;
  s.Cursor2 = ruva::analyzer::kSampleCount - 1;
  s.ViewLast = ruva::analyzer::kSampleCount - 1;
  const auto bytes = ruva::analyzer::files::BuildCaptureRecord(s, {"XXXXXXXX", 5, 1});
  return {bytes.begin(), bytes.end()};
}

// Every entry under folder: its type, and a regular file's bytes.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const auto rel = fs::relative(it->path(), folder).string();
    const auto st = it->symlink_status();
    if (fs::is_symlink(st)) {
      out[rel] = "link " + fs::read_symlink(it->path()).string();
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(it->path(), std::ios::binary);
      out[rel] = "file " +
                 std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      out[rel] = "type " + std::to_string(static_cast<int>(st.type()));
    }
  }
  return out;
}

}  // namespace ruva::test
