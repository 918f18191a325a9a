#include "widgets/prompter.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

void DialogPrompter::showError(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), message);
}

QString DialogPrompter::chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

bool DialogPrompter::confirm(QWidget *parent, const QString &question)
{
    return QMessageBox::question(parent, QGuiApplication::applicationDisplayName(), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DialogPrompter::showInformation(QWidget *parent, const QString &message)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), message);
}
