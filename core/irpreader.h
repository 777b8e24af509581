#ifndef NORVELA_IRPREADER_H
#define NORVELA_IRPREADER_H

#include "fixedwidthrecordreader.h"

#include <QDate>
#include <QString>
#include <QTime>

// Reads the Finnish incoming reference payments file (saapuvat viitemaksut):
// records of exactly 90 characters: the batch record "0", the transaction
// records "3" (reference payment), "5" (direct debit) and "7" (same layout,
// no payment) and the sum-up record "9". Each field keeps its value until a
// later record of a type that holds it.
class IRPReader : public FixedWidthRecordReader
{
    Q_OBJECT
public:
    explicit IRPReader(QObject *parent = nullptr);
    explicit IRPReader(QIODevice *device, QObject *parent = nullptr);

    QChar recordCode() const { return m_recordCode; }
    // The creation date of the last batch record or the entry date of the
    // last transaction record, whichever came last.
    QDate date() const { return m_date; }
    QTime creationTime() const { return m_creationTime; }
    QString bankGroupCode() const { return m_bankGroupCode; }
    QString invoicerCode() const { return m_invoicerCode; }
    QChar currencyCode() const { return m_currencyCode; }

    QString accountNumber() const { return m_accountNumber; }
    QDate paymentDate() const { return m_paymentDate; }
    QString filingCode() const { return m_filingCode; }
    QString referenceNumber() const { return m_referenceNumber; }
    QString payerName() const { return m_payerName; }
    QChar sourceOfName() const { return m_sourceOfName; }
    // In cents.
    int amount() const { return m_amount; }
    QChar correctionCode() const { return m_correctionCode; }
    QChar methodOfTransfer() const { return m_methodOfTransfer; }
    QChar feedbackCode() const { return m_feedbackCode; }

protected:
    void parseRecord() override;

private:
    void parseBatchRecord();
    void parseTransactionRecord();
    void parseSumUpRecord();

    QChar m_recordCode;
    QDate m_date;
    QTime m_creationTime;
    QString m_bankGroupCode;
    QString m_invoicerCode;
    QChar m_currencyCode;
    QString m_accountNumber;
    QDate m_paymentDate;
    QString m_filingCode;
    QString m_referenceNumber;
    QString m_payerName;
    QChar m_sourceOfName;
    int m_amount = 0;
    QChar m_correctionCode;
    QChar m_methodOfTransfer;
    QChar m_feedbackCode;
};

#endif
