#ifndef NORVELA_GROUPINVOICINGKEYS_H
#define NORVELA_GROUPINVOICINGKEYS_H

class CopyDialog;
class QWidget;

// The keys a user presses in the group-invoicing window.
namespace GroupInvoicingKeys {

// Moves the first available customer to the chosen ones by Return, count
// times, then leaves the table by Tab; the widget the focus is on then.
QWidget *chooseFirstCustomers(CopyDialog *dialog, int count);

} // namespace GroupInvoicingKeys

#endif
