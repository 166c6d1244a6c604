# A test decoder that misbehaves on purpose: Raises after the first edge.
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'ruva_fails'
    name = 'ruva_fails'
    longname = 'Raises after the first edge'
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
        raise RuntimeError('failed on purpose')
