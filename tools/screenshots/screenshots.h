#pragma once

#include <QString>

#include <functional>

class QWidget;

// Lets events run until done() holds, ten seconds at most.
void waitFor(const std::function<bool()> &done, int ms = 10000);
// Writes the window as a PNG named name into folder and says so on standard output.
bool save(QWidget &window, const QString &folder, const QString &name);
// Shows the window, then saves it as save does.
bool showAndSave(QWidget &window, const QString &folder, const QString &name);

// Renders every panel state of the station and the student search to PNG files, offscreen, on a
// copy of the home's database (the home itself is not changed). Returns a process exit code.
int RenderScreenshots(const QString &home, const QString &outputFolder);

// Renders the SMS centre's pages and windows the same way, on the demo modem, into the copy's home
// (a few parents' SMS are answered first).
int RenderSmsCentreScreenshots(const QString &home, const QString &outputFolder);
