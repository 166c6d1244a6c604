#pragma once
// A decoder for the library's search path that prints on stdout and stderr
// and then raises inside decode(), after its first annotation.

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ruva::test {

inline constexpr const char* kRaisingDecoderId = "ruva_raises";

inline void WriteRaisingDecoder(const std::filesystem::path& searchDir) {
  const auto dir = searchDir / kRaisingDecoderId;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "__init__.py") << "from .pd import Decoder\n";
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

}  // namespace ruva::test
