#ifndef NORVELA_PRODUCTLISTCOLUMN_H
#define NORVELA_PRODUCTLISTCOLUMN_H

// The columns by which ProductListPrintModel::sort() orders the product
// list. The price compares as the price with VAT, every other column as
// text (the product number too: "10" comes before "9").
enum ProductListColumn {
    ProductListColumnNumber = 0,
    ProductListColumnName = 1,
    ProductListColumnUnitCode = 2,
    ProductListColumnAmount = 3,
    ProductListColumnCategory = 4
};

#endif
