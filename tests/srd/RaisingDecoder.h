/*
 * Writes small Python decoder packages into a folder that sigrokdecode can search. Each writer
 * makes a subfolder named after its decoder id, with an __init__.py that exports the class and a
 * pd.py that defines it. Both decoders wait for one edge on their single channel and put one
 * annotation; they differ in how decode() ends. The files have to be on disk before the library is
 * asked to load the decoder.
 */
#pragma once
// A decoder for the library's search path that prints on stdout and stderr
// and then raises inside decode(), after its first annotation.

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ruva::test {

// Doubles as the folder name, and so as the Python module name. The script below spells the id out
// again, so change both together.
inline constexpr const char* kRaisingDecoderId = "ruva_raises";

inline void WriteRaisingDecoder(const std::filesystem::path& searchDir) {
  const auto dir = searchDir / kRaisingDecoderId;
  std::filesystem::create_directories(dir);
  // Each stream is a temporary, so its file is flushed and closed at the end of the statement.
  std::ofstream(dir / "__init__.py") << "from .pd import Decoder\n";
  // 'e' matches a rising or falling edge of channel 0. The put comes before the raise, so the
  // annotation is already out when the fault happens.
  std::ofstream(dir / "pd.py") << R"(import sys
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'ruva_raises'
    name = 'Raises'
    longname = 'Raises on the first edge'
    desc = 'A decoder that fails on purpose.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = ({'id': 'd', 'name': 'D', 'desc': 'Data'},)
    annotations = (('edge', 'Edge'),)

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        self.wait({0: 'e'})
        self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['First edge', 'E']])
        print('decoder noise on stdout')
        sys.stderr.write('decoder noise on stderr\n')
        raise ValueError('broken on purpose')
)";
}

// A decoder whose decode() returns after its first annotation, as one that
// has seen all it wants does: not a fault.
inline constexpr const char* kReturningDecoderId = "ruva_returns";

inline void WriteReturningDecoder(const std::filesystem::path& searchDir) {
  const auto dir = searchDir / kReturningDecoderId;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "__init__.py") << "from .pd import Decoder\n";
  // The ctypes import runs as the module loads, so loading also needs the interpreter to find its
  // compiled modules.
  std::ofstream(dir / "pd.py") << R"(import sigrokdecode as srd
import ctypes  # an extension module of the interpreter's own

class Decoder(srd.Decoder):
    api_version = 3
    id = 'ruva_returns'
    name = 'Returns'
    longname = 'Returns after the first edge'
    desc = 'A decoder that ends early.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = ({'id': 'd', 'name': 'D', 'desc': 'Data'},)
    annotations = (('edge', 'Edge'),)

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        self.wait({0: 'e'})
        self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['First edge', 'E']])
)";
}

}  // namespace ruva::test
