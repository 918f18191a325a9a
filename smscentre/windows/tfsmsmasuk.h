#pragma once

#include <QDialog>

class Prompter;

// The viewer of incoming SMS for a range of dates.
class Tfsmsmasuk : public QDialog
{
    Q_OBJECT

public:
    Tfsmsmasuk(const QString &connectionName, Prompter &prompter, QWidget *parent = nullptr);
};
