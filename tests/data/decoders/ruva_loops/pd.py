from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_loops'
    name = 'ruva_loops'
    longname = 'Never returns after the first edge'

    def misbehave(self):
        while True:
            pass
