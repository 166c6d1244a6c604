# What the test decoders that misbehave on purpose share: one channel, one
# annotation class; decode() waits for the first edge, annotates it, then
# does what the decoder's misbehave() does.
import sigrokdecode as srd

class EdgeDecoder(srd.Decoder):
    api_version = 3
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
        self.misbehave()
