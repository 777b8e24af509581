/*
 * Declares the table model of interest-on-arrears rows: the QAbstractTableModel overrides a view
 * needs, addRow for appending one calculation, accessors for a row's invoice number and amount,
 * and the customer id the rows belong to.
 */
#ifndef NORVELA_INTERESTONARREARSTABLEMODEL_H
#define NORVELA_INTERESTONARREARSTABLEMODEL_H

#include "core/decimalformat.h"
#include "gui/main/interestonarrearsrow.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the interest-on-arrears dock, one per calculation, kept until
// the user removes them, together with the customer they belong to.
class InterestOnArrearsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit InterestOnArrearsTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void addRow(int invoiceNumber, const QDate &invoiceDate, int days, int amount);
    int invoiceNumber(int row) const;
    int amount(int row) const;
    int customerId() const;
    void setCustomerId(int customerId);

private:
    // Held by value, in the order added.
    QList<InterestOnArrearsRow> m_rows;
    QString m_dateFormat;
    DecimalFormat m_amountFormat;
    // -1 until setCustomerId is called.
    int m_customerId = -1;
};

#endif
