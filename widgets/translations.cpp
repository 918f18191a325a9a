/*
 * Sets the default locale, then installs Qt's translation from the resources.
 */
#include "widgets/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool Translations::install(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    auto *qt = new QTranslator(&app);
    // The locale stays set even when loading fails; the unused translator is deleted at once.
    if (!qt->load(QStringLiteral(":/hadirama/i18n/qt_id.qm"))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}
