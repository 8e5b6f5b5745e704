#pragma once

// The report's decimal separator for the user's numeric locale, as the
// environment names it (LC_ALL, then LC_NUMERIC, then LANG), told by the C
// library: one ASCII character, otherwise ".". The same answer as the window's
// locale gives for every locale the system has; for a locale it lacks the C
// library knows nothing, and the answer is the C locale's ".".
//
// Leaves the process's numeric locale as it found it.
char UserDecimalSeparator();
