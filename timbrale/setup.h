// The generation set-up screen.
#pragma once

// Shows the set-up screen until the user leaves it.
void dogens();
