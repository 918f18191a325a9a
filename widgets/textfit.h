#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

// A name that does not fit its room is shortened at a word, never inside one: "Muhammad Abdullah
// Azzam Al…" rather than "Muhammad Abdullah Azzam Al-Fa…". Only a first word that alone does not
// fit is cut inside.
inline QString elidedAtWord(const QString &text, const QFontMetricsF &metrics, double room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    while (words.size() > 1) {
        words.removeLast();
        const QString shorter = words.join(u' ') + ellipsis;
        if (metrics.horizontalAdvance(shorter) <= room)
            return shorter;
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}
