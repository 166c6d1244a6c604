#pragma once
// Decoders for the library's search path that misbehave on purpose.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ruva::test {

// A package `id` holding a one-channel decoder of one annotation class; its
// decode() waits for the first edge, annotates it and goes on with `tail`.
inline void WriteEdgeDecoder(const std::filesystem::path& searchDir, const std::string& id,
                             const std::string& imports, const std::string& name,
                             const std::string& longname, const std::string& desc,
                             const std::string& tail) {
  const auto dir = searchDir / id;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "__init__.py") << "from .pd import Decoder\n";
  std::ofstream(dir / "pd.py") << imports << R"(
class Decoder(srd.Decoder):
    api_version = 3
    id = ')" << id << R"('
    name = ')" << name << R"('
    longname = ')" << longname << R"('
    desc = ')" << desc << R"('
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
)" << tail;
}

// Prints on stdout and stderr and then raises inside decode(), after its
// first annotation.
inline constexpr const char* kRaisingDecoderId = "ruva_raises";

inline void WriteRaisingDecoder(const std::filesystem::path& searchDir) {
  WriteEdgeDecoder(searchDir, kRaisingDecoderId, "import sys\nimport sigrokdecode as srd\n",
                   "Raises", "Raises on the first edge", "A decoder that fails on purpose.",
                   R"(        print('decoder noise on stdout')
        sys.stderr.write('decoder noise on stderr\n')
        raise ValueError('broken on purpose')
)");
}

// A decoder whose decode() returns after its first annotation, as one that
// has seen all it wants does: not a fault.
inline constexpr const char* kReturningDecoderId = "ruva_returns";

inline void WriteReturningDecoder(const std::filesystem::path& searchDir) {
  WriteEdgeDecoder(searchDir, kReturningDecoderId,
                   "import sigrokdecode as srd\n"
                   "import ctypes  # an extension module of the interpreter's own\n",
                   "Returns", "Returns after the first edge", "A decoder that ends early.", "");
}

}  // namespace ruva::test
