#ifndef NORVELA_CUSTOMEREDITDIALOG_H
#define NORVELA_CUSTOMEREDITDIALOG_H

#include <QDialog>

#include <memory>

class Customer;
class Registry;
class Ui_CustomerEditDialog;

// The form in which one customer of the settings dialog's working copy is
// edited as a whole. It writes into the record it was given, and only when
// OK is pressed; the reference number shows its check digit apart, worked
// out again as the user types.
class CustomerEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CustomerEditDialog(Registry *registry, QWidget *parent = nullptr);
    ~CustomerEditDialog() override;

    // Fills the form from the record, which stays the caller's.
    void edit(Customer *customer);

private slots:
    void acceptChanges();
    void referenceNumberEdited();

private:
    std::unique_ptr<Ui_CustomerEditDialog> ui;
    Registry *m_registry;
    Customer *m_customer = nullptr;
    // The number range of the form, widened by edit() to a stored number
    // outside it.
    int m_numberMinimum = 0;
    int m_numberMaximum = 0;
};

#endif
