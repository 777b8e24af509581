#ifndef NORVELA_STOREDINVOICES_H
#define NORVELA_STOREDINVOICES_H

#include <QList>
#include <QString>

class Invoice;
class InvoiceItem;
class Query;
class Registry;

// What the tests of invoice-making dialogs read back from the company
// database, and a way to make the database refuse an invoice.
namespace StoredInvoices {

// The ids of all stored invoices, ascending.
QList<int> ids(Registry *registry);
// The number of stored invoice rows.
int itemCount(Registry *registry);
bool fetch(Query *query, int id, Invoice *invoice);
// The stored balance of the invoice, INT_MIN when it cannot be read.
int balance(Registry *registry, int invoiceId);
// The number of payments stored for the invoice, -1 when they cannot be read.
int paymentCount(Registry *registry, int invoiceId);
// The rows of the invoice in row-number order.
QList<InvoiceItem> items(Query *query, int invoiceId);
// From now on the database refuses to insert an invoice of the customer,
// with the error text "kielletty", until dropRefusal() with the same name.
// False with a warning.
bool refuseInvoicesOf(Registry *registry, int customerId, const QString &name);
bool dropRefusal(Registry *registry, const QString &name);

} // namespace StoredInvoices

#endif
