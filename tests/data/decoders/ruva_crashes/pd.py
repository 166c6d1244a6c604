import ctypes
from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_crashes'
    name = 'ruva_crashes'
    longname = 'Crashes its process after the first edge'

    def misbehave(self):
        ctypes.string_at(0)
