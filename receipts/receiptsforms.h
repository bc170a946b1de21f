#pragma once

// Registers the openers of this library's forms with the main menu.
void RegisterReceiptsFormOpeners();
