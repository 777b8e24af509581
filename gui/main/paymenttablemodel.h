#ifndef NORVELA_PAYMENTTABLEMODEL_H
#define NORVELA_PAYMENTTABLEMODEL_H

#include "core/dateformat.h"
#include "core/decimalformat.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>

class Payment;
class Query;
class Registry;

// The payments of the edited invoice: date, bank account and amount. Keeps
// the ids of removed stored payments and a changed flag, so that a save
// deletes what the user removed and an untouched table costs no database work.
class PaymentTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PaymentTableModel(Registry *registry, QObject *parent = nullptr);
    ~PaymentTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool insertRow(int row, const QModelIndex &parent = QModelIndex());
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());
    void setPayment(int row, const QDate &date, int bankAccountId, int amount);
    Payment *payment(int row) const;
    // Cents.
    int totalAmount() const;
    // The first row without a valid date, -1 when every date is valid.
    int emptyDate() const;

    bool isEditable() const;
    void setEditable(bool editable);
    bool isChanged() const;

    bool loadPayments(Query *query, int invoiceId);
    // Runs inside the caller's transaction; removed ids and the changed flag
    // stay until committed(), so that a rolled-back save can be repeated.
    bool savePayments(Query *query, int invoiceId);
    void committed();
    void clearPayments();

private:
    void removeAllRows();

    Registry *m_registry;
    std::unique_ptr<QList<Payment *>> m_payments;
    QList<int> m_removedIds;
    // Payments inserted by a save whose transaction has not been committed
    // yet: a rollback takes their rows away again, so they must stay new.
    QList<Payment *> m_insertedSinceCommit;
    DecimalFormat m_displayFormat;
    DecimalFormat m_editFormat;
    DateFormat m_dateFormat;
    bool m_editable = false;
    bool m_changed = false;
};

#endif
