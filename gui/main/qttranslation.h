#ifndef NORVELA_QTTRANSLATION_H
#define NORVELA_QTTRANSLATION_H

class QLocale;
class QTranslator;

// Loads Qt's own translation ("qt_" and the locale name) from the folder Qt
// reports for its translations, so that Qt's dialog buttons and menus speak
// the user's language. False when no catalogue for the locale is there.
bool loadQtTranslation(QTranslator *translator, const QLocale &locale);

#endif
