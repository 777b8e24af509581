#ifndef NORVELA_BANKRECORDS_H
#define NORVELA_BANKRECORDS_H

// Builders of fixed-width bank file records for the tests, laid out after the
// published record descriptions of the Finnish electronic account statement
// and the incoming reference payments file. Every field is given as the text
// that stands in the file, so that a test can put any damage into any field.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace BankRecords {

// The text cut or padded with blanks to the field's width.
inline QString field(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// Basic account statement record "T00", 322 characters.
struct EasStatement
{
    QString length = QStringLiteral("322");
    QString version = QStringLiteral("100");
    QString accountNumber = QStringLiteral("12345600000785");
    QString statementNumber = QStringLiteral("001");
    QString startingDate = QStringLiteral("200101");
    QString endingDate = QStringLiteral("200131");
    QString creationDate = QStringLiteral("200201");
    QString creationTime = QStringLiteral("0615");

    QString line() const
    {
        QString text = QStringLiteral("T00") + field(length, 3) + field(version, 3)
                + field(accountNumber, 14) + field(statementNumber, 3) + field(startingDate, 6)
                + field(endingDate, 6) + field(creationDate, 6) + field(creationTime, 4);
        // Statement period, owner name and the like: not read.
        return text + QString(322 - text.size(), QLatin1Char(' '));
    }
};

// Basic transaction record "T10", 188 characters.
struct EasTransaction
{
    QString length = QStringLiteral("188");
    QString number = QStringLiteral("000001");
    QString filingCode = QStringLiteral("2001155LAKU000123");
    QString entryDate = QStringLiteral("200115");
    QString valueDate = QStringLiteral("200115");
    QString paymentDate = QStringLiteral("200114");
    QString transactionCode = QStringLiteral("1");
    QString definitionCode = QStringLiteral("705");
    QString definitionText = QStringLiteral("VIITESIIRTO");
    QString sign = QStringLiteral("+");
    QString amount = QStringLiteral("000000000000012345");
    QString referenceNumber = QStringLiteral("00000000000000012345");

    QString line() const
    {
        // Receipt code, currency, name, account and message fields between the
        // amount and the reference number, and the tail after it: not read.
        return QStringLiteral("T10") + field(length, 3) + field(number, 6) + field(filingCode, 18)
                + field(entryDate, 6) + field(valueDate, 6) + field(paymentDate, 6)
                + field(transactionCode, 1) + field(definitionCode, 3) + field(definitionText, 35)
                + field(sign, 1) + field(amount, 18)
                + field(QStringLiteral(" EMEIKALAINEN MATTI"), 53) + field(referenceNumber, 20)
                + field(QString(), 9);
    }
};

// Any other record type, with a length field that agrees with the line.
inline QString easOtherRecord(const QString &code, int length)
{
    return code + QString::number(length).rightJustified(3, QLatin1Char('0'))
            + QString(length - 6, QLatin1Char(' '));
}

// Batch record "0", 90 characters.
struct IrpBatch
{
    QString creationDate = QStringLiteral("200116");
    QString creationTime = QStringLiteral("0530");
    QString bankGroupCode = QStringLiteral("47");
    QString invoicerCode = QStringLiteral("123456789");
    QString currencyCode = QStringLiteral("1");

    QString line() const
    {
        QString text = QStringLiteral("0") + field(creationDate, 6) + field(creationTime, 4)
                + field(bankGroupCode, 2) + field(invoicerCode, 9) + field(currencyCode, 1);
        return text + QString(90 - text.size(), QLatin1Char(' '));
    }
};

// Reference payment record "3" (or another code of the same layout), 90 characters.
struct IrpTransaction
{
    QString code = QStringLiteral("3");
    QString accountNumber = QStringLiteral("47912300012345");
    QString entryDate = QStringLiteral("200115");
    QString paymentDate = QStringLiteral("200114");
    QString filingCode = QStringLiteral("2001155LAKU00012");
    QString referenceNumber = QStringLiteral("00000000000000012345");
    QString payerName = QStringLiteral("MEIKALAINEN");
    QString currencyCode = QStringLiteral("1");
    QString sourceOfName = QStringLiteral("A");
    QString amount = QStringLiteral("0000012345");
    QString correctionCode = QStringLiteral("0");
    QString methodOfTransfer = QStringLiteral("A");
    QString feedbackCode = QStringLiteral("0");

    QString line() const
    {
        return field(code, 1) + field(accountNumber, 14) + field(entryDate, 6)
                + field(paymentDate, 6) + field(filingCode, 16) + field(referenceNumber, 20)
                + field(payerName, 12) + field(currencyCode, 1) + field(sourceOfName, 1)
                + field(amount, 10) + field(correctionCode, 1) + field(methodOfTransfer, 1)
                + field(feedbackCode, 1);
    }
};

// Sum-up record "9", 90 characters.
inline QString irpSumUp(int transactions, qint64 cents)
{
    QString text = QStringLiteral("9") + QString::number(transactions).rightJustified(6, QLatin1Char('0'))
            + QString::number(cents).rightJustified(11, QLatin1Char('0'))
            + QStringLiteral("000000") + QStringLiteral("00000000000");
    return text + QString(90 - text.size(), QLatin1Char(' '));
}

inline QByteArray lines(const QStringList &records, const char *lineEnd = "\r\n")
{
    QByteArray data;
    for (const QString &record : records)
        data += record.toLatin1() + lineEnd;
    return data;
}

// One to four random damages: flipped bits, replaced, inserted, deleted or
// repeated bytes, or a cut. The bytes chosen lean towards those that readers
// treat specially (digits, signs, separators, line ends, quotes, markup).
inline QByteArray mutated(QByteArray data, QRandomGenerator &random)
{
    static const char special[] = "0-+.,;\t\n\r \"<>/&9T3RFxml";
    auto randomByte = [&random]() -> char {
        if (random.bounded(2) == 0)
            return special[random.bounded(int(sizeof(special) - 1))];
        return char(random.bounded(256));
    };
    const int damages = 1 + random.bounded(4);
    for (int i = 0; i < damages; ++i) {
        const int size = data.size();
        const int at = size > 0 ? random.bounded(size) : 0;
        switch (random.bounded(6)) {
        case 0:
            if (size > 0)
                data[at] = char(data.at(at) ^ char(1 << random.bounded(8)));
            break;
        case 1:
            if (size > 0)
                data[at] = randomByte();
            break;
        case 2: {
            QByteArray inserted;
            for (int n = 1 + random.bounded(8); n > 0; --n)
                inserted += randomByte();
            data.insert(at, inserted);
            break;
        }
        case 3:
            data.remove(at, 1 + random.bounded(16));
            break;
        case 4:
            data.insert(at, data.mid(at, 1 + random.bounded(200)));
            break;
        default:
            data.truncate(at);
            break;
        }
    }
    return data;
}

} // namespace BankRecords

#endif
