#pragma once

// Registers, for the main window's menu, the services of the exchange and the
// form openers of every library above the core. The program calls it once at
// start-up; tests of the whole menu call it too, so they open what it opens.
void RegisterProgramForms();
