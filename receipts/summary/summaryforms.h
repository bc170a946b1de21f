#pragma once

// Registers the summary forms with the main menu.
void RegisterSummaryFormOpeners();
