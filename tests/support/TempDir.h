/*
 * Makes a randomly named folder under the system temp directory on construction and deletes it
 * with its contents on destruction; the file helpers resolve names against that folder.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

namespace ruva::test {

// The names in a folder, links included (not followed).
inline std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

class TTempDir {
 public:
  TTempDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() /
             ("ruva-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
  }
  ~TTempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the test process.
    std::filesystem::remove_all(m_path, ec);
  }
  std::string Path() const { return m_path.string(); }
  std::string Name() const { return m_path.filename().string(); }
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so a following Read sees the
    // bytes; earlier content is replaced.
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Follows links, so a dangling link gives false here though Listing names it.
  bool Exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }

 private:
  std::filesystem::path m_path;
};

}  // namespace ruva::test
