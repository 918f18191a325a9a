#pragma once

#include "widgets/prompter.h"

#include <QTextStream>

// Answers the programs' dialogs where nobody can: errors and messages go to the terminal, files
// are not chosen, questions are answered No. For benchmarks and tools that run windows unattended.
class PrintingPrompter final : public Prompter
{
public:
    void showError(QWidget *, const QString &message) override { QTextStream(stderr) << "error: " << message << '\n'; }
    QString chooseFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool confirm(QWidget *, const QString &) override { return false; }
    void showInformation(QWidget *, const QString &message) override
    {
        if (!quiet)
            QTextStream(stdout) << message << '\n';
        ++informations;
    }

    int informations = 0;
    bool quiet = false; // messages are counted, not printed (a tool whose output is pictures)
};
