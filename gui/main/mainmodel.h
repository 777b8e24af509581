#ifndef NORVELA_MAINMODEL_H
#define NORVELA_MAINMODEL_H

#include <QObject>
#include <QString>

#include <memory>

class InterestOnArrearsTableModel;
class Invoice;
class InvoiceCriteria;
class InvoiceItemTableModel;
class InvoiceTableModel;
class PaymentTableModel;
class QSettings;
class Query;
class QSortFilterProxyModel;
class Registry;

// The open company database and the one invoice being edited, for the main
// window: the invoice list behind its sort proxy, the payments and interest
// rows, the search criteria of the list and the text of the last failure.
// The model never shows anything; the window wraps lastError() in its boxes.
class MainModel : public QObject
{
    Q_OBJECT

public:
    // The id of the edited invoice while none is loaded.
    static const int noInvoiceId;

    MainModel(Registry *registry, QObject *parent = nullptr);
    ~MainModel() override;

    InvoiceTableModel *invoiceTableModel() const;
    QSortFilterProxyModel *invoiceProxyModel() const;
    InvoiceItemTableModel *invoiceItemTableModel() const;
    PaymentTableModel *paymentTableModel() const;
    InterestOnArrearsTableModel *interestTableModel() const;

    Invoice *invoice() const;
    // The row of the edited invoice in the (unsorted) invoice list, -1 when
    // it is not in the list.
    int invoiceIndex() const;
    int invoiceCount() const;
    QString lastError() const;
    bool isEditable() const;
    void setEditable(bool editable);
    int lastInvoiceId() const;
    void setLastInvoiceId(int id);

    // Opens the entry at position index of the company list. 0 opened, -1
    // failed, -2 the database does not exist, -3 no driver. A failed backend
    // stays set for the caller to close.
    int openDatabase(int index, bool create);
    void closeDatabase();
    bool fetchData();
    bool refresh();
    // Loads the invoice of a row of the invoice list into the editor.
    bool goToInvoice(int row);
    // Reads the edited invoice again, with its rows and payments, and finds
    // its row in the list anew.
    bool reloadInvoice();
    // What the database holds of the edited invoice (record, rows and
    // payments) as a text that stays the same exactly while none of it
    // changes; empty when the invoice is not stored (any more). False with
    // lastError() when the database cannot tell.
    bool storedInvoiceState(QString *state);
    // Whether the edited invoice's record in memory (buyer, reference
    // number, notice texts...) differs from the record of such a state.
    bool isRecordChangedFrom(const QString &storedState) const;

    // A new invoice in the editor; the highest stored number, or a negative
    // value on failure.
    int createInvoice();
    // Stores the invoice, its rows and payments in one transaction. After a
    // failure the editor keeps everything, and the next save stores what
    // the rolled-back one had inserted as new records again. A stored
    // invoice is written only while the database still holds it as it was
    // loaded or last saved here; otherwise nothing is written and
    // isStoredInvoiceChanged() tells so. After keepEditedInvoice() the save
    // stores the user's edits into what is stored now (see there).
    bool saveInvoice();
    // Whether the last saveInvoice() was refused because another program
    // changed the stored invoice (record, rows or payments) meanwhile, and
    // the stored state it found then.
    bool isStoredInvoiceChanged() const;
    QString changedInvoiceState() const;
    // The stored state the edited invoice was loaded from or last saved as.
    QString loadedInvoiceState() const;
    // The user keeps the edits over the stored state given: unless the
    // stored invoice changes once more, the next save writes what the user
    // changed since the invoice was loaded or last saved here (fields, rows
    // and payments, by id) into that state, and keeps the rest of it as
    // stored. Where both changed the same field, row or payment, the
    // user's wins. A row or payment the other program removed stays removed
    // unless the user edited it. The due date follows the date and payment
    // terms that end up stored; the total and balance follow the rows and
    // payments.
    void keepEditedInvoice(const QString &storedState);
    // Whether the last successful saveInvoice() merged the edits into
    // another program's change: the edited invoice, its rows and payments
    // then hold what the form has not shown yet.
    bool isSavedOverStoredChange() const;
    // Deletes the edited invoice with its rows and payments; a new one is
    // only dropped. Leaves no invoice in the editor.
    bool removeInvoice();
    // 1 when no stored invoice has the number, 0 when one has, -1 when the
    // check failed.
    int isValidNumber(int number);
    void updateTotalAmount();
    void updateBalance();
    QDate calculateDueDate();
    // From the settings template, with the check digit.
    QString buildReferenceNumber0();
    // The customer's own reference number, empty when none.
    QString buildReferenceNumber1();
    void updateReferenceNumber();
    // Stores the invoice's reference number as its customer's own.
    bool saveReferenceNumber();
    // Adds one interest row for the edited invoice to the interest table.
    void calculateInterestOnArrears();
    // Stores the changes of the registry's settings record, merged into
    // what another program stored meanwhile (Registry::storeSettings());
    // without a change it writes nothing.
    bool saveSettings();

