#include "timbrale/setup.h"

// Placeholder until the set-up screen is built.
void dogens() {}
