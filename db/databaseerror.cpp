/*
 * Turns a failed database operation into a cause a user can act on and a message built around it.
 * A QSqlError is classified first by its native code: "5", "6", "8" and "13" are taken as SQLite
 * result codes, and other five-character codes as a PostgreSQL SQLSTATE. If that gives no cause,
 * its text is searched; a plain text is only searched. reason() replaces a known cause with a
 * fixed Finnish sentence, detail() keeps the original text only in that case, and message() joins
 * what failed with the reason.
 */
#include "databaseerror.h"

#include <QSqlError>

namespace {

// Pairs a lower-case fragment with the cause it signals. causeOfText returns on the first fragment
// it finds, so when a text holds two fragments, the order of the table decides.
struct TextCause
{
    const char *text;
    DatabaseError::Cause cause;
};

// Lower-case fragments of the messages of SQLite, the PostgreSQL server
// (which answers in English unless configured otherwise) and libpq.
const TextCause textCauses[] = {
    {"database is locked", DatabaseError::CauseLocked},
    {"database table is locked", DatabaseError::CauseLocked},
    {"could not obtain lock", DatabaseError::CauseLocked},
    {"lock timeout", DatabaseError::CauseLocked},
    {"deadlock detected", DatabaseError::CauseLocked},
    {"readonly database", DatabaseError::CauseReadOnly},
    {"read-only transaction", DatabaseError::CauseReadOnly},
    {"permission denied", DatabaseError::CauseReadOnly},
    {"database or disk is full", DatabaseError::CauseDiskFull},
    {"no space left on device", DatabaseError::CauseDiskFull},
    {"disk quota exceeded", DatabaseError::CauseDiskFull},
    {"server closed the connection", DatabaseError::CauseConnectionLost},
    {"terminating connection", DatabaseError::CauseConnectionLost},
    {"no connection to the server", DatabaseError::CauseConnectionLost},
    {"connection to server was lost", DatabaseError::CauseConnectionLost},
    {"could not receive data from server", DatabaseError::CauseConnectionLost},
    {"could not send data to server", DatabaseError::CauseConnectionLost},
    {"connection not open", DatabaseError::CauseConnectionLost},
};

// Unknown and empty codes return CauseOther here, which lets the caller fall back to the text. For
// example, an empty code has size 0, not 5, so it ends as CauseOther.
DatabaseError::Cause causeOfCode(const QString &code)
{
    // SQLite's primary result codes.
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return DatabaseError::CauseLocked;
    if (code == QLatin1String("8"))
        return DatabaseError::CauseReadOnly;
    if (code == QLatin1String("13"))
        return DatabaseError::CauseDiskFull;
    // PostgreSQL's SQLSTATE.
    if (code.size() != 5)
        return DatabaseError::CauseOther;
    // Every code of the "08" class, such as "08006", counts as a lost connection, and so do the
    // three 57P codes listed.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return DatabaseError::CauseConnectionLost;
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
        return DatabaseError::CauseLocked;
    if (code == QLatin1String("25006") || code == QLatin1String("42501"))
        return DatabaseError::CauseReadOnly;
    if (code == QLatin1String("53100"))
        return DatabaseError::CauseDiskFull;
    return DatabaseError::CauseOther;
}

} // namespace

DatabaseError::DatabaseError(const QString &errorText)
    : m_cause(causeOfText(errorText)),
      m_text(errorText.trimmed())
{
}

DatabaseError::DatabaseError(const QSqlError &error)
    : m_cause(causeOfCode(error.nativeErrorCode())),
      m_text(error.text().trimmed())
{
    // A code that names no known cause still lets the text decide. For example, an empty native
    // code with the text "database is locked" ends as CauseLocked.
    if (m_cause == CauseOther)
        m_cause = causeOfText(m_text);
}

DatabaseError::Cause DatabaseError::causeOfText(const QString &text)
{
    // The text is lower-cased once so that the lower-case fragments match whatever case the server
    // used. "ERROR: Permission denied for table x" contains "permission denied" and gives
    // CauseReadOnly.
    const QString lower = text.toLower();
    for (const TextCause &candidate : textCauses) {
        if (lower.contains(QLatin1String(candidate.text)))
            return candidate.cause;
    }
    return CauseOther;
}

QString DatabaseError::reason() const
{
    switch (m_cause) {
    case CauseLocked:
        return tr("Toinen ohjelma käyttää yrityksen tietokantaa eikä vapauttanut sitä odotettaessa. "
                  "Yritä hetken kuluttua uudelleen tai sulje toinen ohjelma.");
    case CauseReadOnly:
        return tr("Tietokantaan ei voi kirjoittaa: se on vain luettavissa tai sinulla ei ole siihen "
                  "kirjoitusoikeutta. Tarkista tietokannan tai tiedoston käyttöoikeudet.");
    case CauseDiskFull:
        return tr("Levy on täynnä. Vapauta levytilaa ja yritä uudelleen.");
    case CauseConnectionLost:
        return tr("Yhteys tietokantapalvelimeen katkesi. Tarkista verkkoyhteys ja yritä uudelleen; ellei se auta, "
                  "avaa yritys uudelleen (Lasku > Valitse yritys).");
    // CauseOther leaves the switch and returns the trimmed text itself. This is how texts that are
    // not recognised pass through unchanged.
    case CauseOther:
        break;
    }
    return m_text;
}

QString DatabaseError::detail() const
{
    return m_cause == CauseOther ? QString() : m_text;
}

QString DatabaseError::message(const QString &whatFailed) const
{
    const QString text = reason();
    // With CauseOther and an empty error text, reason() is empty, and the result is whatFailed
    // alone, with no trailing space.
    return text.isEmpty() ? whatFailed : whatFailed + QLatin1Char(' ') + text;
}
