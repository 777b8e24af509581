#ifndef NORVELA_LOGGINGCATEGORIES_H
#define NORVELA_LOGGINGCATEGORIES_H

#include <QLoggingCategory>

// Each accessor creates its category on first use; the category lives until
// the process ends. Debug output of the first three follows the setting
// "logging/debugEnabled", that of logWs() is always on (FileLogger).
Q_DECLARE_LOGGING_CATEGORY(logDatabase)
Q_DECLARE_LOGGING_CATEGORY(logUi)
Q_DECLARE_LOGGING_CATEGORY(logScript)
Q_DECLARE_LOGGING_CATEGORY(logWs)

#endif
