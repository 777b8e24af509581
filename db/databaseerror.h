#ifndef NORVELA_DATABASEERROR_H
#define NORVELA_DATABASEERROR_H

#include <QCoreApplication>
#include <QString>

class QSqlError;

// What a user can do about a failed database operation. The error text that
// the layers pass on is the database's own words (SQLite and PostgreSQL
// speak English) run together with the Qt driver's; for the causes users
// meet (another program holding the database, a read-only database, a full
// disk, a lost server connection) this gives one Finnish reason instead, and
// keeps the text itself as the technical detail for the log and for a
// message box's details. Texts it does not recognise, among them our own
// Finnish reasons, pass through as they are.
class DatabaseError
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseError)

public:
    enum Cause {
        CauseOther,
        CauseLocked,
        CauseReadOnly,
        CauseDiskFull,
        CauseConnectionLost,
    };

    explicit DatabaseError(const QString &errorText);
    // Uses the backend's error code where the driver gives one.
    explicit DatabaseError(const QSqlError &error);

    Cause cause() const { return m_cause; }
    // One Finnish sentence or two, ending in a full stop; for CauseOther the
    // error text as it is.
    QString reason() const;
    // The error text behind reason(); empty when reason() is that text.
    QString detail() const;
    // "<what failed> <reason>", the form of the program's messages, e.g.
    // "Laskun tallentaminen epäonnistui." followed by the reason.
    QString message(const QString &whatFailed) const;

private:
    static Cause causeOfText(const QString &text);

    Cause m_cause = CauseOther;
    QString m_text;
};

#endif
