#pragma once

#include <QString>

// Renders every panel state of the station and the student search to PNG files, offscreen, on a
// copy of the home's database (the home itself is not changed). Returns a process exit code.
int RenderScreenshots(const QString &home, const QString &outputFolder);

// Renders the SMS centre's pages and windows the same way, on the demo modem, into the copy's home
// (a few parents' SMS are answered first).
int RenderSmsCentreScreenshots(const QString &home, const QString &outputFolder);
