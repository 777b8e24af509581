#ifndef NORVELA_EASREADER_H
#define NORVELA_EASREADER_H

#include "fixedwidthrecordreader.h"

#include <QDate>
#include <QString>
#include <QTime>

// Reads the Finnish electronic account statement (konekielinen tiliote):
// the basic account statement record "T00" and the basic transaction record
// "T10"; records of other types are passed over once their length agrees.
// Each field keeps its value until a later record of a type that holds it.
class EASReader : public FixedWidthRecordReader
{
    Q_OBJECT
public:
    explicit EASReader(QObject *parent = nullptr);
    explicit EASReader(QIODevice *device, QObject *parent = nullptr);

    QString recordCode() const { return m_recordCode; }
    int recordLength() const { return m_recordLength; }

    QString accountStatementNumber() const { return m_accountStatementNumber; }
    QString accountNumber() const { return m_accountNumber; }
    QDate startingDate() const { return m_startingDate; }
    QDate endingDate() const { return m_endingDate; }
    QDate creationDate() const { return m_creationDate; }
    QTime creationTime() const { return m_creationTime; }

    int transactionNumber() const { return m_transactionNumber; }
    QString filingCode() const { return m_filingCode; }
    QDate entryDate() const { return m_entryDate; }
    QDate valueDate() const { return m_valueDate; }
    QDate paymentDate() const { return m_paymentDate; }
    QChar transactionCode() const { return m_transactionCode; }
    QString entryDefinitionCode() const { return m_entryDefinitionCode; }
    QString entryDefinitionText() const { return m_entryDefinitionText; }
    // In cents, negative for a debit.
    int amount() const { return m_amount; }
    QString referenceNumber() const { return m_referenceNumber; }

protected:
    void parseRecord() override;

private:
    void parseBasicAccountStatementRecord();
    void parseBasicTransactionRecord();
    bool checkLength(int expected);

    QString m_recordCode;
    int m_recordLength = 0;
    QString m_accountStatementNumber;
    QString m_accountNumber;
    QDate m_startingDate;
    QDate m_endingDate;
    QDate m_creationDate;
    QTime m_creationTime;
    int m_transactionNumber = 0;
    QString m_filingCode;
    QDate m_entryDate;
    QDate m_valueDate;
    QDate m_paymentDate;
    QChar m_transactionCode;
    QString m_entryDefinitionCode;
    QString m_entryDefinitionText;
    int m_amount = 0;
    QString m_referenceNumber;
};

#endif
