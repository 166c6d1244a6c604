import os
from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_aborts'
    name = 'ruva_aborts'
    longname = 'Aborts its process after the first edge'

    def misbehave(self):
        os.abort()
