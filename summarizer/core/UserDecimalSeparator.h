#pragma once

// The report's decimal separator for the user's numeric locale: one ASCII
// character, otherwise ".". Each system has its own file for it.
//
// On POSIX, the locale as the environment names it (LC_ALL, then LC_NUMERIC,
// then LANG), told by the C library: the same answer as the window's locale
// gives for every locale the system has; for a locale it lacks the C library
// knows nothing, and the answer is the C locale's ".". The process's numeric
// locale is left as it was found.
//
// On Windows, the user's regional settings (GetLocaleInfoEx), as Qt reads them.
char UserDecimalSeparator();
