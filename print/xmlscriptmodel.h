#ifndef NORVELA_XMLSCRIPTMODEL_H
#define NORVELA_XMLSCRIPTMODEL_H

#include "invoiceprintmodel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Customer;
class Registry;

// The one invoice that a Finvoice document is written of, with the Finvoice
// version it follows. Keys: invoice/... (the invoice keys of
// InvoicePrintModel, for the first invoice held), seller/..., settings/...
// and xmlSchemaVersion (with /major and /minor). There is no invoice list.
//
// The buyer's business ID and VAT number are both derived from the one
// identifier a customer stores, so the document carries both forms when
// either is known.
class XmlScriptModel : public InvoicePrintModel
{
    Q_OBJECT
public:
    explicit XmlScriptModel(Registry *registry, QObject *parent = nullptr);
    ~XmlScriptModel() override;

    // "1.3", "2.01" or "3.0"; empty at first.
    QString xmlSchemaVersion() const;
    void setXmlSchemaVersion(const QString &version);

    // Always empty: nothing of this model names a print job or a PDF.
    QString title() const override;
    using InvoicePrintModel::image;
    QVariant value(const QString &keyPath) override;
    QVariant value(QStringList &path) override;
    // The keys below xmlSchemaVersion: none gives the version, "major" the
    // text before its first ".", "minor" the text between the first and the
    // second ".". The parts are texts, not numbers.
    QVariant versionValue(QStringList &path, const QString &version);

protected:
    QString customerVatNumber(Customer *customer) const override;
    QString customerBusinessId(Customer *customer) const override;
    bool customerHasVatNumber(Customer *customer) const override;

private:
    QString m_xmlSchemaVersion;
};

#endif
