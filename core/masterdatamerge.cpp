/*
 * Builds the customer, product or bank account to save from three versions of one record through
 * RecordMerge. Each takeField or takeProperties call names one member to merge, and merged() gives
 * the record that is returned. For a product, the price is merged by hand afterwards, with its
 * amount and VAT form taken as one unit.
 */
#include "masterdatamerge.h"

#include "bankaccount.h"
#include "customer.h"
#include "product.h"
#include "recordmerge.h"

Customer MasterDataMerge::merge(const Customer &base, const Customer &mine, const Customer &stored)
{
    RecordMerge<Customer> merge(base, mine, stored);
    merge.takeField(&Customer::number);
    merge.takeField(&Customer::name);
    merge.takeField(&Customer::streetName);
    merge.takeField(&Customer::postCode);
    merge.takeField(&Customer::townName);
    merge.takeField(&Customer::country);
    merge.takeField(&Customer::contact);
    merge.takeField(&Customer::vatNumber);
    merge.takeField(&Customer::referenceNumber);
    merge.takeField(&Customer::emailAddress);
    merge.takeField(&Customer::phoneNumber);
    merge.takeField(&Customer::paymentTerms);
    merge.takeField(&Customer::deleted);
    merge.takeProperties(&Customer::properties);
    return merge.merged();
}

Product MasterDataMerge::merge(const Product &base, const Product &mine, const Product &stored)
{
    RecordMerge<Product> merge(base, mine, stored);
    merge.takeField(&Product::number);
    merge.takeField(&Product::name);
    merge.takeField(&Product::unitCode);
    merge.takeField(&Product::vatRate);
    merge.takeField(&Product::category);
    // The price is the amount in the form it was entered in: a new price
    // goes with its own form, whatever form the stored one has.
    Product &merged = merge.merged();
    // Amount and VAT form count as one value: if this program changed either, both come from mine.
    // Example: read as 1000 excluding VAT, changed to 1240 including VAT, stored meanwhile as 1100
    // excluding VAT: the result is 1240 including VAT, never 1240 excluding.
    if (mine.amount != base.amount || mine.vatExcluded != base.vatExcluded) {
        merged.amount = mine.amount;
        merged.vatExcluded = mine.vatExcluded;
    }
    return merged;
}

BankAccount MasterDataMerge::merge(const BankAccount &base, const BankAccount &mine, const BankAccount &stored)
{
    RecordMerge<BankAccount> merge(base, mine, stored);
    merge.takeField(&BankAccount::name);
    merge.takeField(&BankAccount::shortName);
    merge.takeField(&BankAccount::iban);
    merge.takeField(&BankAccount::bic);
    merge.takeField(&BankAccount::rowNumber);
    merge.takeField(&BankAccount::visible);
    merge.takeField(&BankAccount::deleted);
    return merge.merged();
}
