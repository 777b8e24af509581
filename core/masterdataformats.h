#ifndef NORVELA_MASTERDATAFORMATS_H
#define NORVELA_MASTERDATAFORMATS_H

#include "core/csv.h"
#include "core/customer.h"
#include "core/decimalformat.h"
#include "core/product.h"

#include <QCoreApplication>
#include <QString>
#include <QTextStream>
#include <QXmlStreamReader>

#include <memory>

class QIODevice;

// Readers of the customer and product files that the settings dialog
// imports: CSV with a header line, and XML with one element per record
// below a root of any name. A reader hands out one record at a time and
// stops at the end of the file or at the first bad record, which it does
// not hand out; errorString() then tells the user what and on which line.
// A CSV record with a NUL character in a text it stores is bad: no
// database keeps that character as given.
// The caller opens and closes the device; the readers only read it.

// A customer as read from a file, to be merged into a working-copy record.
struct ImportedCustomer {
    // The fields read, id -1. For CSV only the properties "e1", "e2", "e3",
    // "c1" and "c2" that had text.
    Customer customer;
    // XML replaces the whole property map; CSV sets or removes only the
    // properties it has columns for and leaves the others.
    bool replacesProperties = false;
    // Whether the file has a column for the EDI code "e3": the customer
    // list export has none, so its files leave the code as it was.
    bool hasEdiCode = true;

    // Every field of the record into the target; the target keeps its id.
    void applyTo(Customer *target) const;
};

// A product as read from a file. The flags tell which fields the file gave:
// a CSV line leaves an empty price or VAT column and missing name, unit and
// category columns as they were.
struct ImportedProduct {
    Product product;
    bool hasName = true;
    bool hasUnitCode = true;
    bool hasAmount = true;
    bool hasVatRate = true;
    bool hasCategory = true;

    // The given fields into the target; the target keeps its id.
    void applyTo(Product *target) const;
};

class CustomerImportReader
{
public:
    virtual ~CustomerImportReader() = default;
    // The next record; false at the end of the file, or at a bad record
    // with errorString() set.
    virtual bool read(ImportedCustomer *record) = 0;
    QString errorString() const { return m_error; }

protected:
    QString m_error;
};

class ProductImportReader
{
public:
    virtual ~ProductImportReader() = default;
    virtual bool read(ImportedProduct *record) = 0;
    QString errorString() const { return m_error; }

protected:
    QString m_error;
};

// The records of an import CSV file after its header line (which is not
// read as CSV), with the file's line numbers. A file that is valid UTF-8
// is read as UTF-8; any other is read as Windows-1252, which is what
// spreadsheet programs on Finnish Windows save, unless it holds a byte
// that Windows-1252 leaves undefined or also valid UTF-8 sequences (a file
// of mixed encodings): then no record is read and errorString() names the
// line. A file that ends inside a quoted field stops the reading too.
class CSVImportLines
{
    Q_DECLARE_TR_FUNCTIONS(CSVImportLines)
public:
    // csvFormat 1 reads ";"-separated fields, any other value ",".
    CSVImportLines(QIODevice *device, int csvFormat);
    // The fields of the header line.
    QStringList header();
    // The fields of the next record, none of them null, and the line on
    // which it began; an empty list at the end and at an error.
    QStringList next(int *line);
    // Why reading stopped early; empty at the real end.
    QString errorString() const { return m_error; }

private:
    bool start();

    QIODevice *m_device;
    // A sequential device is read whole first: the encoding is known only
    // once every byte has been seen.
    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_copy;
    QTextStream m_stream;
    CSV m_csv;
    QStringList m_header;
    bool m_started = false;
    QString m_error;
};

// Customer CSV: a header line, then per line the number, name, street
// name, post code, town, country, contact, e-mail, phone, VAT number,
// reference number, payment terms and the properties "e1", "e2", "e3",
// "c1", "c2". A field "." is empty; missing columns are empty.
//
// The customer list export writes 16 columns, without "e3". A file whose
// header is exactly that export's is read in its layout, so that an
// exported list imports back into the same customers; "e3" then stays as
// it was.
class CustomerCSVFormat : public CustomerImportReader
{
    Q_DECLARE_TR_FUNCTIONS(CustomerCSVFormat)
public:
    CustomerCSVFormat(QIODevice *device, int csvFormat);
    bool read(ImportedCustomer *record) override;

    // The header line that the customer list export writes.
    static QStringList exportHeader();

private:
    CSVImportLines m_lines;
    bool m_layoutKnown = false;
    bool m_exportLayout = false;
};

// Product CSV: a header line, then per line the number (the key), name,
// unit, price without VAT, price with VAT (which wins when both are
// given), VAT percentage and category.
class ProductCSVFormat : public ProductImportReader
{
    Q_DECLARE_TR_FUNCTIONS(ProductCSVFormat)
public:
    ProductCSVFormat(QIODevice *device, int csvFormat);
    bool read(ImportedProduct *record) override;

private:
    CSVImportLines m_lines;
    DecimalFormat m_priceFormat;
    DecimalFormat m_percentageFormat;
};

// Customer XML: "customer" elements (any letter case, as every element
// name) below the root, with child elements named as the fields. A record
// without a number or with a negative one is passed over. A document that
// is not well-formed stops the reading with its line and Qt's reason.
class CustomerXMLFormat : public CustomerImportReader
{
    Q_DECLARE_TR_FUNCTIONS(CustomerXMLFormat)
public:
    explicit CustomerXMLFormat(QIODevice *device);
    bool read(ImportedCustomer *record) override;

private:
    // 1 a record, 0 a record to pass over, -1 an error.
    int readRecord(Customer *customer);

    QXmlStreamReader m_xml;
    bool m_rootRead = false;
    bool m_finished = false;
};

// Product XML: "product" or "item" elements below the root. A record
// without a product number is passed over; the price includes VAT.
class ProductXMLFormat : public ProductImportReader
{
    Q_DECLARE_TR_FUNCTIONS(ProductXMLFormat)
public:
    explicit ProductXMLFormat(QIODevice *device);
    bool read(ImportedProduct *record) override;

private:
    int readRecord(Product *product);

    QXmlStreamReader m_xml;
    DecimalFormat m_priceFormat;
    DecimalFormat m_percentageFormat;
    bool m_rootRead = false;
    bool m_finished = false;
};

#endif
