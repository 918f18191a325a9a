#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <initializer_list>

// The windows are built in code from the fixed layout they were designed with: each control gets
// the name of the form's control as its object name, and each page places its controls from one
// table of rectangles, so the layout of a page reads in one place.

// A control as the window's designer names it: the object name is the control's name of the form
// (cxTextEdit1, RzBitBtn2), which tests and the log find it by.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// One control and its rectangle in its parent.
struct Placement
{
    QWidget *widget;
    QRect geometry;
};

// Gives each control of a page its rectangle.
inline void place(std::initializer_list<Placement> placements)
{
    for (const Placement &p : placements)
        p.widget->setGeometry(p.geometry);
}
