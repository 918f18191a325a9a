#pragma once

#include "common/apperror.h"

#include <QString>
#include <QtGlobal>

class QWidget;

// The one place a program opens message boxes and file dialogs, so tests can answer them.
class Prompter
{
public:
    virtual ~Prompter() = default;
    // The program's error dialog, with the engine's or the file system's text.
    virtual void showError(QWidget *parent, const QString &message) = 0;
    // A file to open; an empty text when the operator cancels.
    virtual QString chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool confirm(QWidget *parent, const QString &question) = 0;
    // A question asked beside a scanner, which types a card's number and Enter at any moment: only
    // a click answers Yes, Escape or a click No; the keys typed meanwhile go to scanBox, so a card
    // scanned while it is open is taken, never an answer. True for Yes.
    virtual bool confirmBesideScanner(QWidget *parent, const QString &question, QWidget *scanBox)
    {
        Q_UNUSED(scanBox);
        return confirm(parent, question);
    }
    // An information message with one OK button; returns once it is confirmed.
    virtual void showInformation(QWidget *parent, const QString &message) = 0;
};

// Runs a handler's work; a failure ends it with the error dialog. Returns whether the work completed.
template <typename Work> bool reportErrors(Prompter &prompter, QWidget *parent, Work &&work)
{
    try {
        work();
        return true;
    } catch (const AppError &e) {
        prompter.showError(parent, e.message());
        return false;
    }
}

// The real dialogs.
class DialogPrompter final : public Prompter
{
public:
    void showError(QWidget *parent, const QString &message) override;
    QString chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter) override;
    bool confirm(QWidget *parent, const QString &question) override;
    bool confirmBesideScanner(QWidget *parent, const QString &question, QWidget *scanBox) override;
    void showInformation(QWidget *parent, const QString &message) override;
};
