#ifndef NORVELA_INVOICETABLEMODEL_H
#define NORVELA_INVOICETABLEMODEL_H

#include "core/decimalformat.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QDate>
#include <QList>

class Invoice;
class Query;
class Registry;

// The invoice list of the main window: one summary per row, coloured by its
// state. Reloaded in place, so that the view keeps its selection and scroll
// position across searches and saves; only a reload that keeps many rows
// beside many that come or go is announced as a reset (see loadInvoices).
class InvoiceTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit InvoiceTableModel(Registry *registry, QObject *parent = nullptr);
    ~InvoiceTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads the current result of Query::fetchInvoiceSummaries; descending
    // is the order of that result. Either way the list reads in ascending
    // number order from top to bottom.
    void loadInvoices(Query *query, bool descending);
    void clear();

    int invoiceId(int row) const;
    int indexByInvoiceId(int id) const;
    void removeByInvoiceId(int id);
    QString customerText(int customerId) const;

    void setNumber(int row, int number);
    void setCustomerId(int row, int customerId);
    void setInvoiceDate(int row, const QDate &date, const QDate &dueDate);
    void setInvoiceType(int row, int type);
    void setInvoiceTotalAmount(int row, int totalAmount);
    void setInvoiceBalance(int row, int balance);

private:
    QVariant foreground(const Invoice *invoice) const;
    void emitRowChanged(int row);

    Registry *m_registry;
    QList<Invoice *> m_invoices;
    QString m_dateFormat;
    QDate m_referenceDate;
    DecimalFormat m_totalFormat;
    QBrush m_openBrush;
    QBrush m_overdueBrush;
    QBrush m_deliveryNoteBrush;
};

#endif
