// The protocol decoder tests' main: before anything starts the decoder
// library, a copy of the misbehaving decoders of the test data
// (tests/data/decoders) goes on its search path, so every test of this
// program can reach them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ruva-srd-" + std::to_string(::getpid()));
  std::filesystem::copy(RUVA_TEST_DATA "/decoders", dir, std::filesystem::copy_options::recursive);
  ::setenv("SIGROKDECODE_DIR", dir.c_str(), 1);
  const int status = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
