#pragma once
// The timing model's view of the generator window: the value fields, the unit
// captions, Label1, START and the lock buttons of a TForm1.

#include <memory>

#include "pulsegen/PulseView.h"

class QColor;

namespace ruva::pulsegen {

class TForm1;

std::unique_ptr<IPulseView> MakeFormView(TForm1& form);

QColor FieldColor(EFieldColor c);

}  // namespace ruva::pulsegen
