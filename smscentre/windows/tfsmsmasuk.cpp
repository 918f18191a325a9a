#include "smscentre/windows/tfsmsmasuk.h"

Tfsmsmasuk::Tfsmsmasuk(const QString &connectionName, Prompter &prompter, QWidget *parent) : QDialog(parent)
{
    Q_UNUSED(connectionName);
    Q_UNUSED(prompter);
}
