#include "irpreader.h"

namespace {

const int recordLength = 90;
// Lines are cut a little past the record length, so that an overlong line is
// still reported with a length that is plainly wrong.
const int maxLineLength = 100;

} // namespace

IRPReader::IRPReader(QObject *parent)
    : FixedWidthRecordReader(maxLineLength, false, nullptr, parent)
{
}

IRPReader::IRPReader(QIODevice *device, QObject *parent)
    : FixedWidthRecordReader(maxLineLength, false, device, parent)
{
}

void IRPReader::parseRecord()
{
    if (line().size() != recordLength) {
        buildErrorMessage("length of the record", QString::number(line().size()));
        return;
    }
    readChar(&m_recordCode);
    switch (m_recordCode.unicode()) {
    case '0':
        parseBatchRecord();
        break;
    case '3':
    case '5':
    case '7':
        parseTransactionRecord();
        break;
    case '9':
        parseSumUpRecord();
        break;
    default:
        buildErrorMessage("record code", QString(m_recordCode));
        break;
    }
}

void IRPReader::parseBatchRecord()
{
    if (!readDate("date of the file creation", &m_date))
        return;
    if (!readTime("time of the file creation", &m_creationTime))
        return;
    readString(2, &m_bankGroupCode);
    readString(9, &m_invoicerCode);
    readChar(&m_currencyCode);
}

void IRPReader::parseTransactionRecord()
{
    readString(14, &m_accountNumber);
    if (!readDate("entry date", &m_date))
        return;
    if (!readDate("payment date", &m_paymentDate))
        return;
    readString(16, &m_filingCode);
    assign(&m_referenceNumber, withoutLeadingZeros(readField(20)));
    assign(&m_payerName, readField(12).trimmed());
    readChar(&m_currencyCode);
    readChar(&m_sourceOfName);
    if (!readNumber("amount", 10, &m_amount))
        return;
    readChar(&m_correctionCode);
    readChar(&m_methodOfTransfer);
    readChar(&m_feedbackCode);
}

void IRPReader::parseSumUpRecord()
{
    // The sums repeat what the transaction records hold; nothing here is used.
}
