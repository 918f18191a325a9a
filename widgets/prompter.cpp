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
