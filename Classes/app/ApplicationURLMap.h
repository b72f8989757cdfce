#pragma once

// The application's navigation map: every top-level screen's URL pattern, in one place, so that
// the launch maps them all at once and a screen's pattern is written once. Screens that open
// sub-screens of their own map those while they live, beside their code.
//
// Main thread. The owner holds the patterns (the launch passes the application delegate).
void mapApplicationScreens(const void *owner);
