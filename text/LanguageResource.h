#pragma once
// Loading the language table from the executable (Windows).

// Fills the process-wide languageTable() from resource "CustomData" 458 of the running
// executable. A missing resource leaves the table empty (every lookup then gives an empty
// text). Called once, early in start-up, before any dialog exists.
void loadLanguage();
