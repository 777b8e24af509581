#ifndef NORVELA_PAYMENTFILEREADER_H
#define NORVELA_PAYMENTFILEREADER_H

#include "core/decimalformat.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

class EASReader;
class PaymentListener;
class QByteArray;
class QFile;
class QTextCodec;
class QTextStream;
class QXmlStreamReader;

// Reads one bank payment file and announces its accounts and payments to a
// listener: the Finnish electronic account statement, the Finnish incoming
// reference payments file, the account-event CSV exports of OP and Nordea
// and ISO 20022 bank-to-customer XML, recognised from the first 200 bytes.
// Faulty records are logged and passed over, so that every good payment of a
// damaged file is still announced; the read then fails with the first fault
// as its error, so that the damage is never taken for a complete file.
class PaymentFileReader : public QObject
{
    Q_OBJECT
public:
    // The listener is not owned and must outlive every readFile().
    explicit PaymentFileReader(PaymentListener *listener, QObject *parent = nullptr);

    // The file must be open for reading.
    bool readFile(QFile &file);

    QString lastError() const { return m_lastError; }
    // The file's name and a time taken from it (or its modification time for
    // the CSV exports).
    QString timestamp() const { return m_timestamp; }
    // What tells a file imported before by what it says, whatever its name
    // or line ends: a digest of the values read from it (the kind of file,
    // its creation time, its accounts and every payment announced). Empty
    // when no kind was recognised.
    QString contentKey() const { return m_contentKey; }
    QString iban() const { return m_iban; }
    QString bban() const { return m_bban; }

    QDate entryDate() const { return m_entryDate; }
    QDate paymentDate() const { return m_paymentDate; }
    // In cents.
    int amount() const { return m_amount; }
    QString referenceNumber() const { return m_referenceNumber; }
    // The bank's archive ID (arkistointitunnus) of the current payment as
    // the file writes it, blanks around it dropped: the filing code of a
    // reference payment or statement transaction, the "Arkistointitunnus"
    // column of the CSV exports, "AcctSvcrRef" of ISO 20022. Empty when the
    // file gives none.
    QString archiveId() const { return m_archiveId; }
    // What tells the current payment from every other, whatever file it
    // comes in: a digest of its account and its archive ID, or without an
    // archive ID of what the payment says (the kind of file, the account,
    // both dates, the amount and the reference). A second payment of the
    // same values in one file is counted into its key, so that the two keep
    // apart.
    QString paymentKey() const { return m_paymentKey; }

private:
    struct XmlEntry;

    // The kinds of file, by the number that begins the content key.
    enum class FileKind { Unknown, AccountStatement, OpExport, NordeaExport, ReferencePayments, Xml };

    static FileKind recognise(const QByteArray &head);
    bool readEASFile(QFile &file);
    bool readIRPFile(QFile &file);
    // The fields of the next line that holds any, in lineNumber its line;
    // false at the end of the file. A line with an unbalanced quote is
    // recorded as a fault and passed over.
    bool readCSVLine(QTextStream &stream, const QString &separator, int &lineNumber, QStringList &fields);
    bool readCSVOpFile(QFile &file);
    bool readCSVNordeaFile(QFile &file, QTextCodec *codec, const QString &separator);
    bool readXMLFile(QFile &file);
    void readAcctElement(QXmlStreamReader &xml);
    void readNtryElement(QXmlStreamReader &xml);
    QDate readDtElement(QXmlStreamReader &xml);
    void announceXmlPayment(const QString &amountText, const QDate &entryDate,
                            const QDate &paymentDate, const QString &referenceNumber,
                            const QString &archiveId, qint64 lineNumber);
    bool announceCSVPayment(const QStringList &fields, int amountColumn, int referenceColumn,
                            int entryDateColumn, int paymentDateColumn, int archiveIdColumn,
                            int recordNumber);

    bool parseAmount(const QString &text, int *cents) const;
    static QDate parseCSVDate(const QString &text);
    static QString parseCSVReferenceNumber(const QString &text);
    static QTextCodec *guessCharset(const QByteArray &head);

    // Adds the values to the content key.
    void addContent(std::initializer_list<QString> values);
    void addStatementContent(const EASReader &reader);
    static QString dateText(const QDate &date);
    // Gives the listener the payment of the values set, with its key.
    void announcePayment();
    void makePaymentKey();
    void addFault(const QString &message, const QString &detail);
    bool finish(QFile &file);
    QString csvTimestamp(QFile &file) const;

    PaymentListener *m_listener;
    QString m_lastError;
    QString m_timestamp;
    QCryptographicHash m_content{QCryptographicHash::Sha256};
    QString m_contentKey;
    QString m_iban;
    QString m_bban;
    QDate m_entryDate;
    QDate m_paymentDate;
    int m_amount = 0;
    QString m_referenceNumber;
    QString m_archiveId;
    QString m_paymentKey;
    FileKind m_kind = FileKind::Unknown;
    // How many payments of the file had each key before its count was added.
    QHash<QByteArray, int> m_keysRead;
    DecimalFormat m_amountFormat;
    // The first fault of the file being read and how many there were.
    QString m_firstFault;
    int m_faults = 0;
};

#endif