    InvoiceCriteria *criteria() const;
    InvoiceCriteria *lastCriteria() const;
    int currentQuickSearch() const;
    bool search();
    bool quickSearch(int type);
    void setupQuickSearchCriteria(int type);
    void loadCriteria();
    void saveCriteria();
    // Reads the criteria keys of the current array entry of the settings.
    static void loadCriteriaTo(InvoiceCriteria *criteria, QSettings *settings);

private:
    struct StoredInvoice;

    // Rolls the open transaction back and keeps the failing object's text.
    bool fail(const QString &error);
    // Loads the invoice of that id into the editor; row is its list row.
    bool loadInvoice(int id, int row);
    // The record part of a stored state for an invoice as it is in memory.
    static QString invoiceRecordState(const Invoice &invoice);
    // The stored invoice with its rows and payments, read through the
    // caller's query (and so inside the caller's transaction); not found
    // when it is not stored (any more).
    static bool readStoredInvoice(Query *query, int id, StoredInvoice *stored);
    // What storedInvoiceState() gives for such a read.
    static QString stateText(const StoredInvoice &stored);
    // False with the failure kept (and the transaction rolled back) when
    // another invoice than id has the number.
    bool checkNumberFree(Query *query, int number, int id);
    // The second half of saveInvoice() after keepEditedInvoice(): merges
    // the edits into current, which is what is stored now, and writes the
    // result inside the open transaction.
    bool saveMergedInvoice(Query *query, const StoredInvoice &current);

    Registry *m_registry;
    InvoiceTableModel *m_invoiceTableModel;
    QSortFilterProxyModel *m_invoiceProxyModel;
    InvoiceItemTableModel *m_invoiceItemTableModel;
    PaymentTableModel *m_paymentTableModel;
    InterestOnArrearsTableModel *m_interestTableModel;
    std::unique_ptr<Invoice> m_invoice;
    int m_invoiceIndex = -1;
    // The stored state the edited invoice was loaded from or last saved as;
    // a save writes only over this state.
    QString m_loadedState;
    // The invoice that state was made of; replaced only together with it,
    // except by keepEditedInvoice().
    std::unique_ptr<StoredInvoice> m_loadedInvoice;
    // While the user keeps edits over another program's change: what the
    // edits were made on.
    std::unique_ptr<StoredInvoice> m_mergeBase;
    bool m_savedOverStoredChange = false;
    // What the last save refused for a changed stored invoice found.
    QString m_foundState;
    bool m_storedInvoiceChanged = false;
    QString m_lastError;
    bool m_editable = false;
    int m_lastInvoiceId = -1;
    std::unique_ptr<InvoiceCriteria> m_criteria;
    std::unique_ptr<InvoiceCriteria> m_quickSearchCriteria;
    InvoiceCriteria *m_lastCriteria = nullptr;
    int m_currentQuickSearch = -1;
};

#endif
