#pragma once

#include <QString>

// A control as the window's designer names it: the object name is the control's name of the form
// (cxTextEdit1, RzBitBtn2), which tests and the log find it by.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
