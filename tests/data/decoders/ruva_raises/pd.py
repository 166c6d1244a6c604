import sys
from ruva_misbehaving import EdgeDecoder

class Decoder(EdgeDecoder):
    id = 'ruva_raises'
    name = 'Raises'
    longname = 'Raises on the first edge'

    def misbehave(self):
        print('decoder noise on stdout')
        sys.stderr.write('decoder noise on stderr\n')
        raise ValueError('broken on purpose')
