import ctypes  # an extension module of the interpreter's own
from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_returns'
    name = 'Returns'
    longname = 'Returns after the first edge'
    desc = 'A decoder that ends early.'

    def misbehave(self):
        pass
