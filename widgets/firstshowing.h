#pragma once

#include <QShowEvent>

// When a window's FormShow runs: at the first showing the program asks for. The window system's
// own showings (a minimised window restored: a spontaneous show event) and later showings do not
// run it again. A window keeps one and asks it in showEvent:
//     if (m_firstShowing(event)) FormShow();
class FirstShowing
{
public:
    bool operator()(const QShowEvent *event)
    {
        if (event->spontaneous() || m_passed)
            return false;
        m_passed = true;
        return true;
    }

private:
    bool m_passed = false;
};
