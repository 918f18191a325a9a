#pragma once

#include "widgets/prompter.h"

#include <QStringList>

// Answers the station's dialogs in tests and remembers what they were asked.
class RecordingPrompter final : public Prompter
{
public:
    void showError(QWidget *, const QString &message) override { errors << message; }
    QString chooseFile(QWidget *, const QString &title, const QString &folder, const QString &filter) override
    {
        asked << title + u'|' + folder + u'|' + filter;
        return fileAnswer;
    }

    bool confirm(QWidget *, const QString &question) override
    {
        questions << question;
        return confirmAnswer;
    }
    void showInformation(QWidget *, const QString &message) override { informations << message; }

    QStringList errors;
    QStringList questions;
    bool confirmAnswer = true; // the operator's answer to every question
    QStringList informations;
    QStringList asked;
    QString fileAnswer; // empty: the operator cancels
};
