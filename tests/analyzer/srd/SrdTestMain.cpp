// The protocol decoder tests' main: before anything starts the decoder
// library, a folder with a decoder that raises inside decode() goes on its
// search path, and one whose decode() returns, and the misbehaving decoders
// of the test data (tests/data/decoders), so every test of this program can
// reach them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analyzer/srd/RaisingDecoder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ruva-srd-" + std::to_string(::getpid()));
  ruva::test::WriteRaisingDecoder(dir);
  ruva::test::WriteReturningDecoder(dir);
  std::filesystem::copy(RUVA_TEST_DATA "/decoders", dir, std::filesystem::copy_options::recursive);
  ::setenv("SIGROKDECODE_DIR", dir.c_str(), 1);
  const int status = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
