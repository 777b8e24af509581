/*
 * Defines the four logging categories declared in loggingcategories.h, each named under "norvela".
 */
#include "loggingcategories.h"

Q_LOGGING_CATEGORY(logDatabase, "norvela.database")
Q_LOGGING_CATEGORY(logUi, "norvela.ui")
Q_LOGGING_CATEGORY(logScript, "norvela.script")
Q_LOGGING_CATEGORY(logWs, "norvela.ws")
