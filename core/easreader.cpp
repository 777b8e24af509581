#include "easreader.h"

#include <limits>

namespace {

// The longest record of the format is far shorter; a longer line is cut here.
const int maxLineLength = 500;
const int accountStatementRecordLength = 322;
const int transactionRecordLength = 188;

} // namespace

EASReader::EASReader(QObject *parent)
    : FixedWidthRecordReader(maxLineLength, true, nullptr, parent)
{
}

EASReader::EASReader(QIODevice *device, QObject *parent)
    : FixedWidthRecordReader(maxLineLength, true, device, parent)
{
}

void EASReader::parseRecord()
{
    // The code is taken even from a line too short to be a record, so that a
    // caller never sees the code of the record before it.
    assign(&m_recordCode, readField(3));
    if (line().size() <= 5) {
        buildErrorMessage("length of the record", QString::number(line().size()));
        return;
    }
    if (!readNumber("record length", 3, &m_recordLength))
        return;
    if (!checkLength(m_recordLength))
        return;
    if (m_recordCode == QLatin1String("T00"))
        parseBasicAccountStatementRecord();
    else if (m_recordCode == QLatin1String("T10"))
        parseBasicTransactionRecord();
}

bool EASReader::checkLength(int expected)
{
    if (line().size() == expected)
        return true;
    buildErrorMessage("length of the record", QString::number(line().size()));
    return false;
}

void EASReader::parseBasicAccountStatementRecord()
{
    if (!checkLength(accountStatementRecordLength))
        return;
    const QStringRef version = readField(3);
    if (version != QLatin1String("100"))
        buildErrorMessage("version number", version.toString());
    readString(14, &m_accountNumber);
    readString(3, &m_accountStatementNumber);
    if (!readDate("starting date", &m_startingDate))
        return;
    if (!readDate("ending date", &m_endingDate))
        return;
    if (!readDate("creation date", &m_creationDate))
        return;
    readTime("creation time", &m_creationTime);
}

void EASReader::parseBasicTransactionRecord()
{
    if (!checkLength(transactionRecordLength))
        return;
    if (!readNumber("transaction number", 6, &m_transactionNumber))
        return;
    readString(18, &m_filingCode);
    if (!readDate("entry date", &m_entryDate))
        return;
    if (!readDate("value date", &m_valueDate))
        return;
    readDate("payment date", &m_paymentDate);
    readChar(&m_transactionCode);
    readString(3, &m_entryDefinitionCode);
    readString(35, &m_entryDefinitionText);
    QChar sign;
    readChar(&sign);
    const QStringRef amountText = line().midRef(88, 18);
    if (!readNumber("amount of transaction", 18, &m_amount))
        return;
    if (sign == QLatin1Char('-')) {
        // The field is read as a signed number itself: "-" before a minimum
        // value would overflow, and no statement holds such an amount.
        if (m_amount == std::numeric_limits<int>::min()) {
            m_amount = 0;
            buildErrorMessage("amount of transaction", amountText.trimmed().toString());
            return;
        }
        m_amount = -m_amount;
    }
    skip(53);
    assign(&m_referenceNumber, withoutLeadingZeros(readField(20)));
}
