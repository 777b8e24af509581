#ifndef NORVELA_CUSTOMERDEFAULTS_H
#define NORVELA_CUSTOMERDEFAULTS_H

class Customer;
class Invoice;
class Query;
class Settings;
class TemplateStringHelper;

// Fits a new invoice, whose customer id, date, payment terms and due date
// are already set, to its customer inside the running transaction:
//  1. the number one above the highest stored one, so invoices made one
//     after another in a transaction get consecutive numbers;
//  2. the customer's own reference number, else the settings' template
//     expanded for this invoice and customer with its check digit;
//  3. the customer's own payment terms, when it has some, and the due date
//     they give (the due date stays when they name no number of days);
//  4. the notice texts "t1" and "t2" from "invoiceForm/noticeText1" and
//     "invoiceForm/noticeText2" (an empty expansion removes the text).
// False when the highest number cannot be read or is the largest an int
// holds; the query's lastError() says why and the invoice is left as it was.
bool applyCustomerDefaults(Invoice *invoice, Customer *customer, const Settings *settings,
                           const TemplateStringHelper &helper, Query *query);

#endif
