#pragma once
// The start-up sequence, run on the window's first activation: caption, link,
// working values, reset pulse, the default pulse of 500 us high and 500 us low,
// the locks (Pw) and the display (Ti).

namespace ruva::pulsegen {

class TForm1;

void RunStartup(TForm1& f);

}  // namespace ruva::pulsegen
