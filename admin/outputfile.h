#pragma once

#include <QString>

#include <functional>

// Writes a file so that it appears only when complete: write() makes it under a name beside path,
// which then takes the place of path (and of an older file there) in one step. Throws AppError.
void writeOutputFile(const QString &path, const std::function<void(const QString &partialPath)> &write);
