# A test decoder that misbehaves on purpose: Crashes its process after the first edge.
import ctypes
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'ruva_crashes'
    name = 'ruva_crashes'
    longname = 'Crashes its process after the first edge'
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
        ctypes.string_at(0)
