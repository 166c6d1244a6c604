from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_fails'
    name = 'ruva_fails'
    longname = 'Raises after the first edge'

    def misbehave(self):
        raise RuntimeError('failed on purpose')
