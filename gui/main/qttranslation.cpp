#include "qttranslation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadQtTranslation(QTranslator *translator, const QLocale &locale)
{
    // Debian keeps them under /usr/share/qt5/translations (package
    // qttranslations5-l10n); a fixed path would miss them.
    return translator->load(QStringLiteral("qt_") + locale.name(),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}
