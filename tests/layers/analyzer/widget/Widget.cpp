// Fixture of the include check: a Qt include in a core folder, allowed every
// project folder it uses.
#include <QString>

#include "analyzer/low/Low.h"
