#ifndef NORVELA_CUSTOMERLISTCOLUMN_H
#define NORVELA_CUSTOMERLISTCOLUMN_H

// The columns by which CustomerListPrintModel::sort() orders the customer
// list. The number compares as an integer, every other column as text.
enum CustomerListColumn {
    CustomerListColumnNumber = 0,
    CustomerListColumnName = 1,
    CustomerListColumnStreetName = 2,
    CustomerListColumnPostCode = 3,
    CustomerListColumnTownName = 4,
    CustomerListColumnCountry = 5,
    CustomerListColumnContact = 6
};

#endif
