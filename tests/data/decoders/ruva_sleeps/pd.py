import time
from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_sleeps'
    name = 'Sleeps'
    longname = 'Sleeps after the first edge'
    desc = 'A decoder that takes its time.'

    def misbehave(self):
        time.sleep(1.5)
