// The readers of RUVA.CFG and RUVA.PORTS on any file content.
//   RUVA.CFG: the first byte, nothing for an empty file; writing a port and
//   reading it back gives that port, whatever the old content was.
//   RUVA.PORTS: every port number names a device, 0..3 one without control
//   characters, 4..255 none; setting a line and reading it back gives the
//   device, and the other ports keep theirs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "link/LinkConfig.h"
#include "link/PortMap.h"
#include "tests/fuzz/FuzzBytes.h"

using namespace ruva::link;

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/ruva-fuzz-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    RUVA_FUZZ_CHECK(dir != nullptr);
    return std::string(dir) + "/RUVA.CFG";
  }();
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  RUVA_FUZZ_CHECK(f != nullptr);
  RUVA_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  RUVA_FUZZ_CHECK(std::fclose(f) == 0);
}

bool Printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ruva::fuzz::TFuzzBytes in(data, size);
  const std::uint8_t port = in.Byte();
  const std::string device(in.Counted());
  const std::string content(in.Rest());

  const std::string& cfg = ScratchPath();
  WriteFile(cfg, content);
  const auto read = ReadLinkConfigFile(cfg);
  RUVA_FUZZ_CHECK(read.has_value() == !content.empty());
  if (read) RUVA_FUZZ_CHECK(*read == static_cast<std::uint8_t>(content[0]));
  RUVA_FUZZ_CHECK(WriteLinkConfigFile(cfg, port));
  RUVA_FUZZ_CHECK(ReadLinkConfigFile(cfg) == port);

  for (int p = 0; p < 256; p += (p < 8 ? 1 : 37)) {
    const auto name = PortDeviceFromMap(static_cast<std::uint8_t>(p), content);
    RUVA_FUZZ_CHECK(name.has_value() == (p < 4));
    if (name) RUVA_FUZZ_CHECK(!name->empty() && Printable(*name));
  }

  // A device that the map can hold: one printable line without blanks at its ends.
  const bool storable = !device.empty() && device.size() <= kMaxPortMapLine && Printable(device) &&
                        device.front() != ' ' && device.back() != ' ' && device.front() != '\t' &&
                        device.back() != '\t';
  if (port < 4 && storable) {
    const std::string map = WithPortDevice(content, port, device);
    RUVA_FUZZ_CHECK(PortDeviceFromMap(port, map) == device);
    for (std::uint8_t other = 0; other < 4; ++other) {
      if (other == port) continue;
      const auto before = PortDeviceFromMap(other, content);
      RUVA_FUZZ_CHECK(PortDeviceFromMap(other, map) == before);
    }
    WriteFile(cfg, map);
    RUVA_FUZZ_CHECK(PortDevice(port, cfg) == device);
  }
  return 0;
}
