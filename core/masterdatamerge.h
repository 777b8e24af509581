#ifndef NORVELA_MASTERDATAMERGE_H
#define NORVELA_MASTERDATAMERGE_H

class BankAccount;
class Customer;
class Product;

// The customer, product or bank account that a save stores when another
// program may have stored the record since this one read it (RecordMerge):
// what this program changed since it read the record, field by field (and
// a customer's properties key by key), put into the record as stored now.
// The deleted mark is a field like the others, so that a record another
// program deleted stays deleted. The id is the stored record's.
class MasterDataMerge
{
public:
    // base: the record as this program read it; mine: as this program has
    // it now; stored: as the database holds it now.
    static Customer merge(const Customer &base, const Customer &mine, const Customer &stored);
    static Product merge(const Product &base, const Product &mine, const Product &stored);
    static BankAccount merge(const BankAccount &base, const BankAccount &mine, const BankAccount &stored);
};

#endif
