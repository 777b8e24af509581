#ifndef NORVELA_COMMANDRESPONSE_H
#define NORVELA_COMMANDRESPONSE_H

#include "core/decimalformat.h"

#include <QString>

class BankAccount;
class Customer;
class Invoice;
class InvoiceItem;
class Payment;
class Product;
class QDate;
class QTextStream;

// Writes the responses of the command-line program: one object per answered
// command with its status and either records, a removed count or a message,
// ended by an empty line so that readers can split the output into responses.
// Calls come in this order: startResponse, then records (startRecord,
// properties, endRecord) or one printNumRemoved or printMessage, then
// endResponse. Every line end is flushed, so a reader sees each response as
// soon as its command has finished.
class CommandResponse
{
public:
    explicit CommandResponse(QTextStream *stream);

    void startResponse(const QString &status);
    void startRecord(const QString &recordType);
    void printRawProperty(const QString &name, const QString &value);
    void printProperty(const QString &name, const QString &value);
    void printProperty(const QString &name, int value);
    void printProperty(const QString &name, bool value);
    void printProperty(const QString &name, const QDate &value);
    // A string literal would otherwise pick the bool overload.
    void printProperty(const QString &name, const char *value) = delete;
    void endRecord();
    void printNumRemoved(int count);
    void printMessage(const QString &message);
    void endResponse();

    void printPayment(const Payment *payment);
    void printBankAccount(const BankAccount *bankAccount);
    void printCustomer(const Customer *customer);
    void printInvoice(const Invoice *invoice);
    void printInvoiceItem(const InvoiceItem *item);
    void printProduct(const Product *product);

    static QString formatJsonString(const QString &text);

    const DecimalFormat &quantityFormat() const { return m_quantityFormat; }
    const DecimalFormat &amountFormat() const { return m_amountFormat; }
    const DecimalFormat &totalAmountFormat() const { return m_totalAmountFormat; }
    const DecimalFormat &percentageFormat() const { return m_percentageFormat; }

private:
    void writeLineEnd();

    QTextStream *m_stream;
    bool m_noRecordsYet = true;
    bool m_firstProperty = true;
    DecimalFormat m_quantityFormat;
    DecimalFormat m_amountFormat;
    DecimalFormat m_totalAmountFormat;
    DecimalFormat m_percentageFormat;
};

#endif
